// The sound manager's answers the tests of its callers leave alone: no bank
// or 3D sound plays, and every setting asked for is recorded in `calls`. A
// test answers the manager's core (its frame, sound effects and voices)
// itself, or takes the whole recording fake (SoundMngFake.h).
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/CMSoundMng.h"

class CMSoundMngDouble : public CMSoundMng {
 public:
  int32_t LoadEventBank(int32_t) override { return 0; }
  void UnloadEventBank() override {}
  void SetSeVolumeSetting(float v) override { calls.Add("SetSeVolumeSetting(%g)", double(v)); }
  void SetMusicVolumeSetting(float v) override { calls.Add("SetMusicVolumeSetting(%g)", double(v)); }
  void SetEventVoiceVolumeSetting(float v) override { calls.Add("SetEventVoiceVolumeSetting(%g)", double(v)); }
  void SetMusicVolume(float v) override { calls.Add("SetMusicVolume(%g)", double(v)); }
  void StopAllSe() override { calls.Add("StopAllSe"); }
  void SetDistanceRange(int32_t pair, float, float) override { calls.Add("SetDistanceRange(%d)", pair); }
  int32_t PlaySe3D(int32_t, int32_t, float, float, float) override { return -1; }
  void SetSe3DPosition(int32_t, int32_t, float, float, float) override {}
  void SetSeVolume(int32_t, float) override {}
  bool IsSePlaying(int32_t) override { return false; }
  void SetListener(float, float, float, float) override {}
  void StartMusicFade(int32_t frames, float) override { calls.Add("StartMusicFade(%d)", frames); }
  CMCallLog calls;
};

// Besides, no voice or sound group: a test answers only the sound effects.
class CMQuietSoundMngDouble : public CMSoundMngDouble {
 public:
  void Update() override {}
  void UpdateMusicFade() override {}
  void StopEventVoice() override {}
  void Suspend(int) override {}
  void LoadSeGroup(int32_t) override {}
  void UnloadSeGroup(int32_t) override {}
  bool IsVoiceFrameMarked() override { return false; }
  int32_t GetLipSyncValue() override { return 0; }
  int32_t PreloadEventVoice(int32_t) override { return 0; }
  bool GetEventStreamStatusBit5() override { return false; }
  void PlayEventVoice(int32_t) override {}
  int32_t GetEventLineSpeaker(int32_t) override { return -1; }
  int32_t GetVoiceCurve0() override { return 0; }
  int32_t GetVoiceCurve2() override { return 0; }
};
