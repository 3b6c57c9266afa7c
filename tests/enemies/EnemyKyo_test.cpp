// The hovering machine over the kind field double with a synthetic model:
// when it may attack, the knock-over, the mesh record, the fists' launch,
// blow, fall and end, the beam's sweep and its death.
#include "enemies/kinds/CTEnemyKyo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KindFieldDouble.h"
#include "KindModelFixture.h"
#include "enemies/EnemyBindings.h"
#include "enemies/KindCommon.h"
#include "graphics/CMPackage.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMEffectMng.h"
#include "rules/CTCharStatus.h"
#include "tests/common/PointEffects.h"

namespace {

using enemies::CTEnemyKyo;
using enemies_test::Ground;
using enemies_test::KindField;
using enemies_test::KindHits;
using enemies_test::KindModel;
using enemies_test::RandomScript;

const std::vector<std::string> kNodes = {"Bip01", "Bip01 Spine", "body_leg", "body_rocket_L", "body_rocket_R"};

class Kyo : public ::testing::Test {
 protected:
  void SetUp() override {
    // The chain is set before the enemy is built, so that whatever the constructor looks up
    // through the world already finds the model's package.
    f.world.base.chain = model.package.get();
    e = std::make_unique<CTEnemyKyo>(model.model, model.package.get(), nullptr, "kyo", 8);
    // The script is a local of SetUp, so its eight 99s serve the Update below and are gone before
    // a test body begins.
    RandomScript calm(std::vector<uint32_t>(8, 99));  // no attack on the first look
    e->Update();
    ASSERT_EQ(e->m_nRocket, CTEnemyKyo::kAttached);
    ASSERT_EQ(e->state, CTEnemyKyo::kHover);
    // Alerted by hand, so the tests start with a machine that has already noticed the player and
    // need no frames for sensing.
    e->m_cSense.m_bAlerted = 1;
    SetEffectMng(&fx);
  }
  // fx is declared last and is therefore destroyed first, while the enemy's destructor runs after
  // it. Taking the pointer away here keeps that destructor from reaching a dead effect double.
  void TearDown() override { SetEffectMng(nullptr); }
  // One frame in the order the tests count on: the enemy updates first, then the world double
  // ticks.
  void Step() {
    e->Update();
    f.world.Tick();
  }
  // Frames until the fists home in, from a launch at rest.
  void LaunchToHoming() {
    // Speed 0 meets the launch's condition of being nearly still at once, so callers need not wait
    // for the machine to slow down. The loop gives up after 40 frames. A failed ASSERT here only
    // leaves this helper; the calling test runs on.
    e->m_fMoveSpeed = 0;
    e->m_nRocket = CTEnemyKyo::kLaunch;
    for (int i = 0; i < 40 && e->m_nRocket != CTEnemyKyo::kHoming; ++i) Step();
    ASSERT_EQ(e->m_nRocket, CTEnemyKyo::kHoming);
  }
  // Destruction runs in reverse order: the effect double, then the enemy, then the model and
  // package it was built from, and last the field it lives in.
  KindField f;
  KindModel model{"kyo_00.vtr", kNodes, "kyo", 8};
  std::unique_ptr<CTEnemyKyo> e;
  CMPointEffectsDouble fx;
};

TEST_F(Kyo, ItNeverAttacksWhileTheBeamRunsOrTheFistsAreAway) {
  f.player.at = {0, 0, -40, 0};
  struct Case {
    const char* what;
    uint16_t beam;
    uint8_t rocket;
    bool attacks;
  } cases[] = {
      {"the beam charges", 10, CTEnemyKyo::kAttached, false},
      {"the beam sweeps", 50, CTEnemyKyo::kAttached, false},
      {"a launch waits", 0, CTEnemyKyo::kLaunch, false},
      {"the fists home in", 0, CTEnemyKyo::kHoming, false},
      {"the fists come back", 0, CTEnemyKyo::kReattach, false},
      {"free", 0, CTEnemyKyo::kAttached, true},
  };
  for (const Case& c : cases) {
    e->m_nBeam = c.beam;
    e->m_nRocket = c.rocket;
    // Timer 100 against interval 30 means the wait is over in each case, so a refusal can only
    // come from the beam or the rocket state.
    e->m_cSense.m_nTimer = 100;
    e->m_cSense.m_nInterval = 30;
    fx.kinds.clear();
    RandomScript script({0, 0});
    e->Think();
    // An attack is a step from 0 to 1 in either counter. A beam already at 10 that stays at 10
    // therefore does not count, nor does a rocket state that was set before Think.
    const bool attacked = (c.beam == 0 && e->m_nBeam == 1) || (c.rocket == 0 && e->m_nRocket == 1);
    EXPECT_EQ(attacked, c.attacks) << c.what;
    // A refused attack must also leave the beam's counter alone: 10 stays 10 and 50 stays 50. In
    // the free case the two zero rolls choose the beam, not the fists, so it becomes 1.
    EXPECT_EQ(e->m_nBeam, c.attacks ? 1 : c.beam) << c.what;
    if (c.attacks) {
      EXPECT_EQ(fx.kinds, (std::vector<int32_t>{91})) << "the eye charges";
    }
  }
}

TEST_F(Kyo, HitKindsEighteenToTwentyAlwaysKnockItOver) {
  auto* mesh = KindHits::S(e->m_pHitObj);
  // Kinds 17 and 21 stand just outside the range and 18 and 20 on its edges, so a bound that is
  // off by one shows up.
  for (uint8_t kind : {3, 17, 18, 19, 20, 21})
    for (uint32_t roll : {0u, 3u}) {  // with and without the counter flag
      e->state = CTEnemyKyo::kHover;
      // A knock-over leaves the guard at 40. Clearing it, along with the state, gives each of the
      // twelve hits the same start.
      e->m_nHitGuard = 0;
      mesh->attackKind = kind;
      RandomScript script({roll, 0});
      e->OnHit();
      const bool over = kind >= 18 && kind <= 20;
      EXPECT_EQ(e->state, over ? CTEnemyKyo::kFall : CTEnemyKyo::kFlinch) << int(kind) << "/" << roll;
      if (over) {
        EXPECT_EQ(e->m_nHitGuard, 40) << int(kind);
        EXPECT_EQ(enemies::CurrentMotion(*e), 5);
      }
    }
}

TEST_F(Kyo, BlowsLandOnTheMeshThatFollowsTheModel) {
  ASSERT_EQ(f.hits.models.size(), 1u);
  const KindHits::Model& m = f.hits.models[0];
  EXPECT_EQ(m.record, e->m_pHitObj) << "the mesh takes the blows";
  EXPECT_EQ(m.record->owner, &e->world) << "and turns with the model";
  EXPECT_EQ(m.collision, nullptr) << "the test pack has no kyo_00.vtc";
  EXPECT_FLOAT_EQ(m.scale, e->scale.x);
  EXPECT_EQ(m.record->flags & 0x200, 0x200u);
  ASSERT_EQ(f.hits.partners.size(), 1u);
  EXPECT_EQ(f.hits.partners[0].first, e->m_pMoveSphere);
  EXPECT_EQ(f.hits.partners[0].second, e->m_pHitObj) << "its own moves ignore its mesh";
  EXPECT_FLOAT_EQ(KindHits::S(e->m_pMoveSphere)->radius, 10.0f);
}

// A striking particle of the machine's own (its energy ball) becomes the
// partner of the machine's hit record, so the machine's strikes pass it by;
// an owner that is no live large enemy leaves every record alone.
TEST_F(Kyo, ItsOwnProjectileIsLeftOutOfItsStrikes) {
  // The set-up has already paired the move sphere with the mesh. Clearing that entry lets the size
  // of 1 below count the ball alone.
  f.hits.partners.clear();
  // Only the address matters: records are handled as plain pointers, so any object can stand for
  // one.
  int ball = 0;
  AreaAttacker* attacker = enemies::GetEnemyAreaAttacker();
  attacker->ExcludeRecord(e.get(), &ball);
  ASSERT_EQ(f.hits.partners.size(), 1u);
  EXPECT_EQ(f.hits.partners[0].first, e->m_pHitObj);
  EXPECT_EQ(f.hits.partners[0].second, &ball);
  int notAnEnemy = 0;
  attacker->ExcludeRecord(&notAnEnemy, &ball);
  attacker->ExcludeRecord(nullptr, &ball);
  EXPECT_EQ(f.hits.partners.size(), 1u);
}

TEST_F(Kyo, ALaunchWaitsForTheMachineToComeToRest) {
  f.player.at = {0, 0, -60, 0};
  e->m_fMoveSpeed = 0.5f;
  e->m_nRocket = CTEnemyKyo::kLaunch;
  int frames = 0;
  while (!e->m_bLaunched && frames < 200) {
    // Taken before the step, because the launch is decided inside it. One frame multiplies the
    // speed by 0.97, so before * 0.97 is the value tested against 0.04.
    const float before = e->m_fMoveSpeed;
    Step();
    ++frames;
    if (!e->m_bLaunched) {
      EXPECT_EQ(e->m_nRocket, CTEnemyKyo::kLaunch);
    } else {
      EXPECT_LT(before * 0.97f, 0.04f) << "launched only once it is nearly still";
    }
  }
  EXPECT_TRUE(e->m_bLaunched);
  EXPECT_EQ(e->m_nRocket, CTEnemyKyo::kSeparate);
  // Damping alone would bring 0.5 below 0.04 in about 83 frames, as 0.5 * 0.97^83 is just under
  // 0.04. The test asks only for more than 50, and the loop stops at 200.
  EXPECT_GT(frames, 50);
  EXPECT_EQ(f.sound.Count(134), 1);
}

TEST_F(Kyo, AFistThatHitsExplodesAtOnce) {
  f.player.at = {0, 0, -60, 0};
  LaunchToHoming();
  f.hits.strike = true;
  // Forgets the effects of the launch, so the list below holds what this single frame made: one
  // burst of kind 98 for each fist.
  fx.kinds.clear();
  Step();
  EXPECT_EQ(fx.kinds, (std::vector<int32_t>{98, 98}));
  EXPECT_EQ(f.sound.Count(74), 2);
  EXPECT_EQ(e->m_abDestroyed[0], 1);
  EXPECT_EQ(e->m_abDestroyed[1], 1);
  EXPECT_EQ(e->m_abBroken[0], 1) << "and falls";
}

TEST_F(Kyo, FistsFallAtEightyAndVanishAtTheirTimes) {
  // With the player 300 away and no ground to meet, the fists are left to end by their own frame
  // counts.
  f.player.at = {0, 0, -300, 0};
  f.hits.ground = Ground::kNone;  // no map to crash into
  struct Case {
    const char* what;
    bool alive;
    int sounds;
  } cases[] = {{"alive", true, 2}, {"dead: the fists finish without their last particle", false, 0}};
  for (const Case& c : cases) {
    e->state = CTEnemyKyo::kHover;
    e->status->hp = c.alive ? float(e->status->maxHp) : 0;
    // The second case needs the first to have brought the fists back to kAttached, which the last
    // loop of the body sees to.
    LaunchToHoming();
    f.sound.played.clear();
    std::vector<int> vanished;
    int brokeAt = -1;
    for (int frame = 1; frame <= 200 && e->m_nRocket == CTEnemyKyo::kHoming; ++frame) {
      const int before = f.sound.Count(74);
      // Both flags are read before the step, so a change from 0 to 1 can be dated to this very
      // frame, for each fist on its own.
      const uint8_t left = e->m_abDestroyed[0], right = e->m_abDestroyed[1];
      e->state = CTEnemyKyo::kHover;  // keep it out of its death
      Step();
      if (brokeAt < 0 && e->m_abBroken[0] && e->m_abBroken[1]) brokeAt = frame;
      if (!left && e->m_abDestroyed[0]) vanished.push_back(frame);
      if (!right && e->m_abDestroyed[1]) vanished.push_back(frame);
      // The fists vanish in different frames, so two sounds at once would mean they had ended
      // together.
      EXPECT_LE(f.sound.Count(74) - before, 1) << frame;
    }
    EXPECT_EQ(brokeAt, 80) << c.what;
    // One fist goes 81 frames after the fall at 80 and the other 20 frames later. The loop's limit
    // of 200 leaves room for both.
    EXPECT_EQ(vanished, (std::vector<int>{161, 181})) << c.what;
    EXPECT_EQ(f.sound.Count(74), c.sounds) << c.what;
    EXPECT_EQ(e->m_nRocket, CTEnemyKyo::kReattach) << c.what;
    for (int i = 0; i < 40 && e->m_nRocket != CTEnemyKyo::kAttached; ++i) Step();
    EXPECT_EQ(e->m_bLaunched, 0) << c.what;
  }
}

TEST_F(Kyo, TheBeamFollowsOnlyFromInFrontAndLingersNearThePlayer) {
  enemies::SetYaw(*e, 0);  // facing -z
  // 30 to the side and 40 ahead is about 37 degrees off the facing: in front, but far enough aside
  // for a turn to show.
  f.player.at = {30, 0, -40, 0};
  e->m_nBeam = 30;
  Step();  // the start
  Step();  // k 31
  Step();  // k 32: the heading is the facing
  float heading = e->m_fBeamHeading;
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_NE(e->m_fBeamHeading, heading) << "turns toward the player ahead";
  f.player.at = {30, 0, 200, 0};  // behind it now
  Step();
  // Read again after one step with the player behind, so the comparison below covers only frames
  // in which following should have ceased.
  heading = e->m_fBeamHeading;
  const float speed = e->m_fBeamSpeed;
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_FLOAT_EQ(e->m_fBeamHeading, heading) << "no longer follows";
  // Ten frames add 0.6, an average of 0.06 a frame.
  EXPECT_NEAR(e->m_fBeamSpeed, speed + 0.6f, 0.01f) << "faster away from the player";
  float lowest = 10;
  for (int i = 0; i < 40 && e->m_nBeam != 0; ++i) {
    // The player is put on the beam's own point before each step, so the distance is as small as
    // it can be and the speed keeps falling to its floor.
    f.player.at = e->m_vBeam;
    Step();
    lowest = std::fmin(lowest, e->m_fBeamSpeed);
  }
  EXPECT_LE(lowest, 0.3f);
  EXPECT_GT(lowest, 0.25f) << "it slows to 0.3 and no further";
  for (int i = 0; i < 100 && e->m_nBeam != 0; ++i) Step();
  EXPECT_EQ(e->m_nBeam, 0);
  // The end of the beam sets a new wait, one of the thirty values from 40 to 69.
  EXPECT_GE(e->m_cSense.m_nInterval, 40);
  EXPECT_LE(e->m_cSense.m_nInterval, 69);
}

TEST_F(Kyo, DeathLastsUntilAlphaZero) {
  f.player.at = {0, 0, -60, 0};
  e->status->hp = 0;
  e->m_nHitCount = 15;  // the sixteenth sets the counter flag: a dead machine dies all the same
  e->OnHit();
  ASSERT_EQ(e->m_bCounter, 1);
  int frames = 0;
  uint32_t r = 0;
  int fading = 0;
  for (; frames < 800 && r == 0; ++frames) {
    r = e->Update();
    // Counts the frames that end partly faded. Going from 1 to 0 in a hundred of them is 0.01 a
    // frame, and the tolerance of 1 allows for rounding at the last step.
    if (e->alpha < 1.0f) ++fading;
  }
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(e->state, CTEnemyKyo::kDeath);
  EXPECT_FLOAT_EQ(e->alpha, 0.0f);
  // One drop for the whole death, however many frames it lasts.
  EXPECT_EQ(f.world.drops, 1);
  EXPECT_NEAR(fading, 100, 1) << "a hundred frames of fade";
}

}  // namespace
