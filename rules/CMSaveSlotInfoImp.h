// The memory-stick watch and the save slot information: whether the save on
// the memory stick is still the one the game last wrote or read.
#pragma once

#include <cstdint>
#include <string>

#include "iface/CMSaveMng.h"
#include "platform/SaveData.h"
#include "platform/Threads.h"

class CMMStickTask {
 public:
  virtual ~CMMStickTask() {
    if (state_) CMMStickTask::Stop();
  }
  virtual int Start() { return 1; }
  virtual void Stop() { state_ = 0; }
  void SetState(uint8_t s) { state_ = s; }
  uint8_t GetState() const { return state_; }
  void SetValue(int32_t v) { value_ = v; }
  int32_t GetValue() const { return value_; }

 private:
  uint8_t state_ = 0;
  int32_t value_ = 0;
};

// Values: 0 stopped, 1 started, 2 a stick was inserted, 3 it was removed.
class CMMStickWatch final : public CMMStickTask {
 public:
  ~CMMStickWatch() override;
  int Start() override;
  void Stop() override;
  threads::CallbackId CallbackId() const { return callback_; }

 private:
  threads::CallbackId callback_ = 0;
};
void CreateMStickWatch();
CMMStickWatch* GetMStickWatch();  // creates it when missing
CMMStickWatch* FindMStickWatch();  // null when none
void DestroyMStickWatch();
// The driver's event: 1 inserted, 2 removed; others ignored. Returns 0.
int OnMStickEvent(void* arg, int32_t event);

class CMSaveSlotInfoImp final : public CMSaveSlotInfo {
 public:
  CMSaveSlotInfoImp();
  ~CMSaveSlotInfoImp() override;
  bool Exists() override;
  bool IsUnchanged() override;
  // 1 when the creation and modification times equal the other's in every
  // field.
  int SameTimes(const CMSaveSlotInfoImp& other) const;
  const savedata::FolderStatus& Record() const { return *record_; }
  static const std::string& LastAskedPath();

 private:
  savedata::FolderStatus* record_;
  bool read_ = false;
};

CMSaveSlotInfo* MakeSaveSlotInfo();
