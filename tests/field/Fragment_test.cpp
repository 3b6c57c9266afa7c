// Fragments and their boxes: one ground query over empty space and the fade
// after the timers, resting on a flat floor and sleeping, the drag and its
// smoke puffs, one splash through water, walls that turn the box back.
#include "field/CTFragment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "WorldFixture.h"

namespace {

using field::CTFragment;
using field::FragmentBox;
using FragmentTest = world::WorldTest;

// Builds a fragment already in the list and drops it. y grows downward here: the floor lies at 0
// and starting points above it are negative. The box's registry is set before DropPlaced, so the
// placement already works with it. Without the registry, floorY is what the box can land on.
CTFragment* Make(ObjList& list, float x, float y, float z, bool registry, float floorY = 0.0f) {
  auto* f = new CTFragment(nullptr, nullptr, nullptr, 1.0f);
  list.Append(f);
  f->position = {x, y, z, 1.0f};
  const field::FragmentPlacement p{{0, 0, 0, 1}, {1.0f, 1.0f, 1.0f, 0}, {0, 0, 0, 0}};
  if (registry) f->box.registry = CTHitObj::Registry();
  f->DropPlaced(p, floorY);
  return f;
}

TEST_F(FragmentTest, OverEmptySpaceOneGroundQueryThenTheTimers) {
  CTFragment* f = Make(list, 100.0f, -10.0f, -10.0f, true);
  // The counter is shared by all boxes, so it is reset after the fragment has been placed.
  FragmentBox::GroundQueries() = 0;
  int32_t steps = 0;
  while (!list.Empty() && steps < 400) Step(), ++steps;
  EXPECT_EQ(FragmentBox::GroundQueries(), 1u);
  // The sum is 160 steps, of which the last 30 are the fade that the resting test counts by
  // itself.
  EXPECT_EQ(steps, 3 + 127 + 30);
  (void)f;
}

TEST_F(FragmentTest, RestingOnAFlatFloorSleepsAfterSixQuietSteps) {
  CTFragment* f = Make(list, -10.0f, -1.0f, -10.0f, false);
  f->launchVelocity = {};
  // With no starting speed the box is at rest from the outset. Its centre is at -1 and its half
  // height is 1, so the lower corners already touch the floor at 0.
  for (VtgVector& v : f->box.cornerVelocity) v = {};
  f->startDelay = 0;
  f->spare = 1.0f;  // no drag
  int32_t steps = 0, quiet = 0;
  while (f->box.active && steps < 100) {
    Step(), ++steps;
    // The step that puts the box to sleep counts as quiet whatever its motion. The others count
    // when the centre moved less than 0.01.
    quiet += f->box.active == 0 ||
             std::sqrt(f->box.centreMotion.x * f->box.centreMotion.x + f->box.centreMotion.y * f->box.centreMotion.y +
                       f->box.centreMotion.z * f->box.centreMotion.z) < 0.01f;
    for (int k = 0; k < 8; ++k)
      if (f->box.grounded[k]) {
        EXPECT_EQ(f->box.cornerVelocity[k].x, 0.0f);
        EXPECT_EQ(f->box.cornerVelocity[k].y, 0.0f);
        EXPECT_EQ(f->box.cornerVelocity[k].z, 0.0f);
      }
  }
  EXPECT_EQ(quiet, 6);
  EXPECT_LE(steps, 8);
  EXPECT_EQ(f->restSteps, 6);
  EXPECT_NEAR(f->box.centre.y, -1.0f, 0.06f);
  EXPECT_EQ(f->box.touched, 1);
  int32_t fading = 0;
  while (!list.Empty() && fading < 100) Step(), ++fading;
  EXPECT_EQ(fading, 30);
}

// The floor at 1000 is out of reach within 20 steps, so no landing disturbs the drag. spare holds
// the drag factor: it starts at 0.86, rises fifteen times and stands just above 1 at the sixteenth
// step.
TEST_F(FragmentTest, DragForSixteenStepsWithSmokeAtEightAndSixteen) {
  CTFragment* f = Make(list, 100.0f, -10.0f, -10.0f, false, 1000.0f);
  f->startDelay = 0;
  std::vector<float> drag;
  std::vector<int32_t> smoke;
  for (int s = 1; s <= 20; ++s) {
    const size_t before = particles.All().size();
    Step();
    drag.push_back(f->spare);
    if (particles.All().size() != before) smoke.push_back(s);
  }
  EXPECT_FLOAT_EQ(drag[0], 0.86f);
  int32_t growing = 0;
  for (size_t i = 1; i < drag.size(); ++i) growing += drag[i] > drag[i - 1];
  EXPECT_EQ(growing, 15);
  EXPECT_GT(drag[15], 1.0f);
  EXPECT_LT(drag[15], 1.011f);
  EXPECT_EQ(smoke, (std::vector<int32_t>{8, 16}));
  EXPECT_EQ(particles.Kinds(), "1,1 1,1");
}

TEST_F(FragmentTest, OneSplashThroughWater) {
  // The water patch at x -20..0, z 0..30 is no ground for the box: it sinks.
  CTFragment* f = Make(list, -10.0f, -3.0f, 15.0f, true);
  f->startDelay = 0;
  for (int s = 0; s < 40; ++s) Step();
  // Ending below the floor height of 0 shows that the water did not hold the box. Many steps pass
  // in the meantime, yet the splash is made once.
  EXPECT_GT(f->box.centre.y, 5.0f);
  EXPECT_EQ(f->splashed, 1);
  const std::vector<CTParticle*> splash = particles.OfKind(39);
  ASSERT_EQ(splash.size(), 1u) << particles.Kinds();
  EXPECT_EQ(splash[0]->m_nTexSet, 36);
  EXPECT_EQ(splash[0]->m_vScale.x, 0.4f);
}

TEST_F(FragmentTest, AWallTurnsTheBoxBack) {
  // Thrown at the wall x = 20 along +x over the floor.
  CTFragment* f = Make(list, 15.0f, -3.0f, -10.0f, true);
  f->startDelay = 0;
  for (VtgVector& v : f->box.cornerVelocity) v = {0.8f, 0.0f, 0.0f, 0.0f};
  float farthest = 0.0f;
  float last = 0.0f;
  uint8_t touched = 0;
  for (int s = 0; s < 30 && !list.Empty(); ++s) {
    Step();
    // The fragment may have left the list during the step, so the loop stops before reading it.
    // The last values are kept in locals for the checks.
    if (list.Empty()) break;
    last = f->box.centre.x;
    touched = f->box.touched;
    farthest = std::fmax(farthest, last);
  }
  EXPECT_LT(farthest, 20.0f);
  // The last x being smaller than the farthest one shows that the box came back and did not merely
  // stop.
  EXPECT_LT(last, farthest);
  EXPECT_EQ(touched, 1);
}

TEST_F(FragmentTest, CoincidentCornersAreSkippedNotDividedBy) {
  CTFragment* f = Make(list, -10.0f, -5.0f, -10.0f, false);
  // All eight corners share one point, so each distance between corners is 0. Dividing by it would
  // give values that are not finite.
  for (VtgVector& c : f->box.corners) c = {-10.0f, -5.0f, -10.0f, 0.0f};
  f->startDelay = 0;
  Step();
  for (const VtgVector& c : f->box.corners) EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
}

}  // namespace

