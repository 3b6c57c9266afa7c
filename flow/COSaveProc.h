// Process 15: the save-data bench. A small scene under an orbit camera keeps
// whatever save manager an earlier screen left running ticking and drawing,
// three keys probe the save folder, and leaving tears the save services down.
#pragma once

#include <cstdint>

#include "flow/CKEffectViewerProc.h"
#include "flow/CMProc.h"
#include "graphics/CMTexNameList.h"

class CMDebugText;
class CMPackage;
class CMPictureList;

class COSaveProc : public CMProc {
 public:
  static CMProc* Factory();
};

class COSaveProcImp final : public COSaveProc {
 public:
  static constexpr int32_t kTexNames = 4097;

  COSaveProcImp();
  ~COSaveProcImp() override;
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override;

  // The slot-folder keys of one step (Exec reads pad 0's pressed word).
  static void TestKeys(uint16_t pressed);
  const CMTexNameEntry* GetTexNames() const { return texNames_; }
  const CMOrbitCamera& GetCamera() const { return camera_; }
  const float* GetAmbient() const { return ambient_; }

 private:
  CMPictureList* pictures_ = nullptr;
  CMPackage* package_ = nullptr;
  CMOrbitCamera camera_;
  CMViewerLights lights_;
  float targetAmbient_[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  float ambient_[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  CMDebugText* printer_ = nullptr;
  CMTexNameEntry texNames_[kTexNames];
};
