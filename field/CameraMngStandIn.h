// STAND-IN (field): a camera manager whose four fixed cameras keep their eye
// and look-at point and record every change as text, until the field's
// camera lands; then this header and CameraMngStandIn.cpp go.
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/CMCameraMng.h"
#include "vtg/VtgMath.h"

class CTCameraStandIn final : public CTCamera {
 public:
  const VtgVector* GetPosition() override { return &eye; }
  void SetPosition(const VtgVector& v) override;
  void MovePosition(const VtgVector& d) override;
  const VtgVector* GetTarget() override { return &target; }
  void SetTarget(const VtgVector& v) override;
  void MoveTarget(const VtgVector& d) override;

  VtgVector eye{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector target{0.0f, 0.0f, 0.0f, 1.0f};
  uint32_t index = 0;
  CMCallLog* log = nullptr;
};

class CMCameraMngStandIn final : public CMCameraMng {
 public:
  CMCameraMngStandIn();
  CTCamera* GetFixedCamera(uint32_t k) override { return &cameras[k & 3]; }
  void Listen(CMCallLog* to) {
    for (CTCameraStandIn& c : cameras) c.log = to;
  }
  CTCameraStandIn cameras[4];
};

// Creates the manager and publishes it (CMCameraMng::Get), and undoes that.
CMCameraMngStandIn* CreateCameraMngStandIn();
void DestroyCameraMngStandIn();
