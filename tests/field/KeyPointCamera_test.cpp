// The key-point camera: which rail is usable from where the look-at point
// lies, the turn toward the chosen rail, the fight blend and its reach, the
// spring, and an eye that only moves while the ray is clear.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "field/CTKeyPointCamera.h"

namespace {

class StandInRay final : public CTCameraRay {
 public:
  int32_t TestCameraRay(const VtgVector& start, const VtgVector& vector, VtgVector*) override {
    ++calls;
    lastStart = start;
    lastVector = vector;
    return hit;
  }
  int32_t hit = 0;
  int calls = 0;
  VtgVector lastStart{}, lastVector{};
};

class KeyPointCamera : public testing::Test {
 protected:
  void SetUp() override { SetCameraRay(&ray); }
  void TearDown() override { SetCameraRay(nullptr); }
  // The look-at and followed point at p, then one evaluation.
  void EvaluateAt(float x, float y, float z) {
    cam.lookAt = cam.followed = {x, y, z, 1.0f};
    cam.Evaluate();
  }
  CTKeyPointCamera cam;
  StandInRay ray;
};

float Distance(const VtgVector& a, const VtgVector& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Without points the eye goes out to its reach of 100 along its bearing; one
// that must turn right round (toward +z) turns about the up axis.
struct ReachCase {
  const char* what;
  VtgVector from, to;
};

class KeyPointCameraReach : public KeyPointCamera, public testing::WithParamInterface<ReachCase> {};

TEST_P(KeyPointCameraReach, WithoutPointsTheCameraKeepsItsBearingAtReach) {
  const ReachCase& c = GetParam();
  cam.eye = c.from;
  EvaluateAt(0.0f, 0.0f, 0.0f);
  EXPECT_NEAR(cam.eye.x, c.to.x, 1e-3f);
  EXPECT_NEAR(cam.eye.y, c.to.y, 1e-3f);
  EXPECT_NEAR(cam.eye.z, c.to.z, 1e-3f);
  EXPECT_EQ(cam.currentIndex, -1);
  EXPECT_EQ(cam.transition, 1.0f);
  // The ray runs from the target (the old eye) to the new one.
  EXPECT_EQ(ray.lastStart.x, c.from.x);
  EXPECT_NEAR(ray.lastVector.x, c.to.x - c.from.x, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Bearings, KeyPointCameraReach,
    testing::Values(ReachCase{"OutOfXAndZ", {30.0f, 0.0f, 40.0f, 1.0f}, {60.0f, 0.0f, 80.0f, 1.0f}},
                    ReachCase{"ALookBackAlongPlusZIsAHalfTurn", {0.0f, 0.0f, 10.0f, 1.0f}, {0.0f, 0.0f, 100.0f, 1.0f}}),
    [](const testing::TestParamInfo<ReachCase>& info) { return std::string(info.param.what); });

// A rail along +x from x -50 to 50 at z 0: usable from z > 0 only.
TEST_F(KeyPointCamera, EndModesSidesAndRiseDecideWhetherASegmentRailIsUsable) {
  const struct {
    int endMode;
    float x, y, z;
    float maxRise;
    bool usable;
  } cases[] = {
      {0, 0, 0, 20, 1.0f, true},   {0, -80, 0, 20, 1.0f, true},  {0, 80, 0, 20, 1.0f, true},
      {1, 0, 0, 20, 1.0f, true},   {1, -51, 0, 20, 1.0f, false}, {1, 51, 0, 20, 1.0f, false},
      {1, 50, 0, 20, 1.0f, true},  {2, 0, 0, 20, 1.0f, false},   {2, -51, 0, 20, 1.0f, true},
      {2, 51, 0, 20, 1.0f, true},  {0, 0, 0, -20, 1.0f, false},  {0, 0, 20, 20, 0.5f, false},
      {0, 0, -20, 20, 0.5f, true},
  };
  for (const auto& c : cases) {
    CTKeyPointCamera k;
    k.AddPoint(0, c.endMode, 0, {-50, 0, 0, 1}, {50, 0, 0, 1});
    k.maxRise = c.maxRise;
    k.lookAt = k.followed = {c.x, c.y, c.z, 1.0f};
    k.Evaluate();
    EXPECT_EQ(k.currentIndex, c.usable ? 0 : -1) << c.endMode << " at " << c.x << "," << c.y << "," << c.z;
  }
}

// A rail 50 above the look-at point (y is down) at half the reach: the anchor comes half-way down.
TEST_F(KeyPointCamera, HeightModeBringsTheAnchorTowardTheLookAtHeightWhenNear) {
  for (const int heightMode : {0, 1}) {
    CTKeyPointCamera k;
    k.AddPoint(0, 0, heightMode, {-50, -50, 0, 1}, {50, -50, 0, 1});
    k.lookAt = k.followed = {0.0f, 0.0f, 0.0f, 1.0f};
    k.Evaluate();
    EXPECT_FLOAT_EQ(k.points[0].distance, 50.0f);
    EXPECT_FLOAT_EQ(k.points[0].anchor.y, heightMode ? -25.0f : -50.0f) << heightMode;
  }
}

TEST_F(KeyPointCamera, ASphereRailIsUnusableFromItsFarEndOnWhateverItsRadius) {
  for (const float radius : {0.0f, 5.0f, 1000.0f}) {
    for (const float x : {0.0f, 49.0f, 50.0f, 80.0f}) {
      CTKeyPointCamera k;
      k.AddPoint(1, 0, 0, {0, 0, 0, 1}, {50, 0, 0, 1});
      k.SetPointRadius(0, radius);
      k.lookAt = k.followed = {x, 0.0f, 10.0f, 1.0f};
      k.Evaluate();
      EXPECT_EQ(k.currentIndex, x < 50.0f ? 0 : -1) << radius << " " << x;
    }
  }
}

// The anchor is pulled toward the player by the radius and pushed along the
// rail so that it lies at reach from where the pull leaves it.
TEST_F(KeyPointCamera, ASphereRailsAnchorIsPulledTowardThePlayerThenPushedAlongTheRail) {
  cam.AddPoint(1, 0, 0, {0, 0, 0, 1}, {500, 0, 0, 1});
  cam.SetPointRadius(0, 4.0f);
  cam.lookAt = {10.0f, 0.0f, 10.0f, 1.0f};
  cam.followed = {10.0f, 0.0f, 10.0f, 1.0f};
  cam.Evaluate();
  // closest (10, 0, 0), m 10, pull 4, over 6; along +x by sqrt(100^2 - 6^2).
  const CTKeyPoint& p = cam.points[0];
  EXPECT_NEAR(p.anchor.x, 10.0f + std::sqrt(10000.0f - 36.0f), 1e-3f);
  EXPECT_NEAR(p.anchor.z, 4.0f, 1e-4f);
  EXPECT_EQ(cam.currentIndex, 0);
}

TEST_F(KeyPointCamera, OfTwoRailsAtTheSameDistanceTheLaterWins) {
  cam.AddPoint(0, 0, 0, {-50, 0, 0, 1}, {50, 0, 0, 1});
  cam.AddPoint(0, 0, 0, {50, 0, 40, 1}, {-50, 0, 40, 1});  // the other way round: usable from z < 40
  EvaluateAt(0.0f, 0.0f, 20.0f);
  EXPECT_EQ(cam.currentIndex, 1);
  EvaluateAt(0.0f, 0.0f, 19.0f);
  EXPECT_EQ(cam.currentIndex, 0);
}

// Rails 2 and 5 are usable only between their ends; the others never (wrong side).
TEST_F(KeyPointCamera, AChangeOfRailRestartsTheTransitionAndTheTurnWeightsGrowBySpeedSquared) {
  for (int i = 0; i < 6; ++i) {
    if (i == 2)
      cam.AddPoint(0, 1, 0, {-100, 0, 0, 1}, {0, 0, 0, 1});
    else if (i == 5)
      cam.AddPoint(0, 1, 0, {100, 0, 0, 1}, {200, 0, 0, 1});
    else
      cam.AddPoint(0, 0, 0, {50, 0, 0, 1}, {-50, 0, 0, 1});
  }
  EvaluateAt(-50.0f, 0.0f, 10.0f);
  EXPECT_EQ(cam.currentIndex, 2);
  const float weights[] = {0.0025f, 0.005f, 0.0075f, 0.01f};
  for (int step = 0; step < 4; ++step) {
    EvaluateAt(150.0f, 0.0f, 10.0f);
    EXPECT_EQ(cam.currentIndex, 5);
    EXPECT_EQ(cam.previousIndex, step == 0 ? 2 : 5);
    EXPECT_NEAR(cam.points[5].speed * cam.transition, weights[step], 1e-6f) << step;
  }
  for (int step = 0; step < 30; ++step) EvaluateAt(150.0f, 0.0f, 10.0f);
  EXPECT_EQ(cam.transition, 1.0f);
}

// Without rails the eye sits at reach along the kept bearing.
TEST_F(KeyPointCamera, TheFightBlendEasesTheReachFromDistanceBToDistanceA) {
  const struct { float blend, reach; } cases[] = {{0.0f, 100.0f}, {0.5f, 80.0f}, {1.0f, 60.0f}};
  for (const auto& c : cases) {
    CTKeyPointCamera k;
    k.SetValueA(60.0f);
    k.SetValueB(100.0f);
    k.fightBlend = c.blend;
    k.eye = {0.0f, 0.0f, -5.0f, 1.0f};
    k.Evaluate();
    EXPECT_NEAR(Distance(k.eye, k.lookAt), c.reach, 1e-3f) << c.blend;
  }
}

TEST_F(KeyPointCamera, ABlockedRayKeepsTheEyeWhileTheOrientationTurns) {
  cam.AddPoint(0, 0, 0, {-50, 0, 0, 1}, {50, 0, 0, 1});
  cam.eye = {0.0f, 0.0f, 50.0f, 1.0f};
  ray.hit = 1;
  const VtgQuat before = cam.orientation;
  EvaluateAt(80.0f, 0.0f, 20.0f);
  EXPECT_EQ(ray.calls, 1);
  EXPECT_TRUE(cam.blocked);
  EXPECT_EQ(cam.eye.z, 50.0f);
  EXPECT_NE(VtgQuat__Dot(&before, &cam.orientation), 1.0f);
  ray.hit = 0;
  EvaluateAt(80.0f, 0.0f, 20.0f);
  EXPECT_FALSE(cam.blocked);
  EXPECT_NE(cam.eye.z, 50.0f);
}

TEST_F(KeyPointCamera, WithoutAFieldTheEyeStays) {
  SetCameraRay(nullptr);
  cam.eye = {30.0f, 0.0f, 40.0f, 1.0f};
  EvaluateAt(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(cam.eye.x, 30.0f);
  EXPECT_EQ(cam.eye.z, 40.0f);
}

TEST_F(KeyPointCamera, AFrozenCameraNeitherMovesNorClearsItsSnapRequest) {
  cam.Freeze();
  cam.RequestSnap();
  cam.Update({10.0f, 20.0f, 30.0f, 1.0f});
  EXPECT_EQ(cam.snapRequest, 1);
  EXPECT_EQ(cam.lookAt.x, 0.0f);
  EXPECT_EQ(cam.eye.x, 0.0f);
  EXPECT_EQ(ray.calls, 0);
}

TEST_F(KeyPointCamera, TheFightBlendStepsPastItsEndsInSinglePrecision) {
  for (int i = 0; i < 41; ++i) {
    cam.SetFightMode(1);
    cam.Update({0.0f, 0.0f, 0.0f, 1.0f});
  }
  EXPECT_NEAR(cam.fightBlend, 1.025f, 1e-5f);
  EXPECT_GT(cam.fightBlend, 1.0f);
  const float top = cam.fightBlend;
  cam.Update({0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(cam.fightBlend, top);
  for (int i = 0; i < 42; ++i) {
    cam.SetFightMode(0);
    cam.Update({0.0f, 0.0f, 0.0f, 1.0f});
  }
  EXPECT_NEAR(cam.fightBlend, -0.025f, 1e-5f);
  EXPECT_LT(cam.fightBlend, 0.0f);
}

// Followed 16 above normally and 13 at full blend; a snap jumps, and on the
// aim point the spring rests.
TEST_F(KeyPointCamera, TheLookAtPointSpringsAfterThePointAboveThePlayer) {
  cam.RequestSnap();
  cam.Update({10.0f, 20.0f, 30.0f, 1.0f});
  EXPECT_EQ(cam.lookAt.y, 4.0f);
  EXPECT_EQ(cam.previousFollowed.y, 4.0f);
  EXPECT_EQ(cam.snapRequest, 0);
  for (int i = 0; i < 50; ++i) cam.Update({10.0f, 20.0f, 30.0f, 1.0f});
  EXPECT_EQ(cam.lookAt.x, 10.0f);
  EXPECT_EQ(cam.lookAt.y, 4.0f);
  EXPECT_EQ(cam.lookAt.z, 30.0f);
  // The player walks on: the point trails, then settles again near the player.
  for (int i = 1; i <= 40; ++i) cam.Update({10.0f + float(i), 20.0f, 30.0f, 1.0f});
  EXPECT_LT(cam.lookAt.x, 50.0f + 30.0f);
  EXPECT_GT(cam.lookAt.x, 10.0f);
  for (int i = 0; i < 400; ++i) cam.Update({50.0f, 20.0f, 30.0f, 1.0f});
  EXPECT_NEAR(cam.lookAt.x, 50.0f, 2.5f);
  EXPECT_NEAR(cam.lookAt.y, 4.0f, 2.5f);
  EXPECT_TRUE(std::isfinite(cam.eye.x) && std::isfinite(cam.eye.y) && std::isfinite(cam.eye.z));
}

TEST_F(KeyPointCamera, TheArrayGrowsBySixteenAndKeepsItsRecordsInOrder) {
  EXPECT_EQ(cam.capacity, 8);
  for (int i = 0; i < 30; ++i) cam.AddPoint(i & 1, 2, 0x1FF, {float(i), 0, 0, 1}, {float(i), 0, 3, 1});
  EXPECT_EQ(cam.count, 30);
  EXPECT_EQ(cam.capacity, 40);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(cam.points[i].from.x, float(i)) << i;
    EXPECT_EQ(cam.points[i].length, 3.0f);
    EXPECT_EQ(cam.points[i].speed, 0.05f);
    EXPECT_EQ(cam.points[i].heightMode, 0xFF);
    EXPECT_EQ(cam.points[i].sphereMode, i & 1);
  }
}

// All rails on the wrong side: the snap aims at the nearest one's anchor.
TEST_F(KeyPointCamera, ASnapWithoutAUsableRailTurnsToTheNearestRail) {
  cam.AddPoint(0, 0, 0, {-50, 0, 30, 1}, {50, 0, 30, 1});
  cam.AddPoint(0, 0, 0, {50, 0, 15, 1}, {-50, 0, 15, 1});  // the nearest
  cam.AddPoint(0, 0, 0, {-50, 0, 60, 1}, {50, 0, 60, 1});
  for (int i = 0; i < 5; ++i) cam.AddPoint(0, 0, 0, {-50, 0, 200.0f + float(i), 1}, {50, 0, 200.0f + float(i), 1});
  cam.snapRequest = 1;
  EvaluateAt(0.0f, 0.0f, 20.0f);
  EXPECT_EQ(cam.currentIndex, -1);
  EXPECT_NEAR(cam.eye.x, 0.0f, 1e-3f);
  EXPECT_NEAR(cam.eye.z, 20.0f - 100.0f, 1e-3f);
  CTKeyPoint* list[8];
  for (int i = 0; i < 8; ++i) list[i] = &cam.points[7 - i];
  CTKeyPointCamera::SortPoints(list, 8);
  for (int i = 1; i < 8; ++i) EXPECT_LE(list[i - 1]->distance, list[i]->distance);
  EXPECT_EQ(list[0], &cam.points[1]);
}

}  // namespace
