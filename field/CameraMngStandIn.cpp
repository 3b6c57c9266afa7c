// STAND-IN (field): the recording camera manager.
#include "field/CameraMngStandIn.h"

void CTCameraStandIn::SetPosition(const VtgVector& v) {
  eye = v;
  if (log) log->Add("cam%u.SetPosition(%g,%g,%g)", index, v.x, v.y, v.z);
}

void CTCameraStandIn::MovePosition(const VtgVector& d) {
  VtgMath__Vec4Add(&eye, &eye, &d);
  // The log gets the offset, not the resulting eye.
  if (log) log->Add("cam%u.MovePosition(%g,%g,%g)", index, d.x, d.y, d.z);
}

void CTCameraStandIn::SetTarget(const VtgVector& v) {
  target = v;
  if (log) log->Add("cam%u.SetTarget(%g,%g,%g)", index, v.x, v.y, v.z);
}

void CTCameraStandIn::MoveTarget(const VtgVector& d) {
  VtgMath__Vec4Add(&target, &target, &d);
  if (log) log->Add("cam%u.MoveTarget(%g,%g,%g)", index, d.x, d.y, d.z);
}

CMCameraMngStandIn::CMCameraMngStandIn() {
  // The index names the camera in the log; without it all four would write cam0.
  for (uint32_t k = 0; k < 4; ++k) cameras[k].index = k;
}

namespace {
CMCameraMngStandIn* g_cameraMng = nullptr;
}  // namespace

CMCameraMngStandIn* CreateCameraMngStandIn() {
  // A second call publishes the same manager again, with its cameras as they were left.
  if (!g_cameraMng) g_cameraMng = new CMCameraMngStandIn;
  SetCameraMng(g_cameraMng);
  return g_cameraMng;
}

void DestroyCameraMngStandIn() {
  // Unpublished before the delete, so the published pointer never refers to a freed manager.
  // Calling this twice is harmless.
  SetCameraMng(nullptr);
  delete g_cameraMng;
  g_cameraMng = nullptr;
}
