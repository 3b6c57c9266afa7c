// Process 10: the effect viewer. Axis lines under an orbiting camera, a pause
// and a slow motion, and a file-select panel that starts one of the named
// test effects over a rebuilt scene.
#pragma once

#include <cstdint>

#include "flow/CMProc.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgState.h"

class CMDebugText;
class CTEffect;
class CMPackage;
class CMPictureList;

class CKEffectViewerProc : public CMProc {
 public:
  static CMProc* Factory();
};

// The orbit camera shared by the viewer and the save bench.
struct CMOrbitCamera {
  VtgMatrix base;
  VtgMatrix view;
  VtgVector eye = {0.0f, 0.0f, 0.0f, 0.0f};
  VtgVector lookDir = {0.0f, 0.0f, 0.0f, 0.0f};
  VtgVector up = {0.0f, 1.0f, 0.0f, 0.0f};
  VtgVector target = {0.0f, 0.0f, 0.0f, 0.0f};
  VtgVector centre = {0.0f, 0.0f, 0.0f, 0.0f};
  float yaw = 0.785398f, pitch = 0.785398f, distance = 100.0f;

  CMOrbitCamera();
  void Compute();
};

// A light description over directional lights of our own (the description
// holds their guest address, so they live on the game heap).
class CMViewerLights {
 public:
  CMViewerLights(const VtgDirLight* lights, uint32_t count);
  ~CMViewerLights();
  CMViewerLights(const CMViewerLights&) = delete;
  CMViewerLights& operator=(const CMViewerLights&) = delete;
  // The frame's light set with this ambient colour.
  struct VtgLightSet* Build(VtgContext* context, const float ambient[4]);
  const VtgLightDesc& GetDesc() const { return desc_; }

 private:
  VtgDirLight* dirs_ = nullptr;
  VtgLightDesc desc_;
};

// The standard camera description of the development scenes.
const struct VtgCameraDesc* GetViewerCameraDesc();
// The three axis lines of length 50 from the origin.
void DrawViewerAxisLines(struct VtgPacket* packet);

class CKEffectViewerProcImp final : public CKEffectViewerProc {
 public:
  static constexpr int32_t kTests = 53;
  static const char* const kTestNames[kTests];

  CKEffectViewerProcImp();
  ~CKEffectViewerProcImp() override;
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext* context) override;
  void EndFrame() override {}

  // One step from pad 0's words and stick.
  void Step(uint16_t pressed, uint16_t held, int8_t stickX, int8_t stickY);
  // The file-select panel's keys of DrawDebug.
  void PanelKeys(uint16_t pressed, uint16_t held);

  const CMOrbitCamera& GetCamera() const { return camera_; }
  CMOrbitCamera& GetCameraForTest() { return camera_; }
  int32_t GetPause() const { return pause_; }
  int32_t GetPanel() const { return panel_; }
  int32_t GetSelected() const { return selected_; }
  int32_t GetRepeat() const { return repeat_; }
  void SetRepeat(int32_t r) { repeat_ = r; }
  int32_t GetAdvances() const { return advances_; }
  int32_t GetRebuilds() const { return rebuilds_; }
  bool GetModelFlag() const { return modelFlag_; }
  const char* GetRunning() const { return running_; }
  // The running test object, null once it has ended.
  CTEffect* GetTestEffect() const { return test_; }
  static int32_t GetSlowCounter();

 private:
  void Rebuild();

  CMOrbitCamera camera_;
  CMViewerLights lights_;
  int32_t pause_ = 0;
  float targetAmbient_[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  float ambient_[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  CMPictureList* pictures_ = nullptr;
  CMDebugText* printer_ = nullptr;
  CMPackage* package_ = nullptr;
  bool modelFlag_ = false;
  int32_t panel_ = 0;
  int32_t repeat_ = 0;
  const char* running_ = nullptr;  // the running test effect's name
  int32_t selected_ = 0;
  CTEffect* test_ = nullptr;  // the viewer's own, not the manager's
  // How often the simulation advanced and the scene was rebuilt.
  int32_t advances_ = 0;
  int32_t rebuilds_ = 0;
  bool ownsParticles_ = false;  // the viewer made the particle manager
  bool ownsNames_ = false;      // and the texture-name list it reads
  bool ownsEffects_ = false;    // and the effect manager
};
