// STAND-IN (rules): the save image, save manager and message dialogs with the
// smallest behaviour, until the save code lands; then this header and
// SaveMngStandIn.cpp go. Each logs what it was asked, one line per call, and
// finishes with the answers of a script that tests set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "iface/CMMsgDialogMng.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSaveMng.h"

struct SaveStandInScript {
  // Results of the save operations in order; past the list, `result`.
  std::vector<int32_t> results;
  int32_t result = 7;  // an access error: a load returns to the menu
  int32_t statusWord = CMSaveMng::kSuccess;
  int32_t updatesToFinish = 1;  // Update calls from Start to the finished state
  bool slotExists = false;
  // Buttons of the dialogs in order; past the list, `button`.
  std::vector<int32_t> buttons;
  int32_t button = CMMsgDialogMng::kNo;
};
SaveStandInScript& GetSaveStandInScript();
// "SetExtraWords 2 226 75", "Start 3 0 2816", "ShowText ...", in call order.
std::vector<std::string>& GetSaveStandInLog();
// The script back to its defaults and the log emptied.
void ResetSaveStandIn();

class CMSaveImageImp final : public CMSaveImage {
 public:
  static constexpr uint32_t kDataSize = 2816;
  void SetClearCount(uint8_t count) override { (void)count; }
  bool DoLoad(int32_t kind) override { return (void)kind, false; }
  bool ReadHeader() override { return false; }
  void SetExtraWords(const uint32_t* words, int32_t count) override;
  bool SlotExists() override;
  uint8_t* GetData() override { return data_; }
  uint32_t GetDataSize() override { return kDataSize; }
  int32_t GetExtraCount() const { return extraCount_; }
  const uint32_t* GetExtraWords() const { return extra_; }

 private:
  uint32_t extra_[kMaxExtraWords] = {};
  int32_t extraCount_ = 0;
  uint8_t data_[kDataSize] = {};
};

class CMSaveMngStandIn final : public CMSaveMng {
 public:
  bool Start(int32_t op, int32_t slot, uint8_t* data, uint32_t size, const char* texts) override;
  void Update() override;
  void Draw(VtgPacket* packet) override { (void)packet; }
  void Service() override {}
  int32_t GetState() override { return state_; }
  int32_t GetResult() override { return result_; }
  int32_t GetSaveDataStatusWord() override;

 private:
  int32_t state_ = kIdle;
  int32_t result_ = 0;
  int32_t updatesLeft_ = 0;
};

class CMMsgDialogMngStandIn final : public CMMsgDialogMng {
 public:
  void SetOptionText() override;
  void SetOptionYesNo() override;
  void ShowText(const char* utf8) override;
  int32_t GetState() override { return state_; }
  int32_t GetButton() override { return state_ == kNone ? kBack : button_; }
  int Service() override;

 private:
  int32_t state_ = kNone;
  int32_t button_ = kBack;
};

CMSaveMng* MakeSaveMngStandIn();
CMMsgDialogMng* MakeMsgDialogMngStandIn();
