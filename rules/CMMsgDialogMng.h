// The message dialog manager as the frame loop services it.
#pragma once

class CMMsgDialogMng {
 public:
  virtual ~CMMsgDialogMng() = default;
  virtual int Service() = 0;
};
CMMsgDialogMng* GetMsgDialogMng();  // null while no dialog is open
