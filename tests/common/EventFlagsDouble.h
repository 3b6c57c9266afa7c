// The save block's event flags for tests: the 512 flags a test sets in
// `bits`, and every change the game asks for recorded in `calls` (the flags
// themselves stay as the test set them).
#pragma once

#include <bitset>
#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/CMEventFlags.h"

class CMEventFlagsDouble : public CMEventFlags {
 public:
  bool Test(int32_t n) override { return n >= 0 && n < 512 && bits[static_cast<size_t>(n)]; }
  void Set(int32_t n, bool on) override { calls.Add("Set(%d,%d)", n, on ? 1 : 0); }
  void MarkMapPointKnown(int32_t point) override { calls.Add("MarkMapPointKnown(%d)", point); }
  void SetMapPointValue(int32_t point, int32_t value) override { calls.Add("SetMapPointValue(%d,%d)", point, value); }
  std::bitset<512> bits;
  CMCallLog calls;
};