namespace {

TEST_F(FragmentTest, AnEnemysPieceTakesItsBoxFromTheSizeTable) {
  auto* f = new CTFragment(nullptr, nullptr, nullptr, 0.1f);
  list.Append(f);
  f->position = {-10.0f, -10.0f, -10.0f, 1.0f};
  // stepCount picks the row of the size table before Launch. The row is scaled by 0.1, so 32 gives
  // a half size of 3.2 and 40 gives 4.0.
  f->stepCount = 3;  // (32, 2, 40)
  f->launchVelocity = {1.0f, 0.0f, 0.0f, 0.0f};
  f->Launch(0.1f, 0.0f);
  EXPECT_FLOAT_EQ(f->box.halfSize.x, 3.2f);
  EXPECT_FLOAT_EQ(f->box.halfSize.z, 4.0f);
  EXPECT_EQ(f->box.floorY, 0.0f);
  // The launch speed of 1 is scaled by 0.27 and then by 20, giving 5.4.
  EXPECT_FLOAT_EQ(f->launchVelocity.x, 0.27f * 20.0f);
  EXPECT_EQ(f->alpha, 1.0f);
  EXPECT_EQ(f->box.active, 2);  // set up, then one step
  int32_t steps = 0;
  while (!list.Empty() && steps < 400) Step(), ++steps;
  EXPECT_TRUE(list.Empty());
}

}  // namespace
