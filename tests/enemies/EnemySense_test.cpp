// Sensing and deciding: noticing and the timer, the attack slots with their
// ground test and re-slotting, the attacker limit and the distance bands.
#include <gtest/gtest.h>

#include <cmath>

#include "EnemyWorldDouble.h"
#include "core/Random.h"
#include "enemies/EnemySense.h"

namespace {

using namespace enemies;
using enemies_test::PointObj;
using enemies_test::WorldDouble;

class Sense : public ::testing::Test {
 protected:
  void SetUp() override {
    // Slots and the number of attackers are shared by all senses, so they are cleared before and
    // after each test.
    ResetEnemyState();
    BindEnemyWorld(&world_);
    SeedRandom();
    // The sense keeps pointers to these members, so a test moves the enemy or its target just by
    // writing to self_ or target_.
    sense_.m_pSelf = &self_;
    sense_.m_pTarget = &target_;
  }
  void TearDown() override {
    BindEnemyWorld(nullptr);
    ResetEnemyState();
  }
  WorldDouble world_;
  PointObj target_;
  VtgVector self_{100, 0, 0, 0};
  EnemySense sense_;
};

TEST_F(Sense, TheTimerCountsOnlyAfterNoticing) {
  // The enemy starts 100 from the target, twice the sight range; at 40 it comes within it.
  sense_.m_fSightRange = 50;
  EXPECT_EQ(SenseDecide(sense_), kSenseNothing) << "out of sight";
  EXPECT_EQ(sense_.m_nTimer, 29);
  self_.x = 40;
  EXPECT_EQ(SenseDecide(sense_), kSenseNoticed);
  EXPECT_EQ(sense_.m_nTimer, 29) << "not counted in the frame of noticing";
  EXPECT_EQ(SenseDecide(sense_), kSenseMove) << "the first decision comes the next frame";
  // The timer reads 29, 29 and then 30 over the three frames: it stands still before noticing and
  // in the frame of noticing.
  EXPECT_EQ(sense_.m_nTimer, 30);
}

TEST_F(Sense, TheConeNeedsTheTargetInFront) {
  sense_.m_bUseCone = 1;
  self_ = {0, 0, 40, 0};  // yaw 0 faces -z, toward the target
  EXPECT_EQ(SenseDecide(sense_), kSenseNoticed);
  EnemySense behind = sense_;
  // The copy was taken after noticing, so the flag must be cleared for it to look again.
  behind.m_bAlerted = 0;
  // On the other side of the target and still facing -z, so the target is now behind it at the
  // same distance of 40.
  VtgVector other{0, 0, -40, 0};
  behind.m_pSelf = &other;
  EXPECT_EQ(SenseDecide(behind), kSenseNothing);
  EXPECT_EQ(behind.m_bAlerted, 0);
}

TEST_F(Sense, ReslottingGivesUpAboutHalfTheTime) {
  sense_.m_bAlerted = 1;
  self_ = {0, 0, 0, 0};
  ASSERT_GE(SenseAcquireSlot(sense_), 0);
  int changed = 0, kept = 0, given = 0;
  for (int i = 0; i < 400; ++i) {
    VtgVector p;
    SenseHeldSlotPoint(sense_, &p);
    self_ = {p.x, 0, p.z, 0};  // standing on its slot
    // The wait is made complete each round, so the answer depends on the slot and not on the
    // timer.
    sense_.m_nTimer = 30;
    const int8_t before = sense_.m_nSlot;
    const int32_t d = SenseDecide(sense_);
    if (sense_.m_nSlot != before) {
      ++changed;
      EXPECT_EQ(d, kSenseMove);
    } else if (d == kSenseNothing) {
      ++given;  // re-acquired the same slot, or kept it out of reach
    } else {
      ++kept;
    }
    // Whatever was decided, the sense must still hold a slot and that slot must be marked as
    // taken.
    EXPECT_EQ(GetEnemyState().slots[sense_.m_nSlot], 1);
  }
  // Kept slots at attack range answer 2; given-up ones come back as 0 or 1.
  EXPECT_GT(kept, 120);
  // 120 to 280 of 400 is 30 to 70 percent, wide enough that chance does not fail a roll of about
  // one half.
  EXPECT_LT(kept, 280);
  EXPECT_GT(changed + given, 120);
}

TEST_F(Sense, TheAttackerLimit) {
  sense_.m_bAlerted = 1;
  sense_.m_nTimer = 30;
  self_ = {10, 0, 0, 0};
  for (uint8_t& s : GetEnemyState().slots) s = 1;  // nothing to move to
  EXPECT_EQ(SenseAcquireSlot(sense_), -1) << "all 24 taken";
  // Two attackers leave room for one more and three do not. m_bAlwaysAttack then passes over this
  // limit, but not over the reach.
  GetEnemyState().attackerCount = 2;
  EXPECT_EQ(SenseDecide(sense_), kSenseAttack);
  GetEnemyState().attackerCount = 3;
  EXPECT_EQ(SenseDecide(sense_), kSenseNothing);
  sense_.m_bAlwaysAttack = 1;
  EXPECT_EQ(SenseDecide(sense_), kSenseAttack);
  self_ = {31, 0, 0, 0};
  EXPECT_EQ(SenseDecide(sense_), kSenseNothing) << "out of reach 18 + 12";
  sense_.m_bFarReach = 1;
  EXPECT_EQ(SenseDecide(sense_), kSenseAttack);
  sense_.m_bFarReach = 0;
  // Distance 31 lies beyond the given range of 25, so it moves closer. Within 40 but outside the
  // reach of 30 it stays, and at 20 it attacks.
  EXPECT_EQ(SenseDecideRange(sense_, 25.0f), kSenseMove);
  EXPECT_EQ(SenseDecideRange(sense_, 40.0f), kSenseNothing);
  self_ = {20, 0, 0, 0};
  EXPECT_EQ(SenseDecideRange(sense_, 40.0f), kSenseAttack);
}

TEST_F(Sense, ALedgeAboveIsSkipped) {
  self_ = {100, 0, 0, 0};  // sector 0 from the +x side: slot 1 first
  // Up is negative y, and the enemy stands at 0: a slot 15 above is still accepted, one 15.5 above
  // is not.
  world_.ground = [](const VtgVector& at, float* y) {
    *y = at.z > 0 ? -15.5f : -15.0f;  // a ledge 15.5 above on the +z side
    return true;
  };
  const int32_t slot = SenseAcquireSlot(sense_);
  ASSERT_GE(slot, 0);
  VtgVector p;
  SenseSlotPoint(sense_, slot, &p);
  EXPECT_LE(p.z, 1e-4f) << "slot " << slot;
  EXPECT_EQ(world_.groundMask, kSenseGroundMask);
  SenseReleaseSlot(sense_);
  world_.ground = [](const VtgVector&, float*) { return false; };
  EXPECT_EQ(SenseAcquireSlot(sense_), -1) << "no ground, no slot";
  // The held slot was released and the failed search must not leave a mark behind either.
  for (const uint8_t s : GetEnemyState().slots) EXPECT_EQ(s, 0);
}

TEST_F(Sense, BandsAndSlotPoints) {
  // Distances grow with the scale: 18, 36 and 52 become 36, 72 and 104. A distance right on a
  // limit belongs to the outer band.
  sense_.m_fScale = 2.0f;
  const struct {
    float d;
    int32_t band;
  } bands[] = {{35.9f, 0}, {36.0f, 1}, {71.9f, 1}, {72.0f, 2}, {104.0f, 3}};
  for (const auto& b : bands) {
    self_ = {b.d, 0, 0, 0};
    EXPECT_EQ(SenseBand(sense_), b.band) << b.d;
  }
  VtgVector p;
  // The inner ring has 8 slots, 45 degrees apart, so slot 2 is at 90 degrees. The outer ring takes
  // the other 16 of the 24 at 22.5 degrees, and slot 12 is its fifth: 4 * 22.5 = 90.
  SenseSlotPoint(sense_, 2, &p);  // a quarter turn on the inner ring
  EXPECT_NEAR(p.x, 0.0f, 1e-4f);
  EXPECT_NEAR(p.z, 36.0f, 1e-4f);
  SenseSlotPoint(sense_, 12, &p);  // a quarter turn on the outer ring
  EXPECT_NEAR(p.z, 72.0f, 1e-4f);
  EXPECT_EQ(p.w, 1.0f);
  // No slot has been acquired here, and -1 says so, as no real distance can be negative.
  EXPECT_EQ(SenseHeldSlotDistance(sense_), -1.0f);
}

TEST_F(Sense, HomeAndTowardTarget) {
  sense_.m_fSightRange = 100;
  sense_.m_fNearRange = 50;  // m = 50
  const VtgVector home{0, 0, 0, 0};
  target_.at = {200, 0, 0, 0};
  self_ = {36, 0, 0, 0};
  // The target is out at 200, so what decides is the distance from home: the switch lies between
  // 35 and 36.
  EXPECT_EQ(SenseNeedsHome(sense_, home), 1);
  self_ = {35, 0, 0, 0};
  EXPECT_EQ(SenseNeedsHome(sense_, home), 0);
  self_ = {0, 0, 0, 0};
  EXPECT_EQ(SenseTowardTarget(sense_, {40, 0, 0, 0}), 1) << "near";
  EXPECT_EQ(SenseTowardTarget(sense_, {-60, 0, 0, 0}), 0) << "away from the target";
  // About 78 away, so not near, but only some 40 degrees off the direction to the target, which
  // still counts as toward it.
  EXPECT_EQ(SenseTowardTarget(sense_, {60, 0, 50, 0}), 1);
}

}  // namespace
