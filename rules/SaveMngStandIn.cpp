// STAND-IN (rules): scripted save operations, slot information and dialogs
// that log every call.
#include "rules/SaveMngStandIn.h"

#include <cstdio>

namespace {

SaveStandInScript g_script;
std::vector<std::string> g_log;
size_t g_nextResult = 0;
size_t g_nextButton = 0;

void Log(std::string line) { g_log.push_back(std::move(line)); }

}  // namespace

SaveStandInScript& GetSaveStandInScript() { return g_script; }
std::vector<std::string>& GetSaveStandInLog() { return g_log; }

// Objects already made keep their state, result and button; only the script, log and list
// positions start over.
void ResetSaveStandIn() {
  g_script = {};
  g_log.clear();
  g_nextResult = 0;
  g_nextButton = 0;
}

bool CMSaveSlotInfoStandIn::Exists() {
  Log("SlotExists");
  return g_script.slotExists;
}

bool CMSaveSlotInfoStandIn::IsUnchanged() {
  Log("IsSlotUnchanged");
  return g_script.slotUnchanged;
}

bool CMSaveMngStandIn::Start(int32_t op, int32_t slot, uint8_t* data, uint32_t size, const char* texts) {
  (void)data, (void)texts;
  Log("Start " + std::to_string(op) + " " + std::to_string(slot) + " " + std::to_string(size));
  // A refused start is logged but uses up no scripted result and leaves the state as it was.
  if (g_script.startFails) return false;
  state_ = kRunning;
  updatesLeft_ = g_script.updatesToFinish;
  // The result is fixed at the start: with two listed results, a third Start takes the single
  // fallback.
  result_ = g_nextResult < g_script.results.size() ? g_script.results[g_nextResult++] : g_script.result;
  return true;
}

void CMSaveMngStandIn::Update() {
  // A count of 1 or less finishes on the first Update; the finished state then stays until the
  // next Start.
  if (state_ == kRunning && --updatesLeft_ <= 0) state_ = kFinished;
}

int32_t CMSaveMngStandIn::GetSaveDataStatusWord() {
  Log("GetSaveDataStatusWord");
  return g_script.statusWord;
}

void CMMsgDialogMngStandIn::SetOptionText() { Log("SetOptionText"); }
void CMMsgDialogMngStandIn::SetOptionYesNo() { Log("SetOptionYesNo"); }

void CMMsgDialogMngStandIn::ShowText(const char* utf8) {
  // While a dialog shows, another text is dropped without a log line or a scripted button.
  if (state_ == kShowing) return;
  Log(std::string("ShowText ") + (utf8 ? utf8 : ""));
  state_ = kShowing;
  button_ = g_nextButton < g_script.buttons.size() ? g_script.buttons[g_nextButton++] : g_script.button;
}

int CMMsgDialogMngStandIn::Service() {
  // One Service call ends the dialog, whichever button ShowText picked.
  if (state_ == kShowing) state_ = kFinished;
  return state_;
}

// Each call makes a new object, which the caller owns.
CMSaveMng* MakeSaveMngStandIn() { return new CMSaveMngStandIn; }
CMMsgDialogMng* MakeMsgDialogMngStandIn() { return new CMMsgDialogMngStandIn; }
CMSaveSlotInfo* MakeSaveSlotInfoStandIn() { return new CMSaveSlotInfoStandIn; }
