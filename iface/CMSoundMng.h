// STAND-INS: the smallest behaviour of services whose owners have not landed
// them yet, behind the names the game calls. Each block names its owner;
// delete the block (and its part of StandIns.cpp) when the real header lands.
#pragma once

#include <cstdint>

#include "ui/CMFader.h"
#include "ui/CMTextResource.h"

struct VtgContext;
struct VtgPacket;

// ---- STAND-IN (ui-core captions): caption overlay ----
class CMTelop {
 public:
  static CMTelop* Create(int32_t id) { return (void)id, nullptr; }
  virtual ~CMTelop() = default;
  virtual bool Update() { return true; }
  virtual void Draw(VtgPacket* packet) { (void)packet; }
  virtual void FadeIn(int32_t frames) { (void)frames; }
  virtual void FadeOut(int32_t frames) { (void)frames; }
};

// ---- STAND-IN (scripts): event manager ----
class CMEventMng {
 public:
  bool HasRunningScript() { return false; }
  uint16_t GetScriptVariable(int n) { return (void)n, 0; }
  void StartScenario(int32_t entry) { (void)entry; }
  void StartAreaEntry(uint8_t area) { (void)area; }
};
inline CMEventMng* GetEventMng() { return nullptr; }

// ---- STAND-IN (sound): music and SE-bank stacks, sound modules, sound manager, movies ----
class CMBgmStack {
 public:
  virtual ~CMBgmStack() = default;
  virtual void Load(int32_t index) { (void)index; }
  virtual void Play(int32_t index) { (void)index; }
  virtual void FadeOut(int32_t frames) { (void)frames; }
  virtual void UnloadCurrent() {}
  virtual void PopTo(int32_t level) { (void)level; }
};
class CMBgmStackImp : public CMBgmStack {};
class CMSeBankStack {
 public:
  virtual ~CMSeBankStack() = default;
};
class CMSeBankStackImp : public CMSeBankStack {};

void CreateSoundModules();  // mounts the disc, then loads the three codec modules
void DestroySoundModules();

// CreateSoundMng and DestroySoundMng take GetSoundMngLock (core/SoundMngLock.h).
class CMSoundMng {
 public:
  void Update() {}
  void UpdateMusicFade() { ++fadeSteps; }
  void StopEventVoice() {}
  void Suspend(int flag) { suspended = flag; }
  int32_t PlaySe(int32_t id) { return lastSe = id, ++seCount, -1; }
  void StopSe(int32_t handle) { (void)handle; }
  // The event voice as the message window asks for it; tests set the answers.
  bool IsVoiceFrameMarked() { return voiceFrameMarked; }
  int32_t GetLipSyncValue() { return lipSync; }
  uint32_t fadeSteps = 0;
  int suspended = 0;
  int32_t lastSe = -1;
  uint32_t seCount = 0;
  bool voiceFrameMarked = false;
  int32_t lipSync = 0;
};
void CreateSoundMng();
void DestroySoundMng();
CMSoundMng* GetSoundMng();
bool IsSoundMngCreated();

class CMMoviePlayer {
 public:
  static void Suspend(int flag) { (void)flag; }
};
inline bool IsMoviePlayerCreated() { return false; }

// ---- STAND-IN (rules): save image, save manager, message dialogs ----
class CMSaveImage {
 public:
  virtual ~CMSaveImage() = default;
  virtual void SetClearCount(uint8_t count) { (void)count; }
  virtual bool DoLoad(int32_t kind) { return (void)kind, false; }
  virtual bool ReadHeader() { return false; }
};
class CMSaveImageImp : public CMSaveImage {};

class CMSaveMng {
 public:
  void Service() {}
};
inline CMSaveMng* GetSaveMng() { return nullptr; }
class CMMsgDialogMng {
 public:
  int Service() { return 0; }
};
inline CMMsgDialogMng* GetMsgDialogMng() { return nullptr; }

// ---- STAND-IN (ad-hoc link) ----
// No session exists, so the link is terminated, unless a test holds it open.
class CMAdhocLink {
 public:
  static void Update();
  static void PollDialog() {}
  static void Disconnect() {}
  static bool IsTerminated();
  // Test seam: the link stays unterminated for `updates` more Update calls
  // (-1 for ever).
  static void HoldOpenForTest(int32_t updates);
};

