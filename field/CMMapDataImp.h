// The map data holder: the resident, map and event packs a field needs, the
// map and entry numbers, the saved positions, the flag bits and the music and
// sound-bank reservations of the next map. Each owner embeds one.
#pragma once

#include <cstdint>

#include "flow/COFieldPlay.h"
#include "graphics/CMLoadMng.h"
#include "iface/CMMapDataSave.h"
#include "iface/COFieldProc.h"

class CMPackage;
class CMPictureList;

class CMFieldPosition : public CMMapLocation {
 public:
  virtual uint16_t GetMapNo() { return mapNo; }
  virtual uint16_t GetEntryNo() { return entryNo; }
  virtual uint16_t GetSpare() { return spare; }
  virtual void SetSpare(uint16_t value) { spare = value; }
  // The names the event system knows: the town index is the spare value.
  int32_t GetMapNumber() override { return mapNo; }
  int16_t GetTownIndex() override { return static_cast<int16_t>(spare); }
  void SetTownIndex(int16_t index) override { spare = static_cast<uint16_t>(index); }

  uint16_t mapNo = 0;
  uint16_t entryNo = 0;
  uint16_t spare = 0;
  uint16_t phase = 0;
};

// One of the two stacks a reservation names (music or sound-effect banks), as
// the holder walks it: the id held at a level, cut back, load and move up.
class CMReserveStack {
 public:
  virtual ~CMReserveStack() = default;
  virtual int32_t GetAt(int32_t level) = 0;
  virtual void PopTo(int32_t level) = 0;
  virtual void Load(int32_t id) = 0;
  virtual void Push() = 0;
};

struct CMReserveEntry {
  uint8_t kind;  // 0 music, 1 sound-effect bank
  uint8_t level;
  int16_t id;
};

struct CMReserveList {
  static constexpr int kCapacity = 17;
  uint8_t count = 0;
  uint8_t nextMusicLevel = 0;
  uint8_t nextBankLevel = 0;
  uint8_t cursor = 0;
  CMReserveEntry entries[kCapacity] = {};
};

class CMMapDataImp final : public CMMapDataHolder, public CMMapDataSave {
 public:
  static constexpr uint32_t kEventPackNameSize = 64;

  CMMapDataImp();
  ~CMMapDataImp() override;
  CMMapDataImp(const CMMapDataImp&) = delete;
  CMMapDataImp& operator=(const CMMapDataImp&) = delete;

  CMFieldPosition* GetFieldPosition() { return &fieldPosition_; }
  const char* GetEventPackName() const { return eventPackName_; }
  CMPictureList* GetPictureChain();
  CMLoadTaskImp* GetResidentTask() override { return &residentTask_; }
  CMLoadTaskImp* GetMapTask() { return &mapTask_; }
  CMLoadTaskImp* GetEventTask() { return &eventTask_; }
  CMPackage* GetTaskPackage(int32_t i);
  void SetTaskPackage(int32_t i, CMPackage* package);

  uint8_t GetFlag0() { return Flag(0); }
  void SetFlag0(uint8_t on) { SetFlag(0, on); }
  uint8_t GetFlag1() { return Flag(1); }
  void SetFlag1(uint8_t on) { SetFlag(1, on); }
  uint8_t GetFlag2() { return Flag(2); }
  void SetFlag2(uint8_t on) { SetFlag(2, on); }
  uint8_t GetFlag3() { return Flag(3); }
  void SetFlag3(uint8_t on) { SetFlag(3, on); }
  uint8_t GetFlag4() { return Flag(4); }
  void SetFlag4(uint8_t on) { SetFlag(4, on); }
  uint8_t GetFlag5() { return Flag(5); }
  void SetFlag5(uint8_t on) { SetFlag(5, on); }
  uint8_t GetFlag6() { return Flag(6); }
  void SetFlag6(uint8_t on) { SetFlag(6, on); }
  uint8_t GetFlag7() override { return Flag(7); }
  void SetFlag7(uint8_t on) override { SetFlag(7, on); }
  uint8_t GetFlag8() { return Flag(8); }
  void SetFlag8(uint8_t on) { SetFlag(8, on); }

