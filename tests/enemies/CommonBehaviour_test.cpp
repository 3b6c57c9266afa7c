// The common enemy's fight: the attacker limit, combos, the hal club, the
// leash, the kbo throw, getting unstuck and the decision interval.
#include <cmath>

#include "tests/enemies/CommonEnemyFixture.h"

namespace common_test {
namespace {

// Each test builds its enemies through the fixture, writes their sense and motion fields by hand
// to start from a chosen situation, then calls Frame until a state changes or a frame cap runs
// out. The outcome is read from the state record, from the motions logged in plays and from the
// particle requests the spawner kept. Slots and attacker counts are shared by the enemies of one
// test, so what one of them holds limits the others. This helper counts the combo, the throw and
// the club alike as attacking.
bool Attacking(const Enemy& e) {
  const int32_t s = e.rec.state;
  return s == kStateCombo || s == kStateThrow || s == kStateClub;
}

TEST_F(CommonEnemyTest, TheAttackerLimitHoldsAcrossEnemies) {
  // Three alerted enemies next to the player, one attacker allowed.
  for (int i = 0; i < 3; ++i) {
    // The angles lie 2.1 radians apart, close to a third of a turn, so the three stand around the
    // player at distance 14 without sharing a spot.
    Enemy& e = Make(std::cos(float(i) * 2.1f) * 14.0f, std::sin(float(i) * 2.1f) * 14.0f);
    e.m_cSense.m_bAlerted = 1;
    e.m_cSense.m_nMaxAttackers = 1;
    e.m_cSense.m_nInterval = 0;
    e.m_bGuarding = 0;
    e.m_nGuardTimer = 0;
    e.alpha = 1.0f;
  }
  int attacks = 0, starts = 0;
  bool wasAttacking[3] = {};
  for (int frame = 0; frame < 2000; ++frame) {
    int now = 0;
    for (int i = 0; i < 3; ++i) {
      Enemy& e = *enemies[size_t(i)];
      e.Frame();
      const bool a = Attacking(e);
      now += a;
      // Only the step from not attacking to attacking counts as a start, while attacks below adds
      // up every frame spent attacking.
      starts += a && !wasAttacking[i];
      wasAttacking[i] = a;
    }
    ASSERT_LE(now, 1) << "frame " << frame;
    attacks += now;
  }
  EXPECT_GE(starts, 3) << "an idle attacker lets another start";
  EXPECT_GT(attacks, 0);
}

TEST_F(CommonEnemyTest, AComboOfOneStepIsOneAttackThenIdle) {
  Enemy& e = Make(10, 0);
  // The -1 ends the chain after its first entry, so nothing may follow the motion started by hand
  // on the next line.
  e.m_aCombo[0] = 3, e.m_aCombo[1] = -1;
  e.PlayMotion(33, 1.0f, 0.2f, true);
  e.rec.state = kStateCombo;
  e.strikes = 1;  // every frame of the attack strikes
  int attacksPlayed = 0;
  for (int f = 0; f < 60 && e.rec.state == kStateCombo; ++f) {
    const size_t before = e.plays.size();
    e.Frame();
    // Attack motions are numbered from 30 here. The count begins at the log size before the frame,
    // which leaves out the motion 33 played by the test itself.
    for (size_t i = before; i < e.plays.size(); ++i) attacksPlayed += e.plays[i] >= 30;
  }
  EXPECT_EQ(attacksPlayed, 0) << "a second attack started";
  EXPECT_EQ(e.rec.state, 1);
  EXPECT_EQ(e.m_nComboStep, 10);
}

TEST_F(CommonEnemyTest, AFullChainWithoutAnEndStopsAtTheSpareEntry) {
  Enemy& e = Make(10, 0);
  for (int i = 0; i < 10; ++i) e.m_aCombo[i] = i % 5;
  e.m_aCombo[10] = -1;
  e.PlayMotion(30, 1.0f, 0.2f, true);
  e.rec.state = kStateCombo;
  e.strikes = 1;
  e.step = 0.3f;
  // Keep every chained step from being cut short by the one-in-three roll.
  int steps = 0;
  for (int f = 0; f < 400 && e.rec.state == kStateCombo; ++f) {
    // The entries after the current step are refilled before each frame, so an end mark written
    // into the chain cannot stop it early. Entry 10 is left alone and must still hold its -1
    // afterwards.
    for (int i = e.m_nComboStep + 1; i < 10; ++i) e.m_aCombo[i] = i % 5;
    e.Frame();
    steps = std::max<int>(steps, e.m_nComboStep);
  }
  EXPECT_EQ(e.m_aCombo[10], -1);
  EXPECT_EQ(steps, 10);
  EXPECT_EQ(e.rec.state, 1);
}

TEST_F(CommonEnemyTest, HalSpendsItsAttackByteOnTheFirstSwing) {
  Enemy& e = Make(10, 0, kHalMotionMap, 0x57);
  e.SetupHal();
  // The byte raises the speed of the first swing to 1.5. The second StartClub plays at 1.0
  // although the test never resets the byte.
  e.m_nAttackByte = 5;
  e.StartClub();
  EXPECT_FLOAT_EQ(e.playSpeed, 1.5f);
  EXPECT_EQ(e.rec.state, kStateClub);
  while (e.rec.state == kStateClub) e.Frame();
  e.StartClub();
  EXPECT_FLOAT_EQ(e.playSpeed, 1.0f);
}

TEST_F(CommonEnemyTest, ALedAwayKkeWalksHomeAndForgetsItsTarget) {
  Enemy& e = Make(0, 0);
  e.m_cSense.m_fNearRange = 50.0f;
  e.m_cSense.m_bAlerted = 1;
  e.m_bGuarding = 0, e.m_nGuardTimer = 0;
  e.position = {75, 0, 0, 0};  // 25 beyond its near range
  player.at = {120, 0, 0, 0};
  e.Frame();
  EXPECT_EQ(e.m_bFarFromHome, 1);
  EXPECT_EQ(e.rec.state, kStateChase);
  int f = 0;
  while (e.rec.state == kStateChase && f++ < 400) e.Frame();
  EXPECT_EQ(e.rec.state, kStateStop);
  EXPECT_LT(std::fabs(e.position.x), 23.0f) << "it stopped short of home";
  EXPECT_EQ(e.m_cSense.m_bAlerted, 0);
  EXPECT_EQ(e.m_bFarFromHome, 0);
}

TEST_F(CommonEnemyTest, AKboHoldsItsSpotButThrows) {
  Enemy& e = Make(0, 0, kKboMotionMap, 0x28);
  e.SetupKbo();
  e.m_cSense.m_bAlerted = 1;
  e.m_cSense.m_nInterval = 0;
  e.alpha = 1.0f;
  // The outer slot in line with it lies on its spot.
  player.at = {-126, -4, 0, 0};
  int throws = 0;
  for (int f = 0; f < 600; ++f) {
    e.Frame();
    ASSERT_NE(e.rec.state, kStateChase);
    ASSERT_FLOAT_EQ(e.position.x, 0.0f);
    throws += e.rec.state == kStateThrow;
  }
  ASSERT_GT(throws, 0);
  ASSERT_GT(CountParticles(71), 0);
  const actors::CTParticleRequest* arrow = nullptr;
  for (const auto& p : MadeParticles())
    if (p.kind == 71) arrow = &p;
  // From 11.5 above the kbo toward 10 above the player.
  const float dx = -126.0f, dy = -14.0f - (-11.5f), d = std::sqrt(dx * dx + dy * dy);
  EXPECT_EQ(arrow->textureSet, 86);
  EXPECT_NEAR(arrow->velocity.x, dx / d * 5.0f, 1e-4f);
  // The aim is lifted to lob the arrow over the distance. With dx -126 and dy -2.5, d is about
  // 126.02, so the straight part is about -0.10 and the lift about -1.20, giving -1.30 (y down).
  EXPECT_NEAR(arrow->velocity.y, dy / d * 5.0f - d * 0.0095f, 1e-4f);
  EXPECT_NEAR(arrow->velocity.z, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(arrow->position.y, -11.5f);
}

TEST_F(CommonEnemyTest, AStuckRunnerJumpsAndAHiddenOneGoes) {
  struct Case {
    uint8_t subType;
    bool hidden;
    int32_t want;  // state, or -1 removed
  };
  const Case cases[] = {{0, false, kStateJump}, {1, false, kStateJump}, {4, false, kStateChase}, {4, true, -1}};
  for (const Case& c : cases) {
    Enemy& e = Make(0, 0);
    e.m_nSubType = c.subType;
    // The position never changes while the speed is set again each frame, which is what a runner
    // pressed against a wall looks like.
    e.frozen = true;  // walls all round
    e.m_cSense.m_bAlerted = 1;
    ASSERT_GE(SenseAcquireSlot(e.m_cSense), 0);
    player.at = {80, 0, 0, 0};
    e.rec.state = kStateChase;
    e.rec.speed = 0.8f;
    e.playing = e.RoleMotion(e.GetRunMotion());
    // A huge last distance makes the first measured one, about 80, look like progress, so the
    // runner does not start out as stuck.
    e.m_fLastDistance = 99999.0f;
    if (c.hidden) e.rec.flags |= actors::AF_CULLED, e.m_nOffScreen = 20;
    for (int f = 0; f < 20 && e.rec.state == kStateChase && !(e.rec.flags & actors::AF_REMOVE); ++f) {
      e.rec.speed = 0.8f;
      e.Frame();
    }
    if (c.want < 0)
      EXPECT_NE(e.rec.flags & actors::AF_REMOVE, 0u) << "sub-type " << int(c.subType);
    else
      EXPECT_EQ(e.rec.state, c.want) << "sub-type " << int(c.subType);
    // The enemies of earlier cases live on until TearDown, so the slot is given back here for the
    // next case.
    SenseReleaseSlot(e.m_cSense);
  }
}

TEST_F(CommonEnemyTest, TheDecisionIntervalFollowsTheAttackByte) {
  struct Case {
    uint8_t byte;
    int32_t lo, hi;
  };
  // Each interval is rolled, so 200 draws are held to a range. Byte 0 gives 50 to 74, byte 7
  // exactly 3, and from 8 up there is no wait at all, even at 255.
  const Case cases[] = {{0, 50, 74}, {4, 15, 21}, {7, 3, 3}, {8, 0, 0}, {12, 0, 0}, {255, 0, 0}};
  Enemy& e = Make(0, 0);
  for (const Case& c : cases) {
    e.m_nAttackByte = c.byte;
    for (int i = 0; i < 200; ++i) {
      const int32_t t = e.GetDecisionInterval();
      ASSERT_GE(t, c.lo) << "byte " << int(c.byte);
      ASSERT_LE(t, c.hi) << "byte " << int(c.byte);
    }
  }
}

}  // namespace
}  // namespace common_test
