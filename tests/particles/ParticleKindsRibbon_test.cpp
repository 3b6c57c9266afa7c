// The ribbons and trails: comets that start apart, the spark comet's four
// sparks, the strand that tears on a jerk and drops three drops, a drop
// below its floor, and a hidden hand trail that keeps its chain moving.
#include <gtest/gtest.h>

#include <cmath>

#include "CombatFixture.h"
#include "math/CTPointChain.h"
#include "particles/ParticleKindsRibbon.h"
#include "particles/ParticleRibbon.h"

namespace {

using ctest::Combat;
using ptest::BehaviourSwap;

// Shared by the tests of this file, so each one sets it to 0 before the updates it measures;
// otherwise the total of an earlier test or pass would be added in.
int32_t g_made = 0;
// Counts a particle once in its life: phase 0 means not yet counted, and moving to phase 1 in the
// same statement keeps later updates from counting it again. Older particles may therefore stay
// alive without changing the figure for new ones.
void Counted(CTParticleBase& p) {
  if (p.m_nPhase == 0) ++g_made, p.m_nPhase = 1;
}

TEST_F(Combat, TwoSpiralCometsOfOneFrameStartApartInPlaceAndHue) {
  ResetRibbonKindStatics();
  VtgVector followed{0, 0, 0, 1};
  CTParticle* a = SpawnFollowingParticle(32, 1, &followed, &followed);
  CTParticle* b = SpawnFollowingParticle(32, 1, &followed, &followed);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->m_vPosition.x, b->m_vPosition.x);
  EXPECT_NE(a->m_vPosition.z, b->m_vPosition.z);
  EXPECT_TRUE(a->m_vColor.x != b->m_vColor.x || a->m_vColor.y != b->m_vColor.y || a->m_vColor.z != b->m_vColor.z);
  // Y grows downward, so one unit above the followed point at y = 0 is -1.
  EXPECT_EQ(a->m_vPosition.y, -1.0f) << "one unit higher";
}

TEST_F(Combat, TheSparkCometShedsFourSparksEachUpdateEvenStandingStill) {
  BehaviourSwap spark(70, Counted);
  VtgVector followed{5, 0, 0, 1};
  CTParticle* p = SpawnFollowingParticle(34, 28, &followed, &followed);
  ASSERT_NE(p, nullptr);
  for (int32_t frame = 0; frame < 3; ++frame) {
    // Cleared inside the loop, so the 4 is the yield of one update; over the three updates the
    // total would be 12.
    g_made = 0;
    mng->Update();
    EXPECT_EQ(g_made, 4);
    EXPECT_EQ(p->m_vPosition.x, 5.0f) << "on the followed point";
  }
  p->m_nPhase = 10;
  g_made = 0;
  mng->Update();
  EXPECT_EQ(g_made, 0) << "paused";
  // Phases are set by hand here: 10 holds the comet without sparks, and 2 starts the fade, which
  // takes 20 updates to end it. The limit of 100 stops the loop if the fade never finishes.
  p->m_nPhase = 2;
  int32_t fade = 0;
  while (p->IsAlive() && fade < 100) mng->Update(), ++fade;
  EXPECT_EQ(fade, 20);
}

TEST_F(Combat, AStrandTearsOnAJerkOnlyAfterFrameHundredAndDropsThree) {
  BehaviourSwap drop(47, Counted);
  // Update n sees a count of n - 1: the count exceeds 100 from update 102.
  for (const int32_t jerkAt : {50, 101, 102}) {
    SCOPED_TRACE(jerkAt);
    g_made = 0;
    VtgVector followed{0, 0, 0, 1};
    CTParticle* p = SpawnFollowingParticle(45, 42, &followed, &followed);
    ASSERT_NE(p, nullptr);
    // Zero stands for not torn yet, which is unambiguous because the frames below count from 1.
    int32_t tornAt = 0;
    for (int32_t frame = 1; frame <= 400 && p->IsAlive(); ++frame) {
      // The point moves before the update of the same number, so a jerk that works shows as tornAt
      // == jerkAt. It moves once and stays there, making a single step of 1.5.
      if (frame == jerkAt) followed.x += 1.5f;
      mng->Update();
      if (!tornAt && p->m_nPhase == 2) tornAt = frame;
    }
    // At 101 the count is exactly 100, which does not exceed 100, so that jerk is ignored just
    // like the one at 50. At 102 the count is 101 and the strand tears at once. The three drops
    // are expected in all three cases, jerk or no jerk.
    if (jerkAt > 101) {
      EXPECT_EQ(tornAt, jerkAt);
    } else {
      EXPECT_GE(tornAt, 200) << "hangs its whole life";
    }
    EXPECT_FALSE(p->IsAlive());
    EXPECT_EQ(g_made, 3);
  }
}

