// The field's camera manager and its cameras as event scripts and the field
// drive them. The field implements them and publishes the manager while it
// exists.
#pragma once

#include <cstdint>

struct VtgVector;
struct VtgMatrix;

class CTCamera {
 public:
  virtual ~CTCamera() = default;
  // Once per step for the key-point camera; the follow camera's user calls it.
  virtual void Update(const VtgVector& position) = 0;
  // The eye, four floats.
  virtual VtgVector* GetEye() = 0;
  virtual void SetEye(const VtgVector& v) = 0;
  virtual void MoveEye(const VtgVector& d) = 0;  // all four components
  // The look-at point.
  virtual VtgVector* GetLookAt() = 0;
  virtual void SetLookAt(const VtgVector& v) = 0;
  virtual void MoveLookAt(const VtgVector& d) = 0;
  // The unit look direction; kept as it was while the eye sits on the look-at point.
  virtual const VtgVector* GetDirection() = 0;
  virtual void RequestSnap() = 0;
  virtual void Freeze() = 0;
  virtual void SetValueAB(float value) = 0;
  virtual void SetValueA(float value) = 0;  // distance while fighting
  virtual void SetValueB(float value) = 0;  // distance otherwise
  virtual void SetValueC(float value) = 0;  // highest rise of a usable key point
  virtual void SetValueD(float value) = 0;  // tilt at full fight blend; switches the tilt on
};

class CMCameraMng {
 public:
  virtual ~CMCameraMng() = default;
  static CMCameraMng* Get();  // null while none exists
  static CMCameraMng* GetInstance() { return Get(); }

  virtual void Update(const VtgVector& position) = 0;
  // The camera of the mode, and the one the field and the listener follow.
  virtual CTCamera* GetCamera() = 0;
  virtual CTCamera* GetActiveCamera() = 0;
  // k = 0..3; any other k is logged and gives fixed camera 0.
  virtual CTCamera* GetFixedCamera(int32_t k) = 0;
  virtual void SetMode(int32_t mode) = 0;
  virtual void SetCurrentAB(float value) = 0;
  virtual void SetCurrentA(float value) = 0;
  virtual void SetCurrentB(float value) = 0;
  virtual void SetCurrentC(float value) = 0;
  virtual void SetCurrentD(float value) = 0;
  virtual void AddKeyPoint(int32_t sphereMode, int32_t endMode, int32_t heightMode, const VtgVector& from,
                           const VtgVector& to) = 0;
  // Out-of-range indices are logged and change nothing.
  virtual void SetKeyPointSpeed(int32_t i, float speed) = 0;
  virtual void SetKeyPointRadius(int32_t i, float radius) = 0;
  virtual const VtgVector* GetCurrentDirection() = 0;
  virtual const VtgMatrix* GetViewMatrix() = 0;
  virtual void SetFightFlag(uint8_t flag) = 0;
  virtual void SetUseKeyCamera(uint8_t flag) = 0;
  virtual void DrawHook(void* packet) = 0;
  virtual void UpdateSoundListener() = 0;
};
void SetCameraMng(CMCameraMng* mng);
