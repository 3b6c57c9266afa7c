// A sound manager that records what it is asked and answers what a test
// sets, for the tests of the sound manager's callers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/CMCallLog.h"
#include "iface/CMSoundMng.h"
#include "tests/common/SoundMngDouble.h"

class CMSoundMngFake final : public CMSoundMngDouble {
 public:
  void Update() override {}
  void UpdateMusicFade() override { ++fadeSteps; }
  void StopEventVoice() override {}
  void Suspend(int flag) override { suspended = flag; }
  int32_t PlaySe(int32_t id) override { return seIds.push_back(id), lastSe = id, ++seCount, -1; }
  void StopSe(int32_t handle) override { stopped.push_back(handle); }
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
  int32_t LoadEventBank(int32_t bank) override {
    if (log) log->Add("LoadEventBank(%d)", bank);
    return 1;
  }
  void UnloadEventBank() override {
    if (log) log->Add("UnloadEventBank()");
  }
  void SetSeVolumeSetting(float v) override {
    if (log) log->Add("SetSeVolumeSetting(%g)", v);
  }
  void SetMusicVolumeSetting(float v) override {
    musicSetting = v;
    if (log) log->Add("SetMusicVolumeSetting(%g)", v);
  }
  void SetEventVoiceVolumeSetting(float v) override {
    if (log) log->Add("SetEventVoiceVolumeSetting(%g)", v);
  }
  void SetMusicVolume(float v) override {
    if (log) log->Add("SetMusicVolume(%g)", v);
  }
  void StopAllSe() override {
    if (log) log->Add("StopAllSe()");
  }
  int32_t PlaySe3D(int32_t id, int32_t, float x, float y, float z) override {
    se3dIds.push_back(id);
    se3dAt.push_back({x, y, z});
    return -1;
  }
  void StartMusicFade(int32_t frames, float target) override {
    if (log) log->Add("StartMusicFade(%d,%g)", frames, target);
  }
  void SetListener(float x, float y, float z, float heading) override {
    if (log) log->Add("SetListener(%g,%g,%g,%g)", x, y, z, heading);
  }
  void SetDistanceRange(int32_t pair, float range, float range2) override {
    if (log) log->Add("SetDistanceRange(%d,%g,%g)", pair, range, range2);
  }
  uint32_t fadeSteps = 0;
  float musicSetting = -1.0f;  // the last music setting, -1 before any
  int suspended = 0;
  int32_t lastSe = -1;
  std::vector<int32_t> stopped;  // the handles stopped, in order
  uint32_t seCount = 0;
  std::vector<int32_t> seIds;    // every effect played, in order
  std::vector<int32_t> se3dIds;  // every effect played at a point, in order
  std::vector<std::array<float, 3>> se3dAt;  // and its point
  bool voiceFrameMarked = false;
  int32_t lipSync = 0;
  int32_t preloadResult = 0;
  bool streamReady = false;
  std::vector<int32_t> lineSpeakers;  // speaker id by line; -1 beyond
  int32_t curve0 = 0, curve2 = 0;
  std::vector<int32_t> seGroupLog;
  CMCallLog* log = nullptr;  // the SE-group requests, when a test listens
};

inline CMSoundMng* MakeSoundMngFake() { return new CMSoundMngFake; }
// Null when none is created.
inline CMSoundMngFake* GetSoundMngFake() { return dynamic_cast<CMSoundMngFake*>(GetSoundMng()); }
