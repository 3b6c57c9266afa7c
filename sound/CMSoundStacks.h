// The process manager's music and SE-bank stacks: a screen pushes a level,
// loads and plays its own music or SE groups and pops back to the screen
// below. Loaded banks stay until their level is unloaded or popped.
#pragma once

#include <cstdint>

#include "core/CMFileReader.h"

#include "iface/CMSoundMng.h"

// What the stacks ask of the sound manager. The default one forwards to the
// game's manager and does nothing (loads give -1) while none exists.
class CMSoundStackTarget {
 public:
  virtual ~CMSoundStackTarget() = default;
  virtual bool Exists() = 0;
  virtual int32_t LoadMusic(int32_t index) = 0;
  virtual void UnloadMusic(int32_t slot) = 0;
  virtual void PlayMusic(int32_t slot) = 0;
  virtual void StopMusic() = 0;
  virtual void StartMusicFade(int32_t frames, float target) = 0;
  virtual void LoadSeGroup(int32_t id) = 0;
  virtual void UnloadSeGroup(int32_t id) = 0;
  virtual void LoadSeGroupFromMemory(int32_t id, const void* image, uint32_t size) = 0;
};
CMSoundStackTarget* GetGameSoundStackTarget();

class CMBgmStackImp final : public CMBgmStack {
 public:
  static constexpr int32_t kLevels = 4;
  explicit CMBgmStackImp(CMSoundStackTarget* target = GetGameSoundStackTarget());
  ~CMBgmStackImp() override;
  bool Push();
  void Pop();
  void Load(int32_t index) override;
  void LoadAt(int32_t level, int32_t index);
  void Play(int32_t index) override;
  void FadeOut(int32_t frames) override;
  void Stop();
  void UnloadCurrent() override;
  void UnloadAt(int32_t level);
  void PopTo(int32_t level) override;
  int32_t GetAt(int32_t level) const;
  int32_t GetSlotAt(int32_t level) const;
  int32_t GetCurrent() const { return current_; }
  int32_t GetDepth() const { return depth_; }

 private:
  struct Level {
    int32_t slot = -1, index = -1;
  };
  int32_t FindLevel(int32_t index) const;
  CMSoundStackTarget* target_;
  int32_t depth_ = 0;
  int32_t current_ = 0;
  Level levels_[kLevels];
};

class CMSeBankStackImp final : public CMSeBankStack {
 public:
  static constexpr int32_t kLevels = 8;
  explicit CMSeBankStackImp(CMSoundStackTarget* target = GetGameSoundStackTarget());
  ~CMSeBankStackImp() override;
  bool Push();
  void Pop();
  void Load(int32_t id);
  void LoadAt(int32_t level, int32_t id);
  void UnloadCurrent();
  void UnloadAt(int32_t level);
  void PopTo(int32_t level);
  int32_t GetAt(int32_t level) const;
  int32_t GetDepth() const { return depth_; }

 private:
  CMSoundStackTarget* target_;
  int32_t depth_ = 0;
  int32_t ids_[kLevels] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

class CMPackage;

// The SE groups the current field took from its map packages (the enemies'
// sounds); the field empties it when it ends.
class CMSeBankList {
 public:
  static constexpr int32_t kCapacity = 8;
  explicit CMSeBankList(CMSoundStackTarget* target = GetGameSoundStackTarget()) : target_(target) {}
  // The package chain the group files are looked up in.
  void Init(CMPackage* packages);
  // 0 when the id is listed already (or the list is full); else 1, also when
  // its bank is not in the packages.
  int32_t AddFromPackage(int32_t id);
  void UnloadAll();
  int32_t GetCount() const { return count_; }
  int32_t GetAt(int32_t i) const { return i >= 0 && i < count_ ? ids_[i] : -1; }

 private:
  CMSoundStackTarget* target_;
  CMPackage* packages_ = nullptr;
  int32_t count_ = 0;
  int32_t ids_[kCapacity] = {};
  bool reportedFull_ = false;
};

// Keeps one requested SE group (the element voices) in a buffer of its own,
// switching to another over a few frames; the owner steps it once a frame.
class CMSeBankLoader {
 public:
  static constexpr int32_t kNone = 808;
  static constexpr uint32_t kBufferSize = 40336;
  explicit CMSeBankLoader(CMSoundStackTarget* target = GetGameSoundStackTarget());
  ~CMSeBankLoader();
  void Request(int32_t id) { requested_ = id; }
  void Step();
  void Unload();
  uint32_t GetStep() const { return step_; }
  int32_t GetCurrent() const { return current_; }

 private:
  bool Switch();
  bool StartRead();
  bool WaitRead();
  bool Register();
  CMSoundStackTarget* target_;
  uint32_t step_ = 0;
  int32_t current_ = kNone, requested_ = kNone;
  uint32_t size_ = 0;  // bytes being read; 0 when the file was refused
  CMFileReader reader_;
  alignas(16) uint8_t buffer_[kBufferSize];
};
