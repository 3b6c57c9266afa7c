// The ad-hoc link test: starts the link, waits for the connection, moves a
// two-entry selection and ends as soon as the peer's record has arrived. No
// process id builds it.
#pragma once

#include <cstdint>

#include "flow/CMProc.h"
#include "vtg/VtgMath.h"

class CMDebugText;

class COComMainProc : public CMProc {
 public:
  static CMProc* Factory();
};

class COComMainProcImp final : public COComMainProc {
 public:
  enum Step : int32_t { kStart, kWaitConnection, kConnected };
  static constexpr uint8_t kArea = 54;

  COComMainProcImp();
  ~COComMainProcImp() override;
  // 1 once a record from the peer has been taken.
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext* context) override;
  void EndFrame() override {}

  int32_t GetStep() const { return step_; }
  int32_t GetSelection() const { return selection_; }

 private:
  VtgMatrix view_ = {};  // identity from the constructor
  int32_t step_ = kStart;
  int32_t selection_ = 0;  // 0 "EXIT", 1 "VS"
  CMDebugText* printer_ = nullptr;
};
