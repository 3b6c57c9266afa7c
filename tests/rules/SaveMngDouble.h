// A test double of the save manager, its slot information and the message
// dialogs with the smallest behaviour, for the tests of the screens above
// them. Each logs what it was asked, one line per call, and finishes with the
// answers of a script that tests set.
#pragma once

#include <cstdint>
#include <cstdio>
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
  int ShowError(uint32_t) override { return 0; }
  int ShowErrorKeep(uint32_t) override { return 0; }
  int ShowMessage(int32_t) override { return 0; }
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

namespace savedouble {
inline SaveStandInScript g_script;
inline std::vector<std::string> g_log;
inline size_t g_nextResult = 0;
inline size_t g_nextButton = 0;
inline void Log(std::string line) { g_log.push_back(std::move(line)); }
}  // namespace savedouble
using namespace savedouble;

inline SaveStandInScript& GetSaveStandInScript() { return g_script; }
inline std::vector<std::string>& GetSaveStandInLog() { return g_log; }

inline void ResetSaveStandIn() {
  g_script = {};
  g_log.clear();
  g_nextResult = 0;
  g_nextButton = 0;
}

inline bool CMSaveSlotInfoStandIn::Exists() {
  Log("SlotExists");
  return g_script.slotExists;
}

inline bool CMSaveSlotInfoStandIn::IsUnchanged() {
  Log("IsSlotUnchanged");
  return g_script.slotUnchanged;
}

inline bool CMSaveMngStandIn::Start(int32_t op, int32_t slot, uint8_t* data, uint32_t size, const char* texts) {
  (void)data, (void)texts;
  Log("Start " + std::to_string(op) + " " + std::to_string(slot) + " " + std::to_string(size));
  if (g_script.startFails) return false;
  state_ = kRunning;
  updatesLeft_ = g_script.updatesToFinish;
  result_ = g_nextResult < g_script.results.size() ? g_script.results[g_nextResult++] : g_script.result;
  return true;
}

inline void CMSaveMngStandIn::Update() {
  if (state_ == kRunning && --updatesLeft_ <= 0) state_ = kFinished;
}

inline int32_t CMSaveMngStandIn::GetSaveDataStatusWord() {
  Log("GetSaveDataStatusWord");
  return g_script.statusWord;
}

inline void CMMsgDialogMngStandIn::SetOptionText() { Log("SetOptionText"); }
inline void CMMsgDialogMngStandIn::SetOptionYesNo() { Log("SetOptionYesNo"); }

inline void CMMsgDialogMngStandIn::ShowText(const char* utf8) {
  if (state_ == kShowing) return;
  Log(std::string("ShowText ") + (utf8 ? utf8 : ""));
  state_ = kShowing;
  button_ = g_nextButton < g_script.buttons.size() ? g_script.buttons[g_nextButton++] : g_script.button;
}

inline int CMMsgDialogMngStandIn::Service() {
  if (state_ == kShowing) state_ = kFinished;
  return state_;
}

inline CMSaveMng* MakeSaveMngStandIn() { return new CMSaveMngStandIn; }
inline CMMsgDialogMng* MakeMsgDialogMngStandIn() { return new CMMsgDialogMngStandIn; }
inline CMSaveSlotInfo* MakeSaveSlotInfoStandIn() { return new CMSaveSlotInfoStandIn; }
