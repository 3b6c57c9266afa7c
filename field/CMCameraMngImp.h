// The field's camera manager: one key-point camera, four fixed cameras that
// scripts place and a follow camera; the mode picks the camera the view
// matrix is built from.
#pragma once

#include <cstdint>

#include "field/CTCamera.h"
#include "field/CTKeyPointCamera.h"

// Where the listener goes: the start-up binds the sound manager (null:
// nowhere). at.w carries the heading.
using CMListenerSink = void (*)(const VtgVector& at);
void BindListenerSink(CMListenerSink sink);
void SendListener(const VtgVector& at);

class CMCameraMngImp final : public CMCameraMng {
 public:
  CMCameraMngImp();

  void Update(const VtgVector& position) override;
  CTCamera* GetCamera() override { return CameraOfMode(); }
  CTCamera* GetActiveCamera() override;
  CTCamera* GetFixedCamera(int32_t k) override;
  void SetMode(int32_t m) override { mode = m; }
  void SetCurrentAB(float value) override { CameraOfMode()->SetValueAB(value); }
  void SetCurrentA(float value) override { CameraOfMode()->SetValueA(value); }
  void SetCurrentB(float value) override { CameraOfMode()->SetValueB(value); }
  void SetCurrentC(float value) override { CameraOfMode()->SetValueC(value); }
  void SetCurrentD(float value) override { CameraOfMode()->SetValueD(value); }
  void AddKeyPoint(int32_t sphereMode, int32_t endMode, int32_t heightMode, const VtgVector& from,
                   const VtgVector& to) override {
    keyPointCamera.AddPoint(sphereMode, endMode, heightMode, from, to);
  }
  void SetKeyPointSpeed(int32_t i, float speed) override;
  void SetKeyPointRadius(int32_t i, float radius) override;
  const VtgVector* GetCurrentDirection() override { return CameraOfMode()->GetDirection(); }
  const VtgMatrix* GetViewMatrix() override { return &viewMatrix; }
  void SetFightFlag(uint8_t flag) override { fightFlag = flag; }
  void SetUseKeyCamera(uint8_t flag) override { useKeyCamera = flag; }
  void DrawHook(void*) override {}  // the cameras draw nothing of their own
  void UpdateSoundListener() override;

  CTCameraImp* CameraOfMode();
  // The trace's name of a camera: key, fixed0..fixed3, follow.
  const char* NameOf(const CTCamera* camera) const;

  uint8_t fightFlag = 0;
  uint8_t useKeyCamera = 0;
  VtgMatrix viewMatrix{};
  int32_t mode = 0;
  CTKeyPointCamera keyPointCamera;
  CTFixedCamera fixedCameras[4];
  CTFollowCamera followCamera;
};

// The one manager of the field: made and published by the field's
// constructor, taken down by its destructor.
CMCameraMngImp* CreateCameraMng();
void DestroyCameraMng();
