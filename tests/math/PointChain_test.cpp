// Point chains in trail and rope mode, their edge cases and their release.
#include "math/CTPointChain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/CMHeapMng.h"

namespace {

float Dist(const VtgVector& a, const VtgVector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(PointChain, InitStacksThePointsBelowTheAnchor) {
  VtgVector anchor{1, 2, 3, 1};
  CTPointChain c;
  c.Init(&anchor, 4, 5.0f);
  EXPECT_EQ(c.allocated, 1);
  EXPECT_EQ(c.gravity, 0.05f);
  EXPECT_EQ(c.damping, 0.73f);
  EXPECT_EQ(c.pinRoot, 1);
  EXPECT_EQ(c.mode, 0);
  EXPECT_EQ(c.velocities, c.positions + 4);
  EXPECT_EQ(c.previous, c.positions + 8);
  for (int i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(c.positions[i].y, 2.0f + 0.001f * float(i));
    EXPECT_EQ(c.previous[i].y, c.positions[i].y);
    EXPECT_EQ(c.velocities[i].y, 0.0f);
  }
  c.Free();
}

TEST(PointChain, OnePointOnlyFollowsOrFalls) {
  VtgVector anchor{0, 0, 0, 1};
  CTPointChain c;
  c.Init(&anchor, 1, 5.0f);
  c.capsules = reinterpret_cast<CTChainCapsule*>(uintptr_t(0x10));  // never read: radius 0
  c.capsuleCount = 3;
  anchor = {4, 5, 6, 1};
  c.mode = 1;
  c.Update();
  EXPECT_EQ(c.positions[0].x, 4.0f);
  c.mode = 0;
  c.Update();
  EXPECT_EQ(c.positions[0].y, 5.0f);
  // The trail step left the previous position at the start: 5 of motion.
  EXPECT_FLOAT_EQ(c.velocities[0].y, 5.0f * 0.1f * 0.73f + 0.05f);
  c.Free();
}

TEST(PointChain, CoincidentPointsStayAndStretchedSegmentsPullTheInnerPoint) {
  VtgVector anchor{0, 0, 0, 1};
  CTPointChain c;
  c.Init(&anchor, 3, 2.0f);
  c.gravity = 0.0f;
  c.positions[1] = c.positions[0];
  c.previous[1] = c.positions[1];
  c.positions[2] = {0, 10, 0, 1};
  c.previous[2] = c.positions[2];
  c.capsules = reinterpret_cast<CTChainCapsule*>(uintptr_t(0x10));
  c.capsuleCount = 2;
  c.Update();
  EXPECT_EQ(Dist(c.positions[0], c.positions[1]), 0.0f);
  EXPECT_FLOAT_EQ(Dist(c.positions[1], c.positions[2]), 2.0f);
  // The inner point (1) took the pull: 8 x 0.1 upward, then damped.
  EXPECT_FLOAT_EQ(c.velocities[1].y, -0.8f * 0.73f);
  EXPECT_LT(c.velocities[2].y, 0.0f);  // moved up by the constraint, through the previous positions
  c.Free();
}

TEST(PointChain, AnUnpinnedRootFallsAndTheChainFollows) {
  VtgVector anchor{0, 0, 0, 1};
  CTPointChain c;
  c.Init(&anchor, 4, 1.0f);
  c.pinRoot = 0;
  for (int i = 0; i < 60; i++) c.Update();
  EXPECT_GT(c.positions[0].y, 1.0f);
  for (int i = 1; i < 4; i++) EXPECT_GT(c.positions[i].y, c.positions[0].y - 1e-3f);
  EXPECT_LE(Dist(c.positions[0], c.positions[1]), 1.0f + 1e-5f);

  c.pinRoot = 1;
  for (int i = 0; i < 200; i++) c.Update();
  EXPECT_EQ(c.positions[0].y, 0.0f);
  EXPECT_GT(c.positions[3].y, 2.0f);  // hangs along +y
  c.Free();
}

TEST(PointChain, ATrailCollapsesInNMinusOneSteps) {
  VtgVector anchor{7, 0, 0, 1};
  CTPointChain c;
  c.Init(&anchor, 5, 1.0f);
  c.mode = 1;
  for (int i = 0; i < 5; i++) c.positions[i] = {float(i) * 10, 1, 2, 1};
  c.positions[0] = anchor;
  for (int step = 1; step <= 4; step++) {
    c.Update();
    int onAnchor = 0;
    for (int i = 0; i < 5; i++) onAnchor += c.positions[i].x == 7.0f;
    EXPECT_EQ(onAnchor, step + 1) << step;
  }
  c.Free();
}

TEST(PointChain, CapsulesPushPointsJustOutside) {
  VtgVector anchor{0, 0, 0, 1};
  CTPointChain c;
  c.Init(&anchor, 2, 10.0f);
  c.gravity = 0.0f;
  c.positions[1] = {0.5f, 7.5f, 0, 1};
  c.previous[1] = c.positions[1];
  CTChainCapsule capsule{{-5, 8, 0, 99.0f}, {10, 0, 0, 0}};
  c.capsules = &capsule;
  c.capsuleCount = 1;
  c.radius = 2.0f;
  c.Update();
  EXPECT_EQ(capsule.start.w, 2.0f);
  EXPECT_NEAR(Dist(c.positions[1], {0.5f, 8, 0, 0}), 2.001f, 1e-4f);
  EXPECT_LT(c.positions[1].y, 7.5f);
  // A point on the axis has no direction out and stays.
  c.positions[1] = {0.5f, 8, 0, 1};
  c.velocities[1] = {0, 0, 0, 0};
  c.previous[1] = c.positions[1];
  c.Update();
  EXPECT_FALSE(std::isnan(c.positions[1].x));
  c.Free();
}

TEST(PointChain, FreeReleasesOnceAndStopsTheChain) {
  const uint32_t used = GetHeapMng()->GetUsedCount();
  VtgVector anchor{0, 0, 0, 1};
  CTPointChain c;
  c.Init(&anchor, 3, 1.0f);
  c.lengths = static_cast<float*>(GetHeapMng()->Alloc(2 * sizeof(float), 16, 0));
  c.lengths[0] = 0.5f;
  c.lengths[1] = 0.25f;
  c.ownsLengths = 1;
  c.positions[2] = {0, 5, 0, 1};
  c.Update();
  EXPECT_NEAR(Dist(c.positions[1], c.positions[2]), 0.25f, 1e-5f);
  c.Free();
  EXPECT_EQ(c.allocated, 0);
  EXPECT_EQ(c.positions, nullptr);
  EXPECT_EQ(c.lengths, nullptr);
  EXPECT_EQ(GetHeapMng()->GetUsedCount(), used);
  c.Update();
  c.Free();
  EXPECT_EQ(GetHeapMng()->GetUsedCount(), used);
}

}  // namespace
