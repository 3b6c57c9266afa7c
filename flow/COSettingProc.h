// The two-choice setting screen (process 21): the left or the right option of
// one setting, stored in the global flag on confirm or cancel, after which the
// screen asks for process 2.
#pragma once

#include <cstdint>

#include "flow/CMProc.h"

class CMWindowText;

class COSettingProc : public CMProc {
 public:
  static CMProc* Factory();
};

class COSettingProcImp final : public COSettingProc {
 public:
  enum Window { kTitle, kCursor, kRow0, kLeft, kRight, kRow1, kWindows };
  COSettingProcImp();
  ~COSettingProcImp() override;
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}

  uint8_t GetChoice() const { return choice_; }
  int32_t GetRow() const { return row_; }
  CMWindowText* GetWindow(int i) const { return i >= 0 && i < kWindows ? windows_[i] : nullptr; }

 private:
  void Highlight();

  uint8_t choice_ = 0;  // 1 the left option, 0 the right
  int32_t row_ = 0;
  CMWindowText* windows_[kWindows] = {};
};
