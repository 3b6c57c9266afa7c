// The camera manager's modes, its view matrix and listener, the tilt switch,
// the follow camera and the direction of a camera whose eye sits on its
// look-at point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/Trace.h"
#include "field/CMCameraMngImp.h"

namespace {

// Runs a camera manager through its setters and Update, then reads the member cameras to see what
// changed. The fixture creates a manager for each test and connects two outside services: a ray
// that reports no obstacle, and a sink that stores the listener position in these two globals. The
// trace test stands outside the fixture, so it creates and destroys its own manager.
VtgVector g_heard{};
int g_heardCount = 0;
// Counting the calls lets a test tell a missing call from one that passed old values; SetUp resets
// the count but not g_heard.
void Hear(const VtgVector& at) {
  g_heard = at;
  ++g_heardCount;
}

class ClearRay final : public CTCameraRay {
 public:
  int32_t TestCameraRay(const VtgVector&, const VtgVector&, VtgVector*) override { return 0; }
};

class CameraMng : public testing::Test {
 protected:
  void SetUp() override {
    mng = CreateCameraMng();
    SetCameraRay(&ray);
    BindListenerSink(Hear);
    g_heardCount = 0;
  }
  // The ray is a member of the fixture, so its pointer must be withdrawn before the fixture goes.
  void TearDown() override {
    BindListenerSink(nullptr);
    SetCameraRay(nullptr);
    DestroyCameraMng();
  }
  CMCameraMngImp* mng = nullptr;
  ClearRay ray;
};

// Exact comparison, with no tolerance: it suits matrices built by the same routine from equal
// inputs. A NaN in either matrix makes it false.
bool SameMatrix(const VtgMatrix& a, const VtgMatrix& b) {
  for (int c = 0; c < 4; ++c)
    if (a.col[c].x != b.col[c].x || a.col[c].y != b.col[c].y || a.col[c].z != b.col[c].z || a.col[c].w != b.col[c].w)
      return false;
  return true;
}

// Modes 3 and 4 share fixed camera 0; modes 5 to 7 take the camera at mode - 4.
TEST_F(CameraMng, EachModeHasItsCameraAndUnknownModesTheKeyPointCamera) {
  EXPECT_EQ(CMCameraMng::Get(), mng);
  EXPECT_EQ(mng->mode, 1);
  const struct {
    int32_t mode;
    CTCamera* camera;
  } cases[] = {{1, &mng->keyPointCamera},  {2, &mng->keyPointCamera},  {0, &mng->keyPointCamera},
               {9, &mng->keyPointCamera},  {-3, &mng->keyPointCamera}, {3, &mng->fixedCameras[0]},
               {4, &mng->fixedCameras[0]}, {5, &mng->fixedCameras[1]}, {6, &mng->fixedCameras[2]},
               {7, &mng->fixedCameras[3]}, {8, &mng->followCamera}};
  for (const auto& c : cases) {
    mng->SetMode(c.mode);
    EXPECT_EQ(mng->GetCamera(), c.camera) << c.mode;
    EXPECT_EQ(mng->GetActiveCamera(), c.camera) << c.mode;
    mng->SetUseKeyCamera(1);
    EXPECT_EQ(mng->GetActiveCamera(), &mng->keyPointCamera) << c.mode;
    // The manager is reused for the next case, where a switch left on would hide the mode's own
    // camera.
    mng->SetUseKeyCamera(0);
  }
}

TEST_F(CameraMng, UnderTheKeyCameraSwitchTheViewIsTheModesButListenerAndEyeAreTheKeyCameras) {
  CTCameraImp& fixed = mng->fixedCameras[1];
  fixed.SetEye({0.0f, 0.0f, 0.0f, 1.0f});
  fixed.SetLookAt({10.0f, 0.0f, 0.0f, 1.0f});
  mng->SetMode(5);
  mng->SetUseKeyCamera(1);
  mng->keyPointCamera.RequestSnap();
  mng->Update({3.0f, 20.0f, 4.0f, 1.0f});

  VtgMatrix expected;
  // The direction is the unit vector from eye to look-at point: (10, 0, 0) becomes (1, 0, 0).
  const VtgVector eye{0.0f, 0.0f, 0.0f, 1.0f}, dir{1.0f, 0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f, 0.0f};
  VtgMath__MtxLookDir(&expected, &eye, &dir, &up);
  EXPECT_TRUE(SameMatrix(*mng->GetViewMatrix(), expected));

  // The key-point camera snapped to 16 above the position.
  const VtgVector* at = mng->GetActiveCamera()->GetLookAt();
  EXPECT_EQ(at->x, 3.0f);
  // y points down, so 16 above a position at y 20 is 20 - 16 = 4.
  EXPECT_EQ(at->y, 4.0f);
  EXPECT_EQ(at->z, 4.0f);
  mng->UpdateSoundListener();
  ASSERT_EQ(g_heardCount, 1);
  EXPECT_EQ(g_heard.x, 3.0f);
  EXPECT_EQ(g_heard.y, 4.0f);
  EXPECT_EQ(g_heard.z, 4.0f);
  // The listener gets w 0, although the position passed to Update had w 1.
  EXPECT_EQ(g_heard.w, 0.0f);
  EXPECT_NE(mng->GetActiveCamera()->GetEye(), fixed.GetEye());
}

// The tilt needs the switch SetCurrentD throws; the stored 10 degrees alone
// tilt nothing. A view along -z at full fight blend shows it as the eye's rise.
TEST_F(CameraMng, OnlySetCurrentDTiltsTheKeyPointCamera) {
  for (const bool set : {false, true}) {
    // The switch lives in the manager, so each pass needs a new one. The last one stays in mng for
    // the check after the loop and for TearDown.
    DestroyCameraMng();
    mng = CreateCameraMng();
    CTKeyPointCamera& kp = mng->keyPointCamera;
    if (set) mng->SetCurrentD(0.3f);
    kp.fightBlend = 1.0f;
    kp.lookAt = {0.0f, 0.0f, 0.0f, 1.0f};
    kp.eye = {0.0f, 0.0f, -10.0f, 1.0f};
    kp.Evaluate();
    // The look-at point is the origin and the eye ends 100 away, so -y / 100 is the sine of the
    // rise: a tilt of 0.3 puts the eye at y of about -29.55.
    const float rise = std::asin(-kp.eye.y / 100.0f);  // y is down
    EXPECT_NEAR(rise, set ? 0.3f : 0.0f, 1e-4f) << set;
    EXPECT_NEAR(std::hypot(kp.eye.x, kp.eye.y, kp.eye.z), 100.0f, 1e-3f);
  }
  EXPECT_EQ(mng->keyPointCamera.pitchAngle, 0.3f);
}

TEST_F(CameraMng, TheFollowCameraLooksTenAboveThePosition) {
  mng->followCamera.Update({5.0f, 20.0f, 5.0f, 1.0f});
  const VtgVector* at = mng->followCamera.GetLookAt();
  EXPECT_EQ(at->x, 5.0f);
  EXPECT_EQ(at->y, 10.0f);
  EXPECT_EQ(at->z, 5.0f);
}

// With eye and look-at point equal, their difference has length zero and gives no direction;
// normalising it would spread NaN into the view matrix.
TEST_F(CameraMng, AnEyeOnTheLookAtPointKeepsThePreviousDirectionAndAFiniteView) {
  CTCameraImp& fixed = mng->fixedCameras[0];
  fixed.SetLookAt({0.0f, 0.0f, 10.0f, 1.0f});
  EXPECT_EQ(fixed.GetDirection()->z, 1.0f);
  fixed.SetEye({0.0f, 0.0f, 10.0f, 1.0f});
  const VtgVector* d = fixed.GetDirection();
  EXPECT_EQ(d->x, 0.0f);
  EXPECT_EQ(d->y, 0.0f);
  EXPECT_EQ(d->z, 1.0f);
  // Mode 3 selects fixed camera 0, the one just put in this pose.
  mng->SetMode(3);
  mng->Update({0.0f, 0.0f, 0.0f, 1.0f});
  for (int c = 0; c < 4; ++c) {
    EXPECT_TRUE(std::isfinite(mng->GetViewMatrix()->col[c].x) && std::isfinite(mng->GetViewMatrix()->col[c].y) &&
                std::isfinite(mng->GetViewMatrix()->col[c].z))
        << c;
  }
}

// Script text picks these indices.
TEST_F(CameraMng, OutOfRangeIndicesChangeNothingAndGiveFixedCameraZero) {
  for (const int32_t k : {-1, 4, 1000}) EXPECT_EQ(mng->GetFixedCamera(k), &mng->fixedCameras[0]) << k;
  EXPECT_EQ(mng->GetFixedCamera(3), &mng->fixedCameras[3]);
  // With a single point only index 0 is valid, and 1 is the first index past the end.
  mng->AddKeyPoint(0, 0, 0, {0, 0, 0, 1}, {10, 0, 0, 1});
  for (const int32_t i : {-1, 1, 7}) {
    mng->SetKeyPointSpeed(i, 0.5f);
    mng->SetKeyPointRadius(i, 9.0f);
  }
  EXPECT_EQ(mng->keyPointCamera.points[0].speed, 0.05f);
  EXPECT_EQ(mng->keyPointCamera.points[0].radius, 0.0f);
  // Valid writes come last, to show that the values above stayed because of the index and not
  // because the setters do nothing.
  mng->SetKeyPointSpeed(0, 0.5f);
  mng->SetKeyPointRadius(0, 9.0f);
  EXPECT_EQ(mng->keyPointCamera.points[0].speed, 0.5f);
  EXPECT_EQ(mng->keyPointCamera.points[0].radius, 9.0f);
}

TEST_F(CameraMng, TheSettersReachTheCameraOfTheMode) {
  mng->SetMode(6);
  mng->SetCurrentAB(40.0f);
  mng->SetCurrentB(70.0f);
  mng->SetCurrentC(0.5f);
  const CTCameraImp& f = mng->fixedCameras[2];
  EXPECT_EQ(f.distanceA, 40.0f);
  EXPECT_EQ(f.distanceB, 70.0f);
  EXPECT_EQ(f.maxRise, 0.5f);
  // The key-point camera keeps its distance, since mode 6 sends the setters to fixed camera 2.
  EXPECT_EQ(mng->keyPointCamera.distanceA, 100.0f);
  EXPECT_EQ(f.pitchEnabled, 0);
}

}  // namespace

namespace {

TEST(CameraTrace, OneLinePerUpdateWithTheActiveCameraEyeLookAtRailAndBlocked) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  std::string unknown;
  ASSERT_TRUE(SetTraceTopics("camera", out, &unknown));
  SetTraceFrame(7);
  CMCameraMngImp* mng = CreateCameraMng();
  mng->keyPointCamera.RequestSnap();
  mng->Update({1.0f, 20.0f, 2.0f, 1.0f});
  mng->SetMode(5);
  mng->Update({1.0f, 20.0f, 2.0f, 1.0f});
  DestroyCameraMng();
  ClearTrace();
  // A stream that was written must be repositioned before it is read.
  std::rewind(out);
  char text[512] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, out);
  std::fclose(out);
  // Both lines carry frame 7, because Update does not advance the trace frame; with no key points
  // added, the rail is -1.
  EXPECT_EQ(std::string(text, n),
            "7 camera active=key eye=0.00,0.00,0.00 at=1.00,4.00,2.00 rail=-1 blocked=0\n"
            "7 camera active=fixed1 eye=0.00,0.00,0.00 at=0.00,0.00,0.00 rail=-1 blocked=0\n");
}

}  // namespace
