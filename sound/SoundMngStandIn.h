// STAND-IN (sound): the sound manager and the music and SE-bank stacks with
// the smallest behaviour, until the sound subsystem lands
// its own; then this header and SoundMngStandIn.cpp go.
#pragma once

#include <cstdint>
#include <vector>

#include "core/CMCallLog.h"
#include "iface/CMSoundMng.h"

class CMSoundMngStandIn final : public CMSoundMng {
 public:
  void Update() override {}
  void UpdateMusicFade() override { ++fadeSteps; }
  void StopEventVoice() override {}
  void Suspend(int flag) override { suspended = flag; }
  int32_t PlaySe(int32_t id) override { return lastSe = id, ++seCount, -1; }
  void StopSe(int32_t handle) override { (void)handle; }
  // Recorded in seGroupLog (+id for a load, -id for an unload, in call
  // order) and, when a test listens, in its call log.
  void LoadSeGroup(int32_t id) override {
    seGroupLog.push_back(id);
    if (log) log->Add("LoadSeGroup(%d)", id);
  }
  void UnloadSeGroup(int32_t id) override {
    seGroupLog.push_back(-id);
    if (log) log->Add("UnloadSeGroup(%d)", id);
  }
  // Tests set the answers.
  bool IsVoiceFrameMarked() override { return voiceFrameMarked; }
  int32_t GetLipSyncValue() override { return lipSync; }
  int32_t PreloadEventVoice(int32_t line) override {
    if (log) log->Add("PreloadEventVoice(%d)", line);
    return preloadResult;
  }
  bool GetEventStreamStatusBit5() override { return streamReady; }
  void PlayEventVoice(int32_t line) override {
    if (log) log->Add("PlayEventVoice(%d)", line);
  }
  int32_t GetEventLineSpeaker(int32_t line) override {
    return line >= 0 && line < static_cast<int32_t>(lineSpeakers.size()) ? lineSpeakers[line] : -1;
  }
  int32_t GetVoiceCurve0() override { return curve0; }
  int32_t GetVoiceCurve2() override { return curve2; }
  uint32_t fadeSteps = 0;
  int suspended = 0;
  int32_t lastSe = -1;
  uint32_t seCount = 0;
  bool voiceFrameMarked = false;
  int32_t lipSync = 0;
  int32_t preloadResult = 0;
  bool streamReady = false;
  std::vector<int32_t> lineSpeakers;  // speaker id by line; -1 beyond
  int32_t curve0 = 0, curve2 = 0;
  std::vector<int32_t> seGroupLog;
  CMCallLog* log = nullptr;  // the SE-group requests, when a test listens
};

class CMBgmStackImp final : public CMBgmStack {
 public:
  void Load(int32_t index) override { (void)index; }
  void Play(int32_t index) override { (void)index; }
  void FadeOut(int32_t frames) override { (void)frames; }
  void UnloadCurrent() override {}
  void PopTo(int32_t level) override { popTo.push_back(level); }
  std::vector<int32_t> popTo;  // the levels asked for, in order
};
class CMSeBankStackImp final : public CMSeBankStack {};

// The factory the start-up binds (BindSoundMng, iface/CMSoundMng.h).
CMSoundMng* MakeSoundMngStandIn();
CMSoundMngStandIn* GetSoundMngStandIn();  // null when none is created
