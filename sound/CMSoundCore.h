// The game-side layer over the sound library: its lifetime on the game heap,
// a fixed table of the sounds started and one of the banks opened, in the
// game's units (volume 0..1, pan -1..1, pitch as a ratio). The sound manager
// owns the one core and locks around it; the core takes no lock.
#pragma once

#include <cstdint>

class CMSoundCore {
 public:
  static constexpr int32_t kInstances = 32;
  static constexpr int32_t kBanks = 35;
  static constexpr int32_t kSeSlots = 35;
  static constexpr int32_t kMusicSlots = 4;
  static constexpr uint32_t kStreamHeaderSize = 10240;
  static constexpr uint32_t kStreamPathSize = 271;
  static constexpr uint32_t kStreamPathLimit = 256;  // a full body path this long or longer is refused

  struct Instance {
    int32_t handle;  // library sound, -1 = free
    int32_t bank;
    int32_t sound;
    uint8_t used;
    // The last volume (0..128), pan (turns) and pitch sent, for the debug
    // views and tests; -1, 0 and 1 until then.
    int32_t sentLevel;
    float sentPan;
    float sentPitch;
  };
  struct BankRecord {
    int32_t res;  // library resource, -1 = free
    void* data;
    uint8_t keep;  // the image is not ours to free
  };

  CMSoundCore();
  ~CMSoundCore();
  CMSoundCore(const CMSoundCore&) = delete;
  CMSoundCore& operator=(const CMSoundCore&) = delete;

  void Init();
  void Term();
  void Update();
  void UpdateMusic() {}

  int32_t LoadBankFile(const char* path, bool useStaticBuffer);
  int32_t RegisterBankImage(const void* image, uint32_t size);
  void UnloadBank(int32_t record);
  void ReleaseBankRecord(int32_t record);

  int32_t PlayWave(int32_t record, int32_t n);
  int32_t PlaySeq(int32_t record, int32_t group, int32_t n);
  int32_t FindInstance(int32_t record, int32_t sound) const;
  void StopInstance(int32_t i);
  void StopBySound(int32_t record, int32_t sound) { StopInstance(FindInstance(record, sound)); }
  void StopBank(int32_t record);
  bool IsInstancePlaying(int32_t i) const;
  void SetInstanceVolume(int32_t i, float v);
  void SetInstancePitch(int32_t i, float ratio);
  void SetInstancePan(int32_t i, float pan);
  void SetMasterVolume(float v);
  void SetReverb(int32_t type, float depth);

  int32_t LoadSeBank(const char* path);
  int32_t RegisterSeBank(const void* image, uint32_t size);
  void UnloadSeBank(int32_t slot);
  int32_t PlaySe(int32_t slot, int32_t group, int32_t n);
  void StopSe(int32_t i) {
    if (i >= 0) StopInstance(i);
  }
  void SetSePan(int32_t i, float pan);
  void SetSeVolume(int32_t i, float v);
  void SetSePitch(int32_t i, float ratio);

  int32_t LoadMusicBank(const char* path);
  void UnloadMusicBank(int32_t slot);
  int32_t PlayMusic(int32_t slot);
  int32_t FindMusicInstance() const;
  void StopMusic();
  void SetMusicVolume(int32_t slot, float v);

  int32_t OpenStream(const char* headerPath, const char* bodyPath);
  void CloseStream();
  void UnloadStreamBank() { CloseStream(); }
  void StopStream();
  int32_t FindStreamInstance() const;
  bool IsStreamPlaying() const { return IsInstancePlaying(FindStreamInstance()); }
  void SetStreamVolume(float v) { SetInstanceVolume(FindStreamInstance(), v); }
  void StopStreamIfNotPreloaded();
  int32_t PreloadStream(int32_t n);
  int32_t StartStream(int32_t n);
  int32_t GetStreamStatusBit5() const;

  // The library's units: volume 0..128 (clamped, truncated), pan as a
  // fraction of a turn (a quarter to either side), an SE pitch ratio.
  static int VolumeLevel(float v);
  static float PanTurn(float pan);
  static float SePitch(float ratio) { return ratio < 0.0f ? 0.01f : ratio; }

  // For the manager and tests.
  const Instance& GetInstance(int32_t i) const { return instances_[i]; }
  const BankRecord& GetBankRecord(int32_t r) const { return banks_[r]; }
  int32_t GetSeSlotRecord(int32_t slot) const { return slot >= 0 && slot < kSeSlots ? seSlots_[slot] : -1; }
  int32_t GetMusicSlotRecord(int32_t slot) const { return slot >= 0 && slot < kMusicSlots ? musicSlots_[slot] : -1; }
  int32_t GetStreamRecord() const { return streamSlot_; }

 private:
  bool IsUsed(int32_t i) const { return i >= 0 && i < kInstances && instances_[i].handle != -1; }
  bool IsOpen(int32_t r) const { return r >= 0 && r < kBanks && banks_[r].res != -1; }
  int32_t FreeRecord() const;
  int32_t Start(int32_t record, int32_t sound, int32_t handle);
  int32_t FreeInstance() const;
  // Unloads the bank a slot of the SE or the music table holds and frees the slot.
  void UnloadSlot(int32_t* slots, int32_t count, int32_t slot);

  Instance instances_[kInstances];
  BankRecord banks_[kBanks];
  int32_t seSlots_[kSeSlots];
  int32_t musicSlots_[kMusicSlots];
  int32_t streamSlot_ = -1;
  uint8_t initialised_ = 0;
  char streamPath_[kStreamPathSize] = {};
  alignas(16) uint8_t streamHeader_[kStreamHeaderSize];
  int32_t streamInstance_ = -1;
  uint8_t preloaded_ = 0;
};