TEST_F(Combat, AStrandTearingWithAnEmptyPoolDropsNothingAndStillEnds) {
  BehaviourSwap drop(47, Counted);
  g_made = 0;
  VtgVector followed{0, 0, 0, 1};
  CTParticle* p = SpawnFollowingParticle(45, 42, &followed, &followed);
  ASSERT_NE(p, nullptr);
  // The strand has to exist before the pool is drained, since it needs a particle itself. After
  // this loop there is none left for its drops.
  while (mng->TakeFromPool()) {
  }
  int32_t tornAt = 0;
  for (int32_t frame = 1; frame <= 400 && p->IsAlive(); ++frame) {
    if (frame == 120) followed.x += 1.5f;
    mng->Update();
    if (!tornAt && p->m_nPhase == 2) tornAt = frame;
  }
  EXPECT_EQ(tornAt, 120);
  EXPECT_FALSE(p->IsAlive());
  EXPECT_EQ(g_made, 0);
}

TEST_F(Combat, ADropMadeBelowItsFloorSplashesInItsFirstUpdate) {
  BehaviourSwap crown(39, Counted);
  g_made = 0;
  CTParticle* p = Make3D(47, 23, {0, 5, 0, 1});
  ASSERT_NE(p, nullptr);
  // For this kind velocity.w carries the floor height. The drop stands at y = 5, already past the
  // floor at 2, so the first update has to handle a landing without any fall before it.
  p->m_vVelocity.w = 2.0f;  // the floor, above it (y down)
  mng->Update();
  EXPECT_FALSE(p->IsAlive());
  EXPECT_EQ(g_made, 1);
}

TEST_F(Combat, AHandTrailAtAlphaZeroIsHiddenButKeepsItsChainMoving) {
  VtgVector hand{0, 0, 0, 1};
  CTParticle* p = SpawnFollowingParticle(48, 28, &hand, &hand);
  ASSERT_NE(p, nullptr);
  for (int32_t i = 0; i < 3; ++i) mng->Update();
  // Checked only after some updates, and fatal on failure because the chain is dereferenced below.
  ASSERT_NE(p->m_pTrail, nullptr);
  hand.x = 10.0f;
  for (int32_t i = 0; i < 3; ++i) mng->Update();
  EXPECT_EQ(p->m_nFlags & PF_VISIBLE, 0u);
  EXPECT_GT(p->m_pTrail->positions[0].x, 9.0f) << "the chain follows while hidden";
  // Alpha is raised by hand. One update both shows the trail again and takes 0.12 off, leaving
  // 0.88.
  p->m_vColor.w = 1.0f;
  mng->Update();
  EXPECT_NE(p->m_nFlags & PF_VISIBLE, 0u);
  EXPECT_NEAR(p->m_vColor.w, 0.88f, 1e-5f);
}

TEST(RibbonOffsets, AZeroCrossProductKeepsThePreviousSide) {
  const VtgVector points[2] = {{0, 0, 0, 1}, {0, 0, 5, 1}};
  VtgVector side{0, 1, 0, 0};
  // Seen from a point on the chain's own line, the view direction and the segment are parallel and
  // their cross product is zero. Normalising that would give NaN, so the side passed in must
  // survive, which is why it starts as a recognisable (0, 1, 0).
  ChainFacingOffset(points, 0, {0, 0, -10, 1}, &side);  // looking along the chain
  EXPECT_EQ(side.y, 1.0f);
  EXPECT_FALSE(std::isnan(side.x));
  // Now the view runs along x and the segment along z, so the side lies along y. Its sign depends
  // on the operand order, hence the absolute value.
  ChainFacingOffset(points, 0, {10, 0, 0, 1}, &side);
  EXPECT_NEAR(std::fabs(side.y), 1.0f, 1e-6f);
}

}  // namespace
