// The crawler over the kind field double with a synthetic model: its attack
// choice under scripted random numbers, the counterattack from a flinch, the
// states hits cannot break, the landing bursts, the turn, holding its ground
// and the tilt on a slope.
#include "enemies/kinds/CTEnemySas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KindFieldDouble.h"
#include "KindModelFixture.h"
#include "enemies/KindCommon.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMEffectMng.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "tests/common/PointEffects.h"

namespace {

using enemies::CTEnemySas;
using enemies_test::Ground;
using enemies_test::KindField;
using enemies_test::KindModel;
using enemies_test::RandomScript;

const std::vector<std::string> kNodes = {"all_move",        "Bip01",           "body_head",      "sippo_02_smplf3",
                                         "sippo_03_smplf3", "sippo_04_smplf3", "sippo_05_smplf3"};

class Sas : public ::testing::Test {
 protected:
  void SetUp() override {
    e = std::make_unique<CTEnemySas>(model.model, model.package.get(), nullptr, "sas", 24);
    e->Update();  // the set-up state
    ASSERT_EQ(e->state, CTEnemySas::kIdle);
    ASSERT_NE(e->motion, nullptr);
  }
  // Ready for a decision: alerted, the wait over.
  void Ready() {
    // Timer 100 against interval 30 puts the wait behind it. Think changes the state, so this is
    // called again before each decision.
    e->state = CTEnemySas::kIdle;
    e->m_cSense.m_bAlerted = 1;
    e->m_cSense.m_nTimer = 100;
    e->m_cSense.m_nInterval = 30;
  }
  void Run(int frames) {
    // The same order as in play: the enemy updates first and the world ticks after it.
    for (int i = 0; i < frames; ++i) {
      e->Update();
      f.world.Tick();
    }
  }
  KindField f;
  KindModel model{"sas_01.vtr", kNodes, "sas", 24};
  // Declared last, so the enemy is destroyed before the model and the field it uses.
  std::unique_ptr<CTEnemySas> e;
};

TEST_F(Sas, AttackChoiceTable) {
  struct Case {
    const char* what;
    // Written as distance and angle: -20 * sin(1.2) and -20 * cos(1.2) place the player 20 away,
    // 1.2 radians off the facing.
    float playerX, playerZ;  // the sas at the origin faces -z
    int hpPercent;
    // Given out in the order Think asks for them. Near and straight ahead, {50, 1} fails the small
    // roll for the crouch with 50 and the one-in-three jump with 1, which leaves the stab.
    std::vector<uint32_t> randoms;
    uint32_t state;
    int32_t motion;
  } cases[] = {
      {"a wide angle sweeps the tail", -20 * std::sin(1.2f), -20 * std::cos(1.2f), 100, {50}, 9, 13},
      {"the middle band spits fire", 0, -46, 100, {50, 0}, 11, 15},
      {"or leaps", 0, -46, 100, {50, 1}, 8, 12},
      {"out of range, one in three attacks", 0, -60, 100, {0, 50, 1}, 8, 12},
      {"the other two walk", 0, -60, 100, {1}, 3, 4},
      {"the near band crouches on a small roll", 0, -20, 100, {5}, 5, 20},
      {"beyond 26 it jumps", 0, -30, 100, {50}, 4, 10},
      {"an angle above 0.4 jumps", -20 * std::sin(0.5f), -20 * std::cos(0.5f), 100, {50}, 4, 10},
      {"close and straight: one in three jumps", 0, -20, 100, {50, 0}, 4, 10},
      {"else it stabs", 0, -20, 100, {50, 1}, 10, 14},
      {"hurt it spits fire one in three", 0, -20, 40, {50, 0}, 11, 15},
      {"hurt, the other two go on", 0, -20, 40, {50, 1, 1}, 10, 14},
  };
  for (const Case& c : cases) {
    Ready();
    f.player.at = {c.playerX, 0, c.playerZ, 0};
    // Set anew for each case, because the 40 percent of the hurt cases changes which roll is asked
    // first.
    e->status->hp = float(e->status->maxHp) * float(c.hpPercent) / 100.0f;
    RandomScript script(c.randoms);
    e->Think();
    EXPECT_EQ(e->state, c.state) << c.what;
    EXPECT_EQ(enemies::CurrentMotion(*e), c.motion) << c.what;
    // The walk is no attack, so its timer is left unchecked.
    if (c.state != CTEnemySas::kWalk) {
      EXPECT_EQ(e->m_cSense.m_nTimer, 0) << c.what << ": an attack waits anew";
    }
  }
  // A busy target is never attacked.
  Ready();
  f.world.unhittable = true;
  // At this spot the table above always drew an attack, so staying idle is due to the flag alone.
  f.player.at = {0, 0, -20, 0};
  e->Think();
  EXPECT_EQ(e->state, CTEnemySas::kIdle);
}

TEST_F(Sas, TheSixteenthHitAlwaysCountersAtHalfTheFlinch) {
  f.player.at = {0, 0, -20, 0};
  // OnHit counts this blow too, so 15 makes it the sixteenth.
  e->m_nHitCount = 15;
  e->m_nHitSide = 0;  // flinch motion 17
  {
    // The braces end the script right after the hit, so the flinch that follows does not use up
    // its numbers.
    RandomScript script({3, 0});  // not the one in seven
    e->OnHit();
  }
  EXPECT_EQ(e->m_bCounter, 1);
  EXPECT_EQ(e->state, CTEnemySas::kFlinch);
  EXPECT_EQ(enemies::CurrentMotion(*e), 17);
  float seen = 0;
  for (int i = 0; i < 200 && e->state == CTEnemySas::kFlinch; ++i) {
    // Read before Update, because the update that leaves the flinch also starts another motion.
    // What remains in seen is the last phase of the flinch itself.
    seen = e->motion->GetPhase();
    e->Update();
    // Holds in each frame, the one that starts the counter included, so the enemy is guarded right
    // into its leap.
    EXPECT_GE(e->m_nHitGuard, 1);
  }
  EXPECT_GT(seen, 0.5f);
  EXPECT_LT(seen, 0.6f) << "at half the flinch, not its end";
  EXPECT_EQ(e->state, CTEnemySas::kBigLeap) << "home lies toward the target: the leap";

  // The fifteenth with the roll failing does not counter: back to idle.
  e->m_nHitCount = 14;
  {
    // The same failing roll as before, now on the fifteenth hit, so only the count differs. The
    // hit also breaks off the leap that had just begun, as the flinch below shows.
    RandomScript script({3, 0});
    e->OnHit();
  }
  EXPECT_EQ(e->m_bCounter, 0);
  // This time the flinch runs to its end, with no counter to cut it at half.
  for (int i = 0; i < 200 && e->state == CTEnemySas::kFlinch; ++i) e->Update();
  EXPECT_EQ(e->state, CTEnemySas::kIdle);
}

TEST_F(Sas, HitsNeverBreakThePounceNorRestartTheKnockDown) {
  e->state = CTEnemySas::kPounce;
  e->motion->PlayOnce(22, 1.0f);
  // A step past the first, so a pounce that was restarted would be noticed by its step going back
  // to 0.
  e->m_nStep = 1;
  e->OnHit();
  EXPECT_EQ(e->state, CTEnemySas::kPounce);
  EXPECT_EQ(enemies::CurrentMotion(*e), 22);
  EXPECT_EQ(e->m_nStep, 1);

  e->state = CTEnemySas::kKnockDown;
  e->motion->Play(7, 1.0f);
  // An arbitrary time in the middle of the knock-down; a restart would replace it.
  e->m_fTimer = 50;
  e->OnHit();
  EXPECT_EQ(e->state, CTEnemySas::kKnockDown);
  EXPECT_EQ(enemies::CurrentMotion(*e), 7);
  EXPECT_FLOAT_EQ(e->m_fTimer, 50);

  // The crouch is cut into the windup flinch, which then pounces.
  e->state = CTEnemySas::kCrouchAim;
  e->OnHit();
  EXPECT_EQ(e->state, CTEnemySas::kWindupFlinch);
  EXPECT_EQ(enemies::CurrentMotion(*e), 21);
  // Nothing but updates happen here, so the pounce comes from the flinch itself, within 200
  // frames.
  for (int i = 0; i < 200 && e->state == CTEnemySas::kWindupFlinch; ++i) e->Update();
  EXPECT_EQ(e->state, CTEnemySas::kPounce);

  // Hit kinds 18 to 20 knock it down from anywhere else.
  e->state = CTEnemySas::kIdle;
  // The hit record is the double's own sphere, and the cast reaches the field that names the kind
  // of blow. 19 is the middle of the three.
  static_cast<enemies_test::KindHits::Sphere*>(e->m_pHitObj)->attackKind = 19;
  e->OnHit();
  EXPECT_EQ(e->state, CTEnemySas::kKnockDown);
  EXPECT_EQ(enemies::CurrentMotion(*e), 1);
}

TEST_F(Sas, LandingBurstsFireOnce) {
  f.player.at = {0, 0, -300, 0};
  struct Case {
    const char* what;
    uint32_t state;
    int32_t motion;
    float speed;
    // The big leap shakes the field once on landing, while the jump attack makes the sound but no
    // shake.
    size_t shakes;
  } cases[] = {
      {"big leap", CTEnemySas::kBigLeap, 12, 0.6f, 1},
      {"jump attack", CTEnemySas::kJumpAttack, 10, 1.0f, 0},
  };
  for (const Case& c : cases) {
    // Position, sounds and shakes are cleared so the second case does not inherit the first
    // landing.
    e->position = {0, 0, 0, 0};
    f.sound.played.clear();
    f.field.shakes.clear();
    e->state = c.state;
    e->motion->PlayBlendOnce(uint32_t(c.motion), c.speed, 0.2f);
    e->m_nStep = 0;
    e->m_bAttackDone = 0;
    bool rose = false;
    for (int i = 0; i < 400 && e->state == c.state; ++i) {
      Run(1);
      // Up is negative y. Without this check an attack that never left the floor would also end at
      // height 0 and pass the last test.
      rose = rose || e->position.y < -5.0f;
    }
    EXPECT_TRUE(rose) << c.what;
    EXPECT_NE(e->state, c.state) << c.what;
    EXPECT_EQ(f.sound.Count(117), 1) << c.what;
    EXPECT_EQ(f.field.shakes.size(), c.shakes) << c.what;
    EXPECT_NEAR(e->position.y, 0.0f, 0.01f) << c.what << ": back on the floor";
  }
}

TEST_F(Sas, TheTurnRunsBackwardsForNegativeErrors) {
  struct Case {
    float playerX;
    // The speed expected of the turn motion. Its sign gives the direction: at -3 the motion plays
    // backwards.
    float speed;
  } cases[] = {{20, -3.0f}, {-20, 3.0f}};
  for (const Case& c : cases) {
    Ready();
    f.player.at = {c.playerX, 0, 0, 0};  // a quarter turn to either side
    e->m_cSense.m_nTimer = 0;          // no attack: the one-in-ten turn
    e->m_cSense.m_nInterval = 30;
    // A roll of 0 hits the one-in-ten chance that makes an idle enemy turn.
    RandomScript script({0});
    e->Think();
    ASSERT_EQ(e->state, CTEnemySas::kTurn) << c.playerX;
    EXPECT_EQ(enemies::CurrentMotion(*e), 16);
    EXPECT_FLOAT_EQ(e->motion->GetSpeed(), c.speed) << c.playerX;
    // Ties the speed to its cause: the player at x 20 gives a negative angle error and speed -3,
    // the one at -20 the opposite.
    EXPECT_EQ(enemies::AngleError(*e) < 0, c.speed < 0);
  }
}

TEST_F(Sas, BeyondRangeWithHomeBehindItHoldsItsGround) {
  e->m_cSense.m_bAlerted = 1;
  e->m_cSense.m_fNearRange = 50;
  e->m_vHome = {0, 0, 400, 0};  // far behind, the target ahead
  f.player.at = {0, 0, -100, 0};
  // In the choice table a roll of 1 with the target out of range set the enemy walking. Here home
  // lies 400 behind it, and it must stay idle for all 300 frames.
  RandomScript script({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  for (int i = 0; i < 300; ++i) {
    Run(1);
    ASSERT_EQ(e->state, CTEnemySas::kIdle) << i;
  }
  // The state alone would not show a slow drift, so the place is checked as well.
  EXPECT_NEAR(e->position.x, 0, 1e-4f);
  EXPECT_NEAR(e->position.z, 0, 1e-4f);
  EXPECT_TRUE(f.hits.attacks.empty());
}

TEST_F(Sas, TheTiltOnTheSlopeFollowsTheGround) {
  f.hits.ground = Ground::kSlope;
  // The slope rises 10 degrees, so the normal before scaling is (0.176, 1, 0) and after it about
  // (0.174, 0.985, 0).
  const float t = std::tan(10.0f * enemies::kKindPi / 180.0f);
  for (float yaw : {0.0f, 0.7f, -2.0f}) {
    enemies::SetYaw(*e, yaw);
    // Back to the same point for each yaw, with w kept as the enemy had it.
    e->position = {0, 0, 0, e->position.w};
    e->UpdateExtras();
    VtgVector n{t, 1, 0, 0};
    const float l = std::sqrt(n.x * n.x + n.y * n.y);
    n = {n.x / l, n.y / l, 0, 0};
    VtgQuat want;
    MakeQuatFromUnitDirection(&want, &n, yaw);
    const float dot = want.x * e->m_qTilt.x + want.y * e->m_qTilt.y + want.z * e->m_qTilt.z + want.w * e->m_qTilt.w;
    // A quaternion and its negative are the same rotation, so a dot product of -1 is as good as 1;
    // hence the absolute value.
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f) << yaw;
  }
  // Standing on it, the body turns toward the tilt a fifth at a time.
  e->m_qOrientation = {0, 0, 0, 1};
  // Each call leaves four fifths of the difference, and 0.8^60 is about 0.0000015, far inside the
  // tolerance below.
  for (int i = 0; i < 60; ++i) e->UpdateExtras();
  const VtgQuat& q = e->m_qOrientation;
  const float dot = q.x * e->m_qTilt.x + q.y * e->m_qTilt.y + q.z * e->m_qTilt.z + q.w * e->m_qTilt.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-3f);
  EXPECT_EQ(e->m_bAirborne, 0);
}

TEST_F(Sas, TheWorldMatrixFollowsTheTiltAndPlacesTheModel) {
  // One unit above the floor. Update may change the height, so only x and z are compared with the
  // matrix.
  e->position = {30, -1, 40, 0};
  e->Update();
  const VtgMatrix& w = e->world;
  EXPECT_FLOAT_EQ(w.col[3].w, 1.0f);
  EXPECT_FLOAT_EQ(w.col[3].x, e->position.x);
  EXPECT_FLOAT_EQ(w.col[3].z, e->position.z);
  // Without tilt or yaw the first column is the x axis times the scale, so its x equals the scale
  // itself.
  EXPECT_NEAR(w.col[0].x, e->scale.x, 1e-6f) << "upright on the floor";
}

TEST_F(Sas, TheFireChargeFollowsTheHeadUntilTheEnemyGoes) {
  CMPointEffectsDouble fx;
  SetEffectMng(&fx);
  Ready();
  f.player.at = {0, 0, -46, 0};
  {
    // The middle band's rolls for spitting fire, as in the choice table.
    RandomScript script({50, 0});
    e->Think();
  }
  ASSERT_EQ(e->state, CTEnemySas::kFireSpit);
  ASSERT_EQ(fx.kinds, (std::vector<int32_t>{84}));
  // The effect keeps the address of a member of the enemy, not a copy, so it follows the head from
  // frame to frame.
  EXPECT_EQ(fx.points[0], &e->m_vHead);
  // Destroyed while the effect double is still installed, because it is during destruction that
  // the head point has to be handed back. Afterwards the effect would hold a pointer into freed
  // memory.
  e.reset();
  EXPECT_TRUE(fx.Covered(fx.points[0])) << "the head point is handed back before it goes";
  SetEffectMng(nullptr);
}

TEST_F(Sas, DeathBurnsDropsOnceAndEndsAtAlphaZero) {
  f.player.at = {0, 0, -30, 0};
  e->status->hp = 0;
  e->m_nHitSide = 1;
  e->OnHit();
  EXPECT_EQ(e->m_nHitGuard, 255);
  int frames = 0;
  uint32_t r = 0;
  // Ends with the first update that returns 1, and gives up after 600 frames.
  for (; frames < 600 && r == 0; ++frames) {
    r = e->Update();
    // The guard is checked only in this state, as the fall before it has its own value of 255.
    if (e->state == CTEnemySas::kDying) {
      EXPECT_GE(e->m_nHitGuard, 19) << "held while it burns";
    }
  }
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(f.world.drops, 1);
  EXPECT_FLOAT_EQ(e->alpha, 0.0f);
  EXPECT_GT(frames, 100) << "the fade takes a hundred frames";
}

}  // namespace
