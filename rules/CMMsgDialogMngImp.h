// The system message dialogs over the host's message dialog: error codes,
// UTF-8 texts and the texts of message group 172.
#pragma once

#include <cstdint>
#include <string>

#include "iface/CMMsgDialogMng.h"
#include "platform/SaveData.h"

int32_t GetMsgDialogLanguage();

class CMMsgDialog {
 public:
  virtual ~CMMsgDialog() = default;
  virtual int Update() = 0;
  virtual int StartError(uint32_t code) = 0;
  virtual int StartErrorKeep(uint32_t code) = 0;
  virtual int StartText(const char* text) = 0;
  virtual int StartMessage(int32_t id) = 0;
  virtual int32_t GetButton() = 0;
  int32_t state = 0;  // 0 none, 1 showing, 2 finished
  uint32_t options = 0;
};

// The fields of the platform block the dialog fills.
struct CMMsgDialogBlock {
  int32_t language = 0, buttonAssign = 0, mode = 0;
  int32_t priorities[4] = {};
  uint32_t code = 0, options = 0;
  char text[512] = {};
};

class CMMsgDialogImp final : public CMMsgDialog {
 public:
  int Update() override;
  int StartError(uint32_t code) override;
  int StartErrorKeep(uint32_t code) override { return StartError(code); }
  int StartText(const char* text) override;
  int StartMessage(int32_t id) override;
  int32_t GetButton() override;
  const CMMsgDialogBlock& Block() const { return block_; }

 private:
  void Fill();
  int Begin();
  CMMsgDialogBlock block_{};
  savedata::MsgDialog platform_;
};

class CMMsgDialogMngImp final : public CMMsgDialogMng {
 public:
  ~CMMsgDialogMngImp() override { delete dialog_; }
  void SetOptionText() override { options_ = 1; }
  void SetOptionYesNo() override { options_ = 272; }
  void ShowText(const char* utf8) override;
  int ShowError(uint32_t code) override;
  int ShowErrorKeep(uint32_t code) override;
  int ShowMessage(int32_t id) override;
  int32_t GetState() override;
  int32_t GetButton() override { return dialog_ ? dialog_->GetButton() : kBack; }
  int Service() override;
  CMMsgDialog* Dialog() const { return dialog_; }

 private:
  bool Replace();
  CMMsgDialog* dialog_ = nullptr;
  uint32_t options_ = 0;
};

// The messages ShowMessage reads (tests); null: the text resources'.
class CMMessage;
void SetMsgDialogMessages(CMMessage* messages);

// The last state Service reported.
int32_t GetMsgDialogLastState();
CMMsgDialogMng* MakeMsgDialogMng();
