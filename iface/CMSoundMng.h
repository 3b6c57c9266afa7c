// The sound manager and the process manager's music and SE-bank stacks, as
// the message window, the script commands and the process manager call them.
// The sound subsystem implements them; the start-up binds the stacks.
#pragma once

#include <cstdint>

// CreateSoundMng and DestroySoundMng make and delete it through the factory
// the start-up binds, under GetSoundMngLock (core/SoundMngLock.h).
class CMSoundMng {
 public:
  virtual ~CMSoundMng() = default;
  virtual void Update() = 0;
  virtual void UpdateMusicFade() = 0;
  virtual void StopEventVoice() = 0;
  virtual void Suspend(int flag) = 0;
  virtual int32_t PlaySe(int32_t id) = 0;
  virtual void StopSe(int32_t handle) = 0;
  // The bank of the sound-effect group that holds sound id; loading one that
  // is loaded already does nothing.
  virtual void LoadSeGroup(int32_t id) = 0;
  virtual void UnloadSeGroup(int32_t id) = 0;
  // The event voice as the message window asks for it.
  virtual bool IsVoiceFrameMarked() = 0;
  virtual int32_t GetLipSyncValue() = 0;
  // The event voice as the event script plays it: 0 or more once the paused
  // start of the line was accepted; bit 5 of the stream's status word; the
  // speaker id of the bank's line table; the line's first and third curves.
  virtual int32_t PreloadEventVoice(int32_t line) = 0;
  virtual bool GetEventStreamStatusBit5() = 0;
  virtual void PlayEventVoice(int32_t line) = 0;
  virtual int32_t GetEventLineSpeaker(int32_t line) = 0;
  virtual int32_t GetVoiceCurve0() = 0;
  virtual int32_t GetVoiceCurve2() = 0;
  // The event voice bank (its lines for PreloadEventVoice) and the sound
  // effects as event scripts set them.
  virtual int32_t LoadEventBank(int32_t bank) = 0;
  virtual void UnloadEventBank() = 0;
  virtual void SetSeVolumeSetting(float v) = 0;
  // The music and event-voice settings (clamped to 0..1) and the playing
  // music's volume, applied at once under the music setting.
  virtual void SetMusicVolumeSetting(float v) = 0;
  virtual void SetEventVoiceVolumeSetting(float v) = 0;
  virtual void SetMusicVolume(float v) = 0;
  virtual void StopAllSe() = 0;
  // Distance pair 0 or 1 of the positional sound effects.
  virtual void SetDistanceRange(int32_t pair, float range, float range2) = 0;
  // A sound effect placed in the world with distance pair 0 or 1 (the
  // particles and enemies pass 0); its handle, -1 when none plays. Moving a
  // playing one keeps its pair.
  virtual int32_t PlaySe3D(int32_t id, int32_t pair, float x, float y, float z) = 0;
  virtual void SetSe3DPosition(int32_t handle, int32_t pair, float x, float y, float z) = 0;
  // A playing sound's own volume (0 to 1), and whether it still plays.
  virtual void SetSeVolume(int32_t handle, float v) = 0;
  virtual bool IsSePlaying(int32_t handle) = 0;
  // Where positional sound effects are heard from, and the heading.
  virtual void SetListener(float x, float y, float z, float heading) = 0;
  // The music's volume eases to target over frames.
  virtual void StartMusicFade(int32_t frames, float target) = 0;
};
CMSoundMng* GetSoundMng();
bool IsSoundMngCreated();
// The screens' sound effects: played when there is a manager, else nothing.
void PlaySoundEffect(int32_t id);
void SetSoundMng(CMSoundMng* mng);

// One manager at a time: a second Create keeps the first; nothing is made
// while no factory is bound.
using CMSoundMngFactory = CMSoundMng* (*)();
void BindSoundMng(CMSoundMngFactory factory);
void CreateSoundMng();
void DestroySoundMng();

class CMBgmStack {
 public:
  virtual ~CMBgmStack() = default;
  virtual void Load(int32_t index) = 0;
  virtual void Play(int32_t index) = 0;
  virtual void FadeOut(int32_t frames) = 0;
  virtual void UnloadCurrent() = 0;
  virtual void PopTo(int32_t level) = 0;
};
class CMSeBankStack {
 public:
  virtual ~CMSeBankStack() = default;
};

// Each process manager makes its stacks through these; null until the
// start-up binds the sound subsystem's factories.
using CMBgmStackFactory = CMBgmStack* (*)();
using CMSeBankStackFactory = CMSeBankStack* (*)();
void BindSoundStacks(CMBgmStackFactory bgm, CMSeBankStackFactory se);
CMBgmStack* NewBgmStack();
CMSeBankStack* NewSeBankStack();
