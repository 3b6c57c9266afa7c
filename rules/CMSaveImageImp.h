// The save image: the 2816 bytes of one save file, written from and read into
// the game state through two bit streams (B: the save block, A: header,
// settings, the process manager's position, the field's state and the event
// variables), the three texts of the save dialog, the save folder it came
// from and up to twelve extra words. Game thread only.
#pragma once

#include <cstdint>

#include "iface/CMSaveImage.h"
#include "rules/CMSaveLayout.h"

class CMSaveSlotInfo;
class CMMessage;

// The messages the dialog texts read: these when set (tools, tests), else the
// text resources'.
void SetSaveTextMessages(CMMessage* messages);

class CMSaveImageImp final : public CMSaveImage {
 public:
  CMSaveImageImp();
  ~CMSaveImageImp() override;
  CMSaveImageImp(const CMSaveImageImp&) = delete;
  CMSaveImageImp& operator=(const CMSaveImageImp&) = delete;

  bool DoLoad(int32_t kind) override { return Load(kind); }
  bool DoSave(int32_t kind) override { return Save(kind); }
  // Kinds 0 and 1 the full load (false, with nothing changed, for a broken
  // file), 2 the block alone (false unless stream B's marker follows it).
  bool Load(int32_t kind) override;
  bool Save(int32_t kind) override;
  bool LoadInto(CMProc* object) override;
  bool SaveFrom(CMProc* object) override;
  uint8_t* GetData() override { return data_; }
  void CopyIn(const uint8_t* source, uint32_t n) override;
  uint32_t GetDataSize() override { return kDataSize; }
  bool CanSaveNow() override;
  void MakeTitleText(char* out, uint32_t size) override;
  void MakeSavedataTitleText(char* out, uint32_t size) override;
  void MakeDetailText(char* out, uint32_t size) override;
  bool ReadHeader() override;
  uint8_t GetClearCount() override { return clearCount_; }
  void SetClearCount(uint8_t count) override { clearCount_ = count; }
  void SetAreaId(uint32_t id) override { areaId_ = id; }
  bool SlotExists() override;
  bool IsSlotUnchanged() override;
  int32_t GetExtraWords(uint32_t* out) override;
  void SetExtraWords(const uint32_t* words, int32_t count) override;

  bool IsCleared() const { return cleared_ != 0; }
  int32_t GetVersion() const { return version_; }
  uint32_t GetAreaId() const { return areaId_; }
  // Why the last full load refused the data ("" after one that loaded).
  const char* GetBrokenReason() const { return broken_; }
  // Bytes of each stream the last full save wrote (markers included).
  uint32_t GetWrittenA() const { return writtenA_; }
  uint32_t GetWrittenB() const { return writtenB_; }

 private:
  bool FullLoad(CMProc* object);
  bool FullSave(CMProc* object);
  bool BlockOnlyLoad();
  bool BlockOnlySave();
  // Keeps what the getters answer from a header just read.
  void TakeHeader(const SavedHeader& h);

  uint8_t cleared_ = 0;
  uint8_t clearCount_ = 0;
  int32_t version_ = 0;
  uint32_t areaId_ = 0;
  CMSaveSlotInfo* slotInfo_ = nullptr;
  uint8_t data_[kDataSize] = {};
  uint32_t extraCount_ = 0;
  uint32_t extraWords_[kMaxExtraWords] = {};
  char broken_[64] = {};
  uint32_t writtenA_ = 0;
  uint32_t writtenB_ = 0;
};
