// The sound manager: sound effects by SE id (plain and placed in the world),
// music in four slots with fades counted on the "VBlank" thread, and the
// event voices streamed one at a time.
//
// The "VBlank" thread's fade step stops music and sets volumes while the game
// thread plays, stops and unloads: one manager lock is held by the fade step,
// Update and every music and instance operation. The lock order is
// GetSoundMngLock, then this lock, then the library's own.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "iface/CMSoundMng.h"
#include "sound/CMEventLists.h"
#include "sound/CMSoundCore.h"
#include "sound/SoundTables.h"

class CMSoundMngImp final : public CMSoundMng {
 public:
  static constexpr int32_t kMusicSlots = 4;
  static constexpr int32_t kNoMusic = 45;  // an empty music slot's index

  CMSoundMngImp();
  ~CMSoundMngImp() override;

  void Init();
  void Term();
  bool IsReady() const { return core_ && !suspended_ && ready_; }
  void Suspend(int flag) override;

  void Update() override;
  void UpdateMusicFade() override;

  void SetMasterVolume(float v);
  void SetSeVolumeSetting(float v) override;
  void SetMusicVolumeSetting(float v) override;
  void SetEventVoiceVolumeSetting(float v) override;
  void SetReverb(int32_t on);

  static int32_t GetSeIndexInGroup(int32_t id);
  static const char* GetSeGroupFile(int32_t id);
  static const char* GetSeGroupLabel(int32_t id);
  // "sdata/FOLDER/FILE" of the group holding id; false for no such group.
  static bool GetSeGroupPath(int32_t id, char* out, uint32_t size);
  int32_t LoadSe(int32_t id);  // 1/0
  int32_t LoadSeGroupFromMemory(int32_t id, const void* image, uint32_t size);
  void LoadSeGroup(int32_t id) override { LoadSe(id); }
  void UnloadSeGroup(int32_t id) override;
  void UnloadAllSeGroups();
  int32_t PlaySe(int32_t id) override;
  int32_t PlaySe3D(int32_t id, int32_t pair, float x, float y, float z) override;
  void SetSe3DPosition(int32_t handle, int32_t pair, float x, float y, float z) override;
  void StopSe(int32_t handle) override;
  void SetSePan(int32_t handle, float pan);
  void SetSePitch(int32_t handle, float ratio);
  void SetSeVolume(int32_t handle, float v) override;
  bool IsSePlaying(int32_t handle) override;
  void StopAllSe() override;
  void SetListener(float x, float y, float z, float heading) override;
  void SetDistanceRange(int32_t pair, float range, float range2) override;
  void InitSe();

  int32_t LoadMusic(int32_t index);
  void UnloadMusic(int32_t slot);
  void PlayMusic(int32_t slot);
  void StopMusic();
  void SetMusicVolume(float v) override;
  void StartMusicFade(int32_t frames, float target) override;
  bool IsMusicFading();
  static const char* GetMusicLabel(int32_t index);
  int32_t GetCurrentMusicSlot() const { return currentMusic_; }
  int32_t GetMusicSlotIndex(int32_t slot) const { return music_[slot].index; }

  int32_t LoadEventBank(int32_t bank) override;
  int32_t OpenEventStream(const char* name);
  int32_t GetEventBank();
  void UnloadEventBank() override;
  int32_t PreloadEventVoice(int32_t line) override;
  void PlayEventVoice(int32_t line) override;
  bool GetEventStreamStatusBit5() override;
  void StopEventVoice() override;
  void SetEventVoiceVolume(float v);
  int32_t GetEventLineSpeaker(int32_t line) override;
  bool IsVoiceFrameMarked() override;
  int32_t GetLipSyncValue() override;
  int32_t GetVoiceCurve0() override;
  int32_t GetVoiceCurve2() override;
  int32_t UpdateLipSyncValue();
  // The face data of the event voice lists, read in Init; a missing list
  // gives none.
  void LoadEventList();
  void LoadEventList2();
  const CMEventLists& GetEventLists() const { return eventLists_; }

  // Tests look at the core under the lock.
  CMSoundCore* GetCore() { return core_.get(); }
  int32_t GetLipSyncCounter() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return lipSyncCounter_;
  }
  std::recursive_mutex& GetLock() { return lock_; }

 private:
  struct MusicSlot {
    int32_t index;
    int32_t coreSlot;
  };
  struct DistancePair {
    float range, range2;
  };
  void UpdateMusic();
  void ApplyMusicVolume(float v);
  void UnloadMusicSlot(int32_t slot);
  void UpdateEventVoice();
  // The record of the playing line, null with no bank or outside it.
  const EventLine* CurrentLine() const;
  int32_t CurveValue(int32_t EventLine::*curve);

  mutable std::recursive_mutex lock_;
  std::unique_ptr<CMSoundCore> core_;
  int32_t seSlots_[kSeGroupCount];
  float masterVolume_ = 1.0f, musicSetting_ = 1.0f, maxMusicVolume_ = 1.0f, seSetting_ = 1.0f, voiceSetting_ = 1.0f;
  float fadeStart_ = 1.0f, fadeTarget_ = 0.0f;
  int32_t fadeCounter_ = 0, fadeLength_ = -1;
  float listener_[3] = {}, heading_ = 0.0f;
  DistancePair pairs_[2] = {{1.0f, 1.0f}, {1.0f, 1.0f}};
  int32_t eventBank_ = kNoEventBank, currentLine_ = -1, lipSyncCounter_ = -1;
  int32_t holdCountdown_ = 0, lastMouth_ = 0;
  uint8_t waiting_ = 0;
  CMEventLists eventLists_;
  int32_t currentMusic_ = -1;
  MusicSlot music_[kMusicSlots];
  uint8_t suspended_ = 0, ready_ = 0;
};

// The factory the start-up binds (BindSoundMng, iface/CMSoundMng.h).
CMSoundMng* MakeSoundMng();
// The created manager, or null when none exists or another kind is bound.
CMSoundMngImp* GetSoundMngImp();
