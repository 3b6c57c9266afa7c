// The CPU clock controller: requested frequencies on a small stack, so nested
// screens restore the frequency of the screen below them.
#pragma once

#include <cstdint>

class CMCpuClockMng {
 public:
  virtual ~CMCpuClockMng() = default;
  virtual void SetClock(int mhz) = 0;
  virtual void PushClock(int mhz) = 0;
  virtual void ApplyClock() = 0;  // pushes the top again
  virtual void PopClock() = 0;
};

class CMCpuClockMngPsp final : public CMCpuClockMng {
 public:
  static constexpr int kDepth = 5;

  void SetClock(int mhz) override;
  // A push past the fifth entry is ignored with a report.
  void PushClock(int mhz) override;
  void ApplyClock() override;
  // Popping the last entry (or an empty stack) is ignored with a report, so
  // the clock never falls back to an undefined value.
  void PopClock() override;

  int16_t GetIndex() const { return index_; }
  uint16_t GetTop() const { return index_ < 0 ? 0 : stack_[index_]; }

 private:
  int16_t index_ = -1;
  uint16_t stack_[kDepth] = {};
};

CMCpuClockMng* GetCpuClockMng();
