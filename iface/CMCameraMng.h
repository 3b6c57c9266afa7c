// The field's camera manager and its fixed cameras as the event camera
// objects drive them. The field implements them and publishes the manager
// while it exists.
#pragma once

#include <cstdint>

struct VtgVector;

class CTCamera {
 public:
  virtual ~CTCamera() = default;
  // The eye, four floats.
  virtual const VtgVector* GetPosition() = 0;
  virtual void SetPosition(const VtgVector& v) = 0;
  virtual void MovePosition(const VtgVector& d) = 0;  // all four components
  // The look-at point.
  virtual const VtgVector* GetTarget() = 0;
  virtual void SetTarget(const VtgVector& v) = 0;
  virtual void MoveTarget(const VtgVector& d) = 0;
};

class CMCameraMng {
 public:
  virtual ~CMCameraMng() = default;
  static CMCameraMng* Get();  // null while none exists
  // k = 0..3.
  virtual CTCamera* GetFixedCamera(uint32_t k) = 0;
};
void SetCameraMng(CMCameraMng* mng);
