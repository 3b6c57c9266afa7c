// The platform message dialog: one text with a confirm button or yes and no.
#pragma once

#include <cstdint>

class CMMsgDialogMng {
 public:
  enum State : int32_t { kNone = 0, kShowing = 1, kFinished = 2 };
  enum Button : int32_t { kYes = 1, kNo = 2, kBack = 3 };
  virtual ~CMMsgDialogMng() = default;
  virtual void SetOptionText() = 0;    // the next dialog has one confirm button
  virtual void SetOptionYesNo() = 0;   // yes and no, no as default
  virtual void ShowText(const char* utf8) = 0;  // at most 512 bytes; nothing while one shows
  // Error-code dialogs and message `id` of group 172; 1 started, 0 refused.
  virtual int ShowError(uint32_t code) = 0;
  virtual int ShowErrorKeep(uint32_t code) = 0;
  virtual int ShowMessage(int32_t id) = 0;
  virtual int32_t GetState() = 0;
  virtual int32_t GetButton() = 0;     // kBack also without a dialog
  virtual int Service() = 0;           // once per frame from the frame loop
};

using CMMsgDialogMngFactory = CMMsgDialogMng* (*)();
void BindMsgDialogMng(CMMsgDialogMngFactory factory);
void CreateMsgDialogMng();
// Keeps a dialog that is still showing; non-zero when it was deleted.
int DestroyMsgDialogMng();
CMMsgDialogMng* GetMsgDialogMng();  // null while none exists
