// The cameras of the field: the base that holds the eye, the look-at point
// and the key-point camera's values, a fixed camera that stays where it is
// put, and a follow camera that looks 10 above a position (y is down).
#pragma once

#include <cstdint>

#include "iface/CMCameraMng.h"
#include "vtg/VtgMath.h"

class CTCameraImp : public CTCamera {
 public:
  VtgVector* GetEye() override { return &eye; }
  void SetEye(const VtgVector& v) override { eye = v; }
  void MoveEye(const VtgVector& d) override;
  VtgVector* GetLookAt() override { return &lookAt; }
  void SetLookAt(const VtgVector& v) override { lookAt = v; }
  void MoveLookAt(const VtgVector& d) override;
  const VtgVector* GetDirection() override;
  void RequestSnap() override { snapRequest = 1; }
  void Freeze() override { frozen = 1; }
  void SetValueAB(float value) override { distanceA = distanceB = value; }
  void SetValueA(float value) override { distanceA = value; }
  void SetValueB(float value) override { distanceB = value; }
  void SetValueC(float value) override { maxRise = value; }
  void SetValueD(float value) override {
    pitchAngle = value;
    pitchEnabled = 1;
  }

  uint8_t snapRequest = 0;
  uint8_t frozen = 0;
  uint8_t pitchEnabled = 0;
  float distanceA = 100.0f;
  float distanceB = 100.0f;
  float maxRise = 1.0f;
  float pitchAngle = 0.1745329f;
  VtgVector direction{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector lookAt{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector eye{0.0f, 0.0f, 0.0f, 1.0f};
};

class CTFixedCamera final : public CTCameraImp {
 public:
  void Update(const VtgVector&) override {}
};

class CTFollowCamera final : public CTCameraImp {
 public:
  void Update(const VtgVector& position) override {
    lookAt = position;
    lookAt.y -= 10.0f;
  }
};
