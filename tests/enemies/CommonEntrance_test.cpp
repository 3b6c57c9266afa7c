// The common enemy's entrances, hit callback and defeat.
#include <cmath>

#include "tests/enemies/CommonEnemyFixture.h"

namespace common_test {
namespace {

// Entering places an enemy at the origin facing the player and starts its chase, and the group
// number picks the entrance that StartChase turns this into. The tests then step frames through
// the entrance states until the enemy stands idle or stopped, checking height, spin, fade and
// companions on the way. The later tests call OnBodyHit directly, after setting the hit points and
// flags a blow would have left, because the sphere double deals no damage itself. The group and
// the player's place must be set before StartChase.
class EntranceTest : public CommonEnemyTest {
 protected:
  Enemy& Entering(uint8_t group, float playerX = 20.0f) {
    Enemy& e = Make(0, 0);
    e.m_nGroup = group;
    e.alpha = 1.0f;
    e.yaw = -1.5707964f;  // facing +x
    player.at = {playerX, 0, 0, 0};
    e.StartChase();
    return e;
  }
};

TEST_F(EntranceTest, GroupFiveRunsItsFifteenFramesThenHopsAndLands) {
  Enemy& e = Entering(5);
  ASSERT_EQ(e.rec.state, kStateRunIn);
  int run = 0;
  while (e.rec.state == kStateRunIn && run < 100) e.Frame(), ++run;
  EXPECT_EQ(run, 15);
  EXPECT_EQ(e.rec.state, kStateLeapIn);
  // Up is negative, so this is the upward speed of the hop.
  EXPECT_FLOAT_EQ(e.rec.velocity.y, -0.6f);
  int air = 0;
  while (e.rec.state == kStateLeapIn && air < 100) e.Frame(), ++air;
  EXPECT_GT(air, 3);
  EXPECT_TRUE(e.rec.state == kStateStop || e.rec.state == 1);
  EXPECT_FLOAT_EQ(e.position.y, 0.0f);
  EXPECT_EQ(e.rec.flags & (actors::AF_NO_GROUND | actors::AF_NO_WALLS), 0u);
  EXPECT_EQ(CountParticles(66), 0) << "group 5 has no leaves";
}

TEST_F(EntranceTest, GroupTenRunsWithLeavesAndStops) {
  Enemy& e = Entering(10, 200.0f);  // far: the run goes on
  ASSERT_EQ(e.rec.state, kStateRunIn);
  int run = 0;
  while (e.rec.state == kStateRunIn && run < 100) e.Frame(), ++run;
  EXPECT_EQ(run, 15);
  EXPECT_EQ(e.rec.state, kStateStop);
  EXPECT_GE(CountParticles(66), 6);
  EXPECT_GT(e.position.x, 5.0f);
}

TEST_F(EntranceTest, GroupElevenSpinsDownFromSixAbove) {
  Enemy& e = Entering(11);
  EXPECT_EQ(e.rec.state, kStateSpinIn);
  EXPECT_FLOAT_EQ(e.alpha, 0.05f);
  // The height is negative because y points down. The tolerance leaves room for a little sinking
  // during the start.
  EXPECT_NEAR(e.position.y, -6.0f + 0.0f, 0.2f);
  EXPECT_EQ(field.companions, 1);
  float lastYaw = e.yaw;
  int frames = 0;
  while (e.rec.state == kStateSpinIn && frames < 300) {
    e.Frame(), ++frames;
    if (e.rec.state == kStateSpinIn) {
      // The yaw may wrap past half a turn, so the difference is taken as an angle. The sign is
      // dropped because only the size of the turn matters.
      EXPECT_NEAR(std::fabs(GetAngleDelta(lastYaw, e.yaw)), 1.11f, 1e-4f);
      // The glow fades as the body appears: 1.9 at alpha 0.05, 1 at alpha 0.5 and 0 when fully
      // opaque.
      EXPECT_FLOAT_EQ(e.fadeGlow, 2.0f - 2.0f * e.alpha);
    }
    lastYaw = e.yaw;
  }
  ASSERT_EQ(e.rec.state, kStateSpinOut);
  EXPECT_GT(frames, 20) << "the sink is slow";
  float spin = 1.11f;
  while (e.rec.state == kStateSpinOut) {
    // The expected speed drops before the frame runs, so the first compared value is 1.05, then
    // 0.99 and so on.
    spin -= 0.06f;
    e.Frame();
    // The frame that ends the spin has already changed the state, so its speed is not compared.
    if (e.rec.state == kStateSpinOut) {
      EXPECT_NEAR(e.m_fSpinSpeed, spin, 1e-4f);
    }
  }
  EXPECT_EQ(e.rec.state, 1);
  EXPECT_EQ(field.companionsEnded, 1);
}

TEST_F(EntranceTest, NoHitLandsWhileLeapingOrSpinning) {
  for (uint8_t group : {2, 3, 11}) {
    Enemy& e = Entering(group);
    for (int f = 0; f < 4; ++f) {
      e.Frame();
      const int32_t s = e.rec.state;
      // The range check relies on the leap and spin states being numbered without a gap from
      // kStateLeapIn to kStateSpinOut.
      ASSERT_TRUE(s >= kStateLeapIn && s <= kStateSpinOut) << int(group);
      const uint8_t alerted = e.m_cSense.m_bAlerted;
      // The hold is raised as a marker. A hit that counted would drop it, so finding it still 1
      // shows the callback turned the hit away.
      e.m_bHoldUntilHit = 1;
      e.OnBodyHit(nullptr);
      EXPECT_EQ(e.m_bHoldUntilHit, 1) << "group " << int(group) << " took a hit";
      EXPECT_EQ(e.m_cSense.m_bAlerted, alerted);
    }
  }
}

TEST_F(CommonEnemyTest, TheShieldComesOffAtEightyPercent) {
  Enemy& e = Make(0, 0);
  e.shieldNode = 3;
  e.m_bGuarding = 1, e.m_nGuardTimer = 150;
  e.ChangeSphereFlags(kBodyGuarding, 0);
  e.status->hp = 81;
  e.OnBodyHit(nullptr);
  EXPECT_EQ(e.m_bGuarding, 1);
  EXPECT_EQ(e.shieldNode, 3);
  EXPECT_TRUE(field.parts.empty());
  // The recently-hit mark is cleared so that the second call counts as a new blow and not as part
  // of the first.
  e.ChangeSphereFlags(0, kBodyRecentlyHit);
  e.status->hp = 80;
  e.OnBodyHit(nullptr);
  EXPECT_EQ(e.m_bGuarding, 0);
  EXPECT_EQ(e.SphereFlags() & kBodyGuarding, 0u);
  EXPECT_EQ(e.shieldNode, -1);
  EXPECT_EQ(e.m_nDroppedShield, 3);
  ASSERT_EQ(field.parts.size(), 1u);
  EXPECT_EQ(field.parts[0].model, "tate.vtr");
  EXPECT_EQ(field.parts[0].mode, 12);
  // Never again: an approach near the player does not raise a guard.
  e.ChangeSphereFlags(0, kBodyRecentlyHit);
  e.m_cSense.m_bAlerted = 1, e.m_cSense.m_nInterval = 0;
  player.at = {20, 0, 0, 0};
  for (int f = 0; f < 300; ++f) {
    e.Frame();
    ASSERT_EQ(e.m_bGuarding, 0);
  }
}

TEST_F(CommonEnemyTest, HalCountersOneInTenThenHalfAfterQuickHits) {
  Enemy& e = Make(0, 0, kHalMotionMap, 0x57);
  e.SetupHal();
  const int runs = 10000;
  for (uint8_t quick : {0, 3}) {
    int counters = 0;
    for (int i = 0; i < runs; ++i) {
      e.rec.state = 1;
      e.ChangeSphereFlags(0, kBodyRecentlyHit);
      e.m_nQuickHits = quick;
      // The last hit is dated to the current frame, so the quick-hit count set above is still
      // fresh when the callback reads it.
      e.m_nLastHitFrame = e.rec.frame;
      e.OnBodyHit(nullptr);
      counters += e.rec.state == kStateClub;
      MadeParticles().clear(), e.plays.clear();
    }
    const double p = double(counters) / runs, want = quick ? 0.5 : 0.1;
    // The tolerance is four standard deviations of the measured share. Over 10000 runs that is
    // 0.012 around 0.1 and 0.02 around 0.5, so the two odds cannot be confused.
    EXPECT_NEAR(p, want, 4.0 * std::sqrt(want * (1 - want) / runs)) << "quick hits " << int(quick);
  }
}

TEST_F(CommonEnemyTest, ALeapLandingWithoutGroundRemovesTheEnemy) {
  struct Case {
    float floorY;
    bool removed;
  };
  // The ground snap looks from 1 and then from 16 above the feet.
  const Case cases[] = {{0.0f, false}, {-12.0f, false}, {-30.0f, true}};
  // With the feet at 0, the looks start at -1 and -16. A floor at 0 is found by the first, one at
  // -12 only by the second, and one at -30 lies above both, so that enemy is removed.
  for (const Case& c : cases) {
    Enemy& e = Make(0, 0);
    // The movement double must not catch the enemy on the floor itself, or the ground snap would
    // have nothing to do.
    e.floorPhysics = false;
    e.rec.state = kStateLeapIn;
    e.rec.velocity.y = 0;
    hits.floorY = c.floorY;
    e.Frame();
    EXPECT_NE(e.rec.state, kStateLeapIn);
    EXPECT_EQ((e.rec.flags & actors::AF_REMOVE) != 0, c.removed) << "floor " << c.floorY;
    if (!c.removed) {
      EXPECT_FLOAT_EQ(e.position.y, c.floorY);
    }
  }
}

TEST_F(CommonEnemyTest, ADefeatedSwordCarrierBreaksItsSwordAndDissolves) {
  Enemy& e = Make(0, 0);
  e.m_bSwordFlag = 1;
  e.swordNode = 2;
  e.status->hp = 0;  // the blow that ends it
  // Both the empty hit points and the cleared alive flag are set by hand, as no damage code runs
  // before the callback.
  e.status->flags &= ~kStatusAlive;
  e.OnBodyHit(nullptr);
  ASSERT_EQ(field.parts.size(), 1u);
  EXPECT_EQ(field.parts[0].mode, 13);
  EXPECT_EQ(e.swordNode, -1);
  EXPECT_EQ(field.companions, 1);
  // The companion has been started but not ended, since no frame has run after the blow.
  EXPECT_EQ(field.companionsEnded, 0);
}

}  // namespace
}  // namespace common_test
