// The message dialog manager: at most one dialog, serviced once per frame.
#include "rules/CMMsgDialogMngImp.h"

#include <cstdio>
#include <cstring>

#include "core/CMSystemConfig.h"
#include "core/CMWString.h"
#include "rules/CMSaveMngImp.h"
#include "ui/CMMessage.h"
#include "ui/CMTextResource.h"

namespace {

// Lives outside the manager, so it can be read without one.
int32_t g_lastState = 0;
// Not owned. Must stay alive while set; null goes back to the text resource's messages.
CMMessage* g_messages = nullptr;

int32_t Language() {
  CMSystemConfig* config = GetSystemConfig();
  return config ? config->GetLanguage() : 1;
}

}  // namespace

// Languages 0, 2 and 3 have no case of their own and take the system's language, as does any
// unknown number.
int32_t GetMsgDialogLanguage() {
  switch (Language()) {
    case 1:
    case 4:
      return 1;
    case 5:
      return 2;
    case 6:
      return 4;
    case 7:
      return 5;
    case 8:
      return 3;
    default:
      return savedata::GetSystemLanguage();
  }
}

// Resets the whole block, so it must run before a start method sets its own fields; nothing of an
// earlier start remains.
void CMMsgDialogImp::Fill() {
  block_ = CMMsgDialogBlock{};
  block_.language = GetMsgDialogLanguage();
  const int32_t lang = Language();
  block_.buttonAssign = lang == 0 || lang == 2 || lang == 3 ? 0 : 1;
  const int32_t priorities[4] = {25, 27, 26, 24};
  std::memcpy(block_.priorities, priorities, sizeof priorities);
}

// The state becomes 1 only when the platform accepts the start. After a failure Update does
// nothing and Replace may discard the dialog.
int CMMsgDialogImp::Begin() {
  if (platform_.InitStart(block_.mode, block_.code, block_.text, block_.options) != 0) return 0;
  state = 1;
  return 1;
}

int CMMsgDialogImp::StartError(uint32_t code) {
  Fill();
  block_.mode = 0;
  block_.code = code;
  block_.options = 0;
  return Begin();
}

int CMMsgDialogImp::StartText(const char* text) {
  Fill();
  block_.mode = 1;
  block_.options = options;
  CopyUtf8Cut(block_.text, sizeof block_.text, text ? text : "", 4096);
  return Begin();
}

// Messages set by SetMsgDialogMessages win over the text resource. A negative id or a missing
// message still opens the dialog, with empty text.
int CMMsgDialogImp::StartMessage(int32_t id) {
  CMWString text;
  CMTextResource* resources = GetTextResource();
  CMMessage* messages = g_messages ? g_messages : resources ? resources->GetMessage() : nullptr;
  const uint16_t* m = messages && id >= 0 ? messages->GetMessage(172, static_cast<uint32_t>(id)) : nullptr;
  static const uint16_t kEmpty[1] = {0};
  text.Assign(m ? m : kEmpty);
  char utf8[512];
  text.ToUtf8(utf8, sizeof utf8);
  return StartText(utf8);
}

// Follows the platform's status once per frame: 2 needs an update each time, 3 asks for the
// shutdown, and 0 means it is over. Since state 1 is set only after a successful start, 0 here is
// an end and not a dialog yet to begin.
int CMMsgDialogImp::Update() {
  if (state != 1) return 0;
  int r = 0;
  switch (platform_.GetStatus()) {
    case 0:
      state = 2;
      break;
    case 2:
      r = platform_.Update();
      if (r < 0) std::printf("sceUtilityMsgDialogUpdate failed - %x\n", static_cast<unsigned>(r));
      break;
    case 3:
      r = platform_.ShutdownStart();
      if (r < 0) std::printf("sceUtilityMsgDialogShutdownStart failed - %x\n", static_cast<unsigned>(r));
      break;
    default:
      break;  // starting or closing
  }
  return r;
}

// Anything outside 0..2 is reported as 3.
int32_t CMMsgDialogImp::GetButton() {
  const int32_t b = platform_.Button();
  return b >= 0 && b <= 2 ? b : 3;
}

// A running dialog is never replaced, so the Show calls do nothing until it ends; one that
// finished or failed to start is deleted here.
bool CMMsgDialogMngImp::Replace() {
  if (dialog_ && dialog_->state == 1) return false;
  delete dialog_;
  dialog_ = new CMMsgDialogImp;
  // Must be set before the start, as StartText copies it into the block.
  dialog_->options = options_;
  return true;
}

void CMMsgDialogMngImp::ShowText(const char* utf8) {
  if (Replace()) dialog_->StartText(utf8);
}
int CMMsgDialogMngImp::ShowError(uint32_t code) { return Replace() ? dialog_->StartError(code) : 0; }
int CMMsgDialogMngImp::ShowErrorKeep(uint32_t code) { return Replace() ? dialog_->StartErrorKeep(code) : 0; }
int CMMsgDialogMngImp::ShowMessage(int32_t id) { return Replace() ? dialog_->StartMessage(id) : 0; }

int32_t CMMsgDialogMngImp::GetState() {
  if (!dialog_) return kNone;
  return dialog_->state == 1 || dialog_->state == 2 ? dialog_->state : kNone;
}

int CMMsgDialogMngImp::Service() {
  if (!dialog_) return 0;
  const int r = dialog_->Update();
  // Taken after the update, so the frame in which the dialog ends already records 2. Without a
  // dialog the earlier value stays.
  g_lastState = GetState();
  return r;
}

void SetMsgDialogMessages(CMMessage* messages) { g_messages = messages; }

int32_t GetMsgDialogLastState() { return g_lastState; }
CMMsgDialogMng* MakeMsgDialogMng() { return new CMMsgDialogMngImp; }
