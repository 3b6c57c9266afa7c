// STAND-IN (rules): the save manager, its slot information and the message
// dialogs with the smallest behaviour, until the save service lands; then this
// header and SaveMngStandIn.cpp go. Each logs what it was asked, one line per call, and
// finishes with the answers of a script that tests set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "iface/CMMsgDialogMng.h"
#include "iface/CMSaveMng.h"

struct SaveStandInScript {
  // Results of the save operations in order; past the list, `result`.
  std::vector<int32_t> results;
  int32_t result = 7;  // an access error: a load returns to the menu
  int32_t statusWord = CMSaveMng::kSuccess;
  int32_t updatesToFinish = 1;  // Update calls from Start to the finished state
  bool slotExists = false;
  bool slotUnchanged = false;
  bool startFails = false;  // Start refuses
  // Buttons of the dialogs in order; past the list, `button`.
  std::vector<int32_t> buttons;
  int32_t button = CMMsgDialogMng::kNo;
};
SaveStandInScript& GetSaveStandInScript();
// "Start 3 0 2816", "SlotExists", "ShowText ...", in call order.
std::vector<std::string>& GetSaveStandInLog();
// The script back to its defaults and the log emptied.
void ResetSaveStandIn();

// The save folder's information: exists and unchanged by the script.
class CMSaveSlotInfoStandIn final : public CMSaveSlotInfo {
 public:
  bool Exists() override;
  bool IsUnchanged() override;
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
CMSaveSlotInfo* MakeSaveSlotInfoStandIn();
CMMsgDialogMng* MakeMsgDialogMngStandIn();