  float* GetSavedPlayerPosition() { return savedPlayerPosition_; }
  float* GetSavedCompanionPosition() { return savedCompanionPosition_; }
  // The running event script's word, 0 without one.
  int32_t GetEventValue();
  uint16_t GetPhase() { return fieldPosition_.phase; }
  void SetPhase(uint16_t phase) { fieldPosition_.phase = phase; }

  // The event system's names.
  CMMapLocation* GetLocation() override { return &fieldPosition_; }
  CMPictureLink* BuildPictureChain() override;

  void LoadMapPack(int32_t mapNo, int32_t entryNo) override;
  // Nothing is queued (one message) for a name that does not make a task
  // name; TryLoadEventPack says so.
  void LoadEventPack(const char* name) override { TryLoadEventPack(name); }
  bool TryLoadEventPack(const char* name);
  void ReleaseMapPacks() override;
  // Field play's names for the reservations and the flag word.
  void ClearReserved() override { ClearReserves(); }
  void ReserveMusic(int32_t n) override { AddReserveA(n); }
  void ReserveSe(int32_t n) override { AddReserveB(n); }
  // The sound stacks do not yet answer what a level holds: nothing to trim
  // or load until they do.
  void TrimReserved() override { TrimStacks(nullptr, nullptr); }
  void LoadReserved() override { PushReserves(nullptr, nullptr); }
  uint32_t* GetFlags() override { return &flags_; }
  void SetEventWord(int16_t value) override { eventWord_ = value; }
  int16_t GetEventWord() override { return eventWord_; }
  int32_t GetLoadedEntry() override { return fieldPosition_.entryNo; }
  // The new count, or 0 when the list is full (an eighteenth entry is
  // refused and logged).
  int32_t AddReserveA(int32_t id) { return AddReserve(0, id); }
  int32_t AddReserveB(int32_t id) { return AddReserve(1, id); }
  const CMReserveList& GetReserves() const { return reserves_; }
  void ClearReserves() { reserves_ = CMReserveList{}; }
  void TrimStacks(CMReserveStack* music, CMReserveStack* banks);
  void PushReserves(CMReserveStack* music, CMReserveStack* banks);
  void PrepareField() override {}  // the holder has nothing to ready before a field is made
  bool IsLoadIdle() override;

  void LoadState(uint32_t version, CMBitReader* reader) override;
  void SaveState(CMBitWriter* writer) override;
  static uint32_t VramModeForMap(int32_t mapNo);
  void SetVramModeForMap(int32_t mapNo);

  static const char* ResidentPath(int language);
  // "mapdata/m%03d[suffix].lzs" into out (at least 32 bytes).
  static void MapPackPath(int32_t mapNo, int language, char* out, uint32_t size);

 private:
  uint8_t Flag(int bit) const { return static_cast<uint8_t>(flags_ >> bit & 1u); }
  void SetFlag(int bit, uint8_t on) { flags_ = on ? flags_ | 1u << bit : flags_ & ~(1u << bit); }
  int32_t AddReserve(uint8_t kind, int32_t id);
  static void Release(CMLoadTaskImp* task);

  uint32_t flags_ = 1u << 7;
  int16_t eventWord_ = 0;
  float savedPlayerPosition_[4] = {0, 0, 0, 1.0f};
  float savedCompanionPosition_[4] = {0, 0, 0, 1.0f};
  CMLoadTaskImp residentTask_;
  CMLoadTaskImp mapTask_;
  CMLoadTaskImp eventTask_;
  CMFieldPosition fieldPosition_;
  char eventPackName_[kEventPackNameSize] = {};
  CMReserveList reserves_;
  CMPictureLink links_[3];
};
