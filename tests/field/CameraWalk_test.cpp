// A stand-in player walks 200 units across the synthetic room under the map
// load's three key points; the field's camera ray is the room's. Once the
// spring settles the followed point sits at the middle of the view, and two
// runs give the same camera bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "field/CMCameraMngImp.h"
#include "tests/field/SyntheticRoom.h"

namespace {

class RoomRay final : public CTCameraRay {
 public:
  int32_t TestCameraRay(const VtgVector& start, const VtgVector& vector, VtgVector* hit) override {
    return FieldTestCameraRay(start, vector, hit);
  }
};

struct Frame {
  VtgVector eye, lookAt;
  int32_t rail;
};

// Pixels from the middle of a 480 x 272 view with a 45-degree vertical field.
float OffCentre(const VtgMatrix& view, const VtgVector& p) {
  VtgVector v;
  VtgMath__MtxApplyVec4(&v, &view, &p);
  const float f = 1.0f / std::tan(22.5f * 0.017453292f);
  const float depth = std::fabs(v.z);
  return std::hypot(f * v.x / depth * 136.0f, f * v.y / depth * 136.0f);
}

std::vector<Frame> Walk(float* settledOffset) {
  room::Room shape = room::MakeRoom();
  room::RoomFile file(shape.desc);
  room::Registry registry;
  registry.AddModel(file.file());
  RoomRay ray;
  SetCameraRay(&ray);
  CMCameraMngImp* mng = CreateCameraMng();
  mng->AddKeyPoint(0, 0, 0, {-100, -105, -250, 1}, {100, -108, -200, 1});
  mng->AddKeyPoint(0, 0, 0, {500, -15, -200, 1}, {5000, -15, -200, 1});
  mng->AddKeyPoint(0, 0, 0, {2500, -8, -750, 1}, {4500, -8, -750, 1});
  mng->keyPointCamera.RequestSnap();
  std::vector<Frame> frames;
  VtgVector player{-100.0f, 0.0f, -20.0f, 1.0f};
  for (int step = 0; step < 200 + 300; ++step) {
    if (step < 200) player.x += 1.0f;
    mng->Update(player);
    const CTKeyPointCamera& k = mng->keyPointCamera;
    frames.push_back({k.eye, k.lookAt, k.currentIndex});
  }
  *settledOffset = OffCentre(*mng->GetViewMatrix(), mng->keyPointCamera.followed);
  DestroyCameraMng();
  SetCameraRay(nullptr);
  return frames;
}

TEST(CameraWalk, TheFollowedPointSettlesAtTheMiddleOfTheViewAndRunsRepeat) {
  float offset = 0.0f, again = 0.0f;
  const std::vector<Frame> a = Walk(&offset), b = Walk(&again);
  EXPECT_LT(offset, 40.0f);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const bool same = std::memcmp(&a[i].eye, &b[i].eye, sizeof(VtgVector)) == 0 &&
                      std::memcmp(&a[i].lookAt, &b[i].lookAt, sizeof(VtgVector)) == 0 && a[i].rail == b[i].rail;
    ASSERT_TRUE(same) << "step " << i;
  }
  const Frame& last = a.back();
  EXPECT_EQ(last.rail, 0);
  for (const float c : {last.eye.x, last.eye.y, last.eye.z, last.lookAt.x, last.lookAt.y, last.lookAt.z})
    EXPECT_TRUE(std::isfinite(c));
  // The look-at point rests near 16 above the player (y is down), the eye at reach from it.
  EXPECT_NEAR(last.lookAt.x, 100.0f, 2.5f);
  EXPECT_NEAR(last.lookAt.y, -16.0f, 2.5f);
  EXPECT_NEAR(std::hypot(last.eye.x - last.lookAt.x, last.eye.y - last.lookAt.y, last.eye.z - last.lookAt.z), 100.0f,
              1e-2f);
}

// The ray asks the map's kind without attribute bits, which reaches no
// triangle: the room's walls never block the camera.
TEST(CameraWalk, TheCameraRayPassesThroughTheRoomsWalls) {
  room::Room shape = room::MakeRoom();
  room::RoomFile file(shape.desc);
  room::Registry registry;
  registry.AddModel(file.file());
  VtgVector hit{};
  EXPECT_EQ(FieldTestCameraRay({0, -10, -20, 1}, {100, 0, 0, 0}, &hit), 0);
  CTHitResult r{};
  const VtgVector start{0, -10, -20, 1}, vector{100, 0, 0, 0};
  EXPECT_NE(CTHitObj::QuerySegment(CTHitObj::FieldRecord(), room::kMapMask, &start, &vector, &r), 0);
}

}  // namespace
