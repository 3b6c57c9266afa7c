// Process 23: the character face viewer. One character from a table of 23
// packs, an eleven-row menu for its eye, face and mouth frames, talking, the
// field of view, the camera, one directional light, the ambient light and
// the background colour.
#pragma once

#include <cstdint>

#include "flow/CKEffectViewerProc.h"
#include "flow/CMProc.h"
#include "vtg/VtgMath.h"

class CMDebugText;

class CKFaceViewerProc : public CMProc {
 public:
  static CMProc* Factory();
};

// The viewer's character as the field's character objects will offer it.
class CKFaceCharacter {
 public:
  virtual ~CKFaceCharacter() = default;
  virtual void Update() = 0;
  virtual void SetEyeFrame(int32_t frame) = 0;
  virtual void SetFaceFrame(int32_t frame) = 0;
  virtual void SetMouthFrame(int32_t frame) = 0;
  virtual VtgVector GetPosition() = 0;
};

// The field's character loading, until the field lands: packs loaded by
// name, and LoadNpcs of a kind (null: no character; the viewer deletes the
// one it is given). Both may be null.
struct CKFaceViewerLinks {
  void (*loadPack)(const char* path) = nullptr;
  CKFaceCharacter* (*loadNpc)(uint32_t kind) = nullptr;
};
CKFaceViewerLinks& GetFaceViewerLinks();

struct CKFaceRecord {
  uint32_t kind;
  const char* normal;  // null: none
  const char* high;
  float height;
};

// The light direction for a tilt and a turn in degrees.
VtgVector FaceViewerLightDirection(int32_t tilt, int32_t turn);

class CKFaceViewerProcImp final : public CKFaceViewerProc {
 public:
  static constexpr int32_t kRecords = 23;
  static constexpr int32_t kRows = 11;
  static const CKFaceRecord kRecordTable[kRecords];

  CKFaceViewerProcImp();
  ~CKFaceViewerProcImp() override;
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext* context) override;
  void EndFrame() override {}

  // One step from pad 0's pressed and repeat words.
  void Step(uint16_t pressed, uint16_t repeat);
  // The talk animation's next mouth frame.
  void NextMouthFrame();

  int32_t GetStep() const { return step_; }
  int32_t GetRow() const { return row_; }
  void SetRow(int32_t row) { row_ = row; }
  int32_t GetIndex() const { return index_; }
  int32_t GetEye() const { return eye_; }
  int32_t GetFace() const { return face_; }
  int32_t GetTalkBase() const { return talkBase_; }
  void SetTalkBase(int32_t base) { talkBase_ = base; }
  int32_t GetTalkHold() const { return talkHold_; }
  bool IsTalking() const { return talking_ != 0; }
  float GetDistance() const { return distance_; }
  float GetFov() const { return fov_; }
  float GetPower() const { return power_; }
  float GetAmbientLevel() const { return ambientLevel_; }
  int32_t GetTilt() const { return tilt_; }
  int32_t GetTurn() const { return turn_; }
  int32_t GetSense() const { return sense_; }
  bool GetMenuLock() const { return menuLock_ != 0; }
  bool GetFast() const { return fast_ != 0; }
  float GetHeight() const { return height_; }
  float GetTargetZ() const { return targetZ_; }
  int32_t GetBgColour() const { return bg_; }
  CKFaceCharacter* GetCharacter() const { return character_; }
  const VtgVector& GetLightDir() const { return lightDir_; }

 private:
  void Build();
  void Menu(uint16_t pressed, uint16_t repeat);
  void Reload();
  void BuildLights();
  void LoadPacks(const CKFaceRecord& r);

  int8_t step_ = 0;
  uint8_t fast_ = 0;
  CKFaceCharacter* character_ = nullptr;
  int32_t row_ = 0, index_ = 0, eye_ = 0, face_ = 0, talkBase_ = 100;
  CMDebugText* printer_ = nullptr;
  float height_ = 15.5f, targetZ_ = 0.0f;
  float ambientLevel_ = 0.4f;
  VtgVector lightDir_ = {-1.0f, -1.0f, -1.0f, 0.0f};
  float power_ = 0.7f;
  int32_t tilt_ = 0, turn_ = 0;
  float farClip_ = 1000.0f;
  uint8_t freeCamera_ = 0, menuLock_ = 0, lightEdit_ = 0;
  float fov_ = 1.0f, distance_ = 15.0f;
  int16_t bg_ = 0;
  VtgVector cameraPos_ = {0.0f, 0.0f, 0.0f, 0.0f};
  uint8_t talking_ = 0;
  int32_t talkCounter_ = 0, talkHold_ = 0;
  uint8_t menuShown_ = 1;
  int32_t sense_ = 0;     // 0 "Plan", 1 "Design"
  CMOrbitCamera camera_;  // the menu's axis lines, while no field draws
};
