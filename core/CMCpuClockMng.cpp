// The CPU clock stack over the platform's clock setting.
#include "core/CMCpuClockMng.h"

#include <cstdio>

#include "platform/Power.h"

// Each push stores a frequency and sets it at once, and a pop sets the entry underneath, so the
// bottom entry stays for good.
void CMCpuClockMngPsp::SetClock(int mhz) { power::SetCpuClockFrequency(mhz); }

void CMCpuClockMngPsp::PushClock(int mhz) {
  if (index_ + 1 >= kDepth) {
    std::fprintf(stderr, "CMCpuClockMng: push of %d MHz past %d entries ignored\n", mhz, kDepth);
    return;
  }
  ++index_;
  stack_[index_] = static_cast<uint16_t>(mhz);
  SetClock(mhz);
}

// Needs its own matching pop; with five entries held, the push is ignored and no clock is set.
void CMCpuClockMngPsp::ApplyClock() {
  if (index_ < 0) return;
  PushClock(stack_[index_]);
}

void CMCpuClockMngPsp::PopClock() {
  if (index_ <= 0) {
    std::fprintf(stderr, "CMCpuClockMng: pop of the last entry ignored\n");
    return;
  }
  --index_;
  SetClock(stack_[index_]);
}

CMCpuClockMng* GetCpuClockMng() {
  static CMCpuClockMngPsp mng;
  return &mng;
}
