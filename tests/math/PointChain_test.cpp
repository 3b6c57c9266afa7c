// Point chains in trail and rope mode, their edge cases and their release.
#include "math/CTPointChain.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "core/CMHeapMng.h"
#include "tests/common/GameRounding.h"

namespace {

// Only x, y and z count, so whatever w holds in either argument leaves the result unchanged.
float Dist(const VtgVector& a, const VtgVector& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A chain of n points below its anchor, freed when the test ends.
struct Chain {
  // The chain keeps this address and Update reads through it, so a test moves the root simply by
  // assigning anchor.
  VtgVector anchor;
  CTPointChain c;
  Chain(int32_t n, float length, VtgVector at = {0, 0, 0, 1}) : anchor(at) { c.Init(&anchor, n, length); }
  ~Chain() { c.Free(); }
  // A member-wise copy would still follow the first object's anchor and free the same arrays a
  // second time.
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;
  // Point i at p, at rest.
  void Place(int32_t i, VtgVector p) { c.positions[i] = c.previous[i] = p; }
};

TEST(PointChain, InitStacksThePointsBelowTheAnchor) {
  Chain chain(4, 5.0f, {1, 2, 3, 1});
  CTPointChain& c = chain.c;
  EXPECT_EQ(c.allocated, 1);
  EXPECT_EQ(c.gravity, 0.05f);
  EXPECT_EQ(c.damping, 0.73f);
  EXPECT_EQ(c.pinRoot, 1);
  EXPECT_EQ(c.mode, 0);
  // The three arrays lie end to end with n points each: for n = 4 the velocities start at index 4
  // and the previous positions at index 8.
  EXPECT_EQ(c.velocities, c.positions + 4);
  EXPECT_EQ(c.previous, c.positions + 8);
  for (int i = 0; i < 4; i++) {
    // Down is +y. The points start 0.001 apart, point 3 at 2.003, so every segment is slack
    // against the length of 5.
    EXPECT_FLOAT_EQ(c.positions[i].y, 2.0f + 0.001f * float(i));
    EXPECT_EQ(c.previous[i].y, c.positions[i].y);
    EXPECT_EQ(c.velocities[i].y, 0.0f);
  }
}

TEST(PointChain, OnePointOnlyFollowsOrFalls) {
  Chain chain(1, 5.0f);
  CTPointChain& c = chain.c;
  c.capsules = reinterpret_cast<CTChainCapsule*>(uintptr_t(0x10));  // never read: radius 0
  c.capsuleCount = 3;
  chain.anchor = {4, 5, 6, 1};
  c.mode = 1;
  c.Update();
  EXPECT_EQ(c.positions[0].x, 4.0f);
  c.mode = 0;
  // The pinned root is at 5 while its previous y is 0, so the velocity becomes (0.5 + 0) * 0.73 +
  // 0.05 = 0.415. Gravity joins after the damping and is not scaled by it.
  c.Update();
  EXPECT_EQ(c.positions[0].y, 5.0f);
  // The trail step left the previous position at the start: 5 of motion.
  EXPECT_FLOAT_EQ(c.velocities[0].y, 5.0f * 0.1f * 0.73f + 0.05f);
}

TEST(PointChain, CoincidentPointsStayAndStretchedSegmentsPullTheInnerPoint) {
  Chain chain(3, 2.0f);
  CTPointChain& c = chain.c;
  c.gravity = 0.0f;
  // Segment 0 now has length zero and therefore no direction; dividing by its length would give
  // NaN.
  chain.Place(1, c.positions[0]);
  chain.Place(2, {0, 10, 0, 1});
  c.capsules = reinterpret_cast<CTChainCapsule*>(uintptr_t(0x10));
  c.capsuleCount = 2;
  // Segment 1 is 10 long against 2: point 2 is set to y = 2 and point 1 gets (10 - 2) * 0.1 = 0.8
  // of velocity away from it.
  c.Update();
  EXPECT_EQ(Dist(c.positions[0], c.positions[1]), 0.0f);
  EXPECT_FLOAT_EQ(Dist(c.positions[1], c.positions[2]), 2.0f);
  // The inner point (1) took the pull: 8 x 0.1 upward, then damped.
  EXPECT_FLOAT_EQ(c.velocities[1].y, -0.8f * 0.73f);
  // The move from 10 to 2 counts as motion: (2 - 10) * 0.1 * 0.73 = -0.584.
  EXPECT_LT(c.velocities[2].y, 0.0f);  // moved up by the constraint, through the previous positions
}

TEST(PointChain, AnUnpinnedRootFallsAndTheChainFollows) {
  Chain chain(4, 1.0f);
  CTPointChain& c = chain.c;
  c.pinRoot = 0;
  for (int i = 0; i < 60; i++) c.Update();
  EXPECT_GT(c.positions[0].y, 1.0f);
  for (int i = 1; i < 4; i++) EXPECT_GT(c.positions[i].y, c.positions[0].y - 1e-3f);
  EXPECT_LE(Dist(c.positions[0], c.positions[1]), 1.0f + 1e-5f);

  // Pinning again snaps the root back to the anchor at y = 0 while the rest is still far below;
  // the 200 steps let the rope settle near its full reach of 3.
  c.pinRoot = 1;
  for (int i = 0; i < 200; i++) c.Update();
  EXPECT_EQ(c.positions[0].y, 0.0f);
  EXPECT_GT(c.positions[3].y, 2.0f);  // hangs along +y
}

// The rope step without capsules, one float at a time: what Update must give bit for bit.
void ScalarRopeStep(VtgVector* p, VtgVector* v, VtgVector* prev, int32_t n, const VtgVector& root, float length,
                    float gravity, float damping) {
  for (int32_t i = 0; i < n; i++) p[i].x += v[i].x, p[i].y += v[i].y, p[i].z += v[i].z;
  // The root is set after the velocities are applied, so its own velocity cannot shift it. The
  // whole vector is copied, w included.
  if (n > 0) p[0] = root;
  // Root to tip: each segment measures from a point that is already corrected, so one pass is
  // enough to bring every stretched segment to its length.
  for (int32_t i = 0; i + 1 < n; i++) {
    const float dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y, dz = p[i + 1].z - p[i].z;
    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written as negated comparisons so that a NaN distance is skipped too. A slack segment is
    // left alone, as a rope resists only stretching.
    if (!(dist > 0.0f) || !(dist > length)) continue;
    const float nx = dx / dist, ny = dy / dist, nz = dz / dist;
    p[i + 1].x = p[i].x + nx * length, p[i + 1].y = p[i].y + ny * length, p[i + 1].z = p[i].z + nz * length;
    const float pull = (dist - length) * 0.1f;
    v[i].x -= nx * pull, v[i].y -= ny * pull, v[i].z -= nz * pull;
  }
  for (int32_t i = 0; i < n; i++) {
    const float vx = ((p[i].x - prev[i].x) * 0.1f + v[i].x) * damping;
    const float vy = ((p[i].y - prev[i].y) * 0.1f + v[i].y) * damping;
    const float vz = ((p[i].z - prev[i].z) * 0.1f + v[i].z) * damping;
    // Must follow the three velocity lines, which still need the old position; done earlier, the
    // motion term would be zero.
    prev[i] = p[i];
    v[i].x = vx, v[i].y = vy + gravity, v[i].z = vz;
  }
}

// Comparing bytes tells -0 from +0 and lets a NaN equal itself, neither of which == on floats
// does; w is compared as well.
bool SameBits(const VtgVector& a, const VtgVector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Under the game thread's rounding, toward zero.
using PointChainRounding = testutil::GameRoundingTest;

TEST_F(PointChainRounding, ARopeStepMatchesTheScalarStepsBitForBit) {
  // w lanes are never summed: a -0 there stays -0 and a NaN stays the same
  // NaN. A velocity of -0 in x or z must not meet the gravity (it would turn +0).
  const float nan = std::bit_cast<float>(0x7FC01234u), tiny = std::bit_cast<float>(1u);
  const struct {
    const char* name;
    float positionW, velocityW, velocityX;
    float gravity, damping;
  } cases[] = {
      {"plain", 1.0f, 0.0f, 0.25f, 0.05f, 0.73f},
      {"negative zero w", -0.0f, 0.0f, -0.5f, 0.05f, 0.73f},
      {"NaN w", nan, nan, 1.0f / 3.0f, 0.02f, 0.9f},
      {"negative zero velocity", 1.0f, -0.0f, -0.0f, 0.05f, 0.73f},
      {"denormal velocity", -0.0f, 2.0f, -tiny, 0.0f, 0.5f},
  };
  for (const auto& c : cases) {
    Chain chain(5, 1.5f, {1, 2, 3, c.positionW});
    CTPointChain& pc = chain.c;
    pc.gravity = c.gravity;
    pc.damping = c.damping;
    for (int i = 0; i < 5; i++) {
      // Neighbours start sqrt(0.49 + 1.69 + 0.81), about 1.73, apart, beyond the length of 1.5, so
      // the stretch branch is exercised and not just the motion.
      pc.positions[i] = {1.0f + 0.7f * float(i), 2.0f + 1.3f * float(i), 3.0f - 0.9f * float(i), c.positionW};
      pc.previous[i] = {pc.positions[i].x, pc.positions[i].y - 0.01f, pc.positions[i].z, c.positionW};
      pc.velocities[i] = {c.velocityX, 0.1f * float(i), i % 2 ? -0.0f : c.velocityX, c.velocityW};
    }
    VtgVector p[5], v[5], prev[5];
    // Copied before the first Update, so both versions start from identical bits.
    std::memcpy(p, pc.positions, sizeof p), std::memcpy(v, pc.velocities, sizeof v);
    std::memcpy(prev, pc.previous, sizeof prev);
    // Each step feeds on the last one's result, so a difference in any lane carries on; checking
    // after every step shows where it began.
    for (int step = 0; step < 3; step++) {
      pc.Update();
      ScalarRopeStep(p, v, prev, 5, chain.anchor, 1.5f, c.gravity, c.damping);
      for (int i = 0; i < 5; i++) {
        EXPECT_TRUE(SameBits(pc.positions[i], p[i])) << c.name << " step " << step << " point " << i;
        EXPECT_TRUE(SameBits(pc.velocities[i], v[i])) << c.name << " step " << step << " point " << i;
        EXPECT_TRUE(SameBits(pc.previous[i], prev[i])) << c.name << " step " << step << " point " << i;
      }
    }
  }
}

TEST(PointChain, ATrailCollapsesInNMinusOneSteps) {
  Chain chain(5, 1.0f, {7, 0, 0, 1});
  CTPointChain& c = chain.c;
  c.mode = 1;
  for (int i = 0; i < 5; i++) c.positions[i] = {float(i) * 10, 1, 2, 1};
  // With the root already on the anchor, x runs 7, 10, 20, 30, 40 and the first step gives 7, 7,
  // 10, 20, 30: one more point arrives per step, all five after four.
  c.positions[0] = chain.anchor;
  for (int step = 1; step <= 4; step++) {
    c.Update();
    int onAnchor = 0;
    for (int i = 0; i < 5; i++) onAnchor += c.positions[i].x == 7.0f;
    EXPECT_EQ(onAnchor, step + 1) << step;
  }
}

TEST(PointChain, CapsulesPushPointsJustOutside) {
  // The length of 10 keeps the rope slack, about 7.5 at first, so only the capsule moves point 1.
  Chain chain(2, 10.0f);
  CTPointChain& c = chain.c;
  c.gravity = 0.0f;
  chain.Place(1, {0.5f, 7.5f, 0, 1});
  // The second vector is the extent from the start, so the axis runs from x = -5 to 5 at y = 8,
  // and the point is 0.5 from it.
  CTChainCapsule capsule{{-5, 8, 0, 99.0f}, {10, 0, 0, 0}};
  c.capsules = &capsule;
  c.capsuleCount = 1;
  c.radius = 2.0f;
  c.Update();
  // Update writes the chain's radius into the capsule, replacing the 99, so the capsule must be
  // writable.
  EXPECT_EQ(capsule.start.w, 2.0f);
  EXPECT_NEAR(Dist(c.positions[1], {0.5f, 8, 0, 0}), 2.001f, 1e-4f);
  EXPECT_LT(c.positions[1].y, 7.5f);
  // A point on the axis has no direction out and stays.
  chain.Place(1, {0.5f, 8, 0, 1});
  // Velocity left from the push would carry the point off the axis before the capsule is tested.
  c.velocities[1] = {0, 0, 0, 0};
  c.Update();
  EXPECT_FALSE(std::isnan(c.positions[1].x));
}

TEST(PointChain, FreeReleasesOnceAndStopsTheChain) {
  const uint32_t used = GetHeapMng()->GetUsedCount();
  VtgVector anchor{0, 0, 0, 1};
  CTPointChain c;
  c.Init(&anchor, 3, 1.0f);
  // One length per segment, so two for three points, taken from the heap whose used count is
  // checked below.
  c.lengths = static_cast<float*>(GetHeapMng()->Alloc(2 * sizeof(float), 16, 0));
  c.lengths[0] = 0.5f;
  c.lengths[1] = 0.25f;
  // Hands the array to the chain: Free then releases it along with the points.
  c.ownsLengths = 1;
  c.positions[2] = {0, 5, 0, 1};
  c.Update();
  // Segment 1 obeys lengths[1], not the common length of 1 given to Init.
  EXPECT_NEAR(Dist(c.positions[1], c.positions[2]), 0.25f, 1e-5f);
  c.Free();
  EXPECT_EQ(c.allocated, 0);
  EXPECT_EQ(c.positions, nullptr);
  EXPECT_EQ(c.lengths, nullptr);
  EXPECT_EQ(GetHeapMng()->GetUsedCount(), used);
  // With the arrays gone, Update must return without touching a point, and a second Free must
  // leave the heap count alone.
  c.Update();
  c.Free();
  EXPECT_EQ(GetHeapMng()->GetUsedCount(), used);
}

}  // namespace
