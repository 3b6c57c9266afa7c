/*
 * Keeps the field's cameras, turns the one picked by the mode into the view matrix each update,
 * and passes a listener position on to a bound sink. The key-point camera is updated every time,
 * whatever the mode, while the matrix is read from the camera of the mode. A separate flag can
 * make the key-point camera the active one, which the listener and the trace follow. One manager
 * exists at a time, published on creation and withdrawn before it is deleted.
 */
#include "field/CMCameraMngImp.h"

#include <cfenv>
#include <cstdio>

#include "core/Trace.h"

namespace {

CMListenerSink g_listener = nullptr;
CMCameraMngImp* g_mng = nullptr;

}  // namespace

void BindListenerSink(CMListenerSink sink) { g_listener = sink; }
void SendListener(const VtgVector& at) {
  if (g_listener) g_listener(at);
}

CMCameraMngImp::CMCameraMngImp() { mode = 1; }

// Modes 3 and 4 share fixed camera 0, 5 to 7 take fixed cameras 1 to 3, and 8 the follow camera.
// Any other value, including the constructor's 1, falls back to the key-point camera, so the
// result is never null.
CTCameraImp* CMCameraMngImp::CameraOfMode() {
  switch (mode) {
    case 3:
    case 4:
      return &fixedCameras[0];
    case 5:
      return &fixedCameras[1];
    case 6:
      return &fixedCameras[2];
    case 7:
      return &fixedCameras[3];
    case 8:
      return &followCamera;
    default:
      return &keyPointCamera;
  }
}

// The flag overrides the mode only for callers of this method; Update still builds the view from
// CameraOfMode.
CTCamera* CMCameraMngImp::GetActiveCamera() {
  if (useKeyCamera) return &keyPointCamera;
  return CameraOfMode();
}

// Script text picks the index: a wrong one must not reach past the four.
CTCamera* CMCameraMngImp::GetFixedCamera(int32_t k) {
  if (k < 0 || k > 3) {
    std::fprintf(stderr, "camera: there is no fixed camera %d; fixed camera 0 stands in\n", k);
    return &fixedCameras[0];
  }
  return &fixedCameras[k];
}

void CMCameraMngImp::SetKeyPointSpeed(int32_t i, float speed) {
  // Valid indices depend on the points added so far: with none, even 0 is refused.
  if (i < 0 || i >= keyPointCamera.count) {
    std::fprintf(stderr, "camera: there is no key point %d; its speed is not set\n", i);
    return;
  }
  keyPointCamera.SetPointSpeed(i, speed);
}

void CMCameraMngImp::SetKeyPointRadius(int32_t i, float radius) {
  if (i < 0 || i >= keyPointCamera.count) {
    std::fprintf(stderr, "camera: there is no key point %d; its radius is not set\n", i);
    return;
  }
  keyPointCamera.SetPointRadius(i, radius);
}

void CMCameraMngImp::Update(const VtgVector& position) {
  // The fight mode goes in first so that this frame's key-point update already uses it.
  keyPointCamera.SetFightMode(fightFlag ? 1 : 0);
  keyPointCamera.Update(position);
  CTCameraImp* cam = CameraOfMode();
  const VtgVector eye = cam->eye;
  const VtgVector direction = *cam->GetDirection();
  const VtgVector up{0.0f, 1.0f, 0.0f, 0.0f};
  VtgMath__MtxLookDir(&viewMatrix, &eye, &direction, &up);
  if (TraceOn(TraceTopic::kCamera)) {
    // The downcast holds because each camera this class can return is a CTCameraImp.
    auto* active = static_cast<CTCameraImp*>(GetActiveCamera());
    // The game thread rounds toward zero; the figures are printed to the nearest.
    const int rounding = std::fegetround();
    std::fesetround(FE_TONEAREST);
    TraceLine(TraceTopic::kCamera, "active=%s eye=%.2f,%.2f,%.2f at=%.2f,%.2f,%.2f rail=%d blocked=%d", NameOf(active),
              double(active->eye.x), double(active->eye.y), double(active->eye.z), double(active->lookAt.x),
              double(active->lookAt.y), double(active->lookAt.z), int(keyPointCamera.currentIndex),
              keyPointCamera.blocked ? 1 : 0);
    // Puts the caller's rounding mode back, or the calculations after a traced frame would round
    // differently from those of an untraced one.
    std::fesetround(rounding);
  }
}

void CMCameraMngImp::UpdateSoundListener() {
  const VtgVector* at = GetActiveCamera()->GetLookAt();
  SendListener({at->x, at->y, at->z, 0.0f});
}

const char* CMCameraMngImp::NameOf(const CTCamera* camera) const {
  static const char* const kFixed[] = {"fixed0", "fixed1", "fixed2", "fixed3"};
  if (camera == &keyPointCamera) return "key";
  if (camera == &followCamera) return "follow";
  for (int i = 0; i < 4; ++i)
    if (camera == &fixedCameras[i]) return kFixed[i];
  return "none";
}

// Calling again makes no second manager; it publishes the existing one anew.
CMCameraMngImp* CreateCameraMng() {
  if (!g_mng) g_mng = new CMCameraMngImp;
  SetCameraMng(g_mng);
  return g_mng;
}

void DestroyCameraMng() {
  // Withdraws the published pointer only if it is still this manager, and before the delete, so
  // that Get does not return a freed object.
  if (CMCameraMng::Get() == g_mng) SetCameraMng(nullptr);
  delete g_mng;
  g_mng = nullptr;
}
