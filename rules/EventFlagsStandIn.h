// STAND-IN (rules): the 512 event flags without a save block, set by a test,
// until the save block lands; then this header goes.
#pragma once

#include <bitset>
#include <cstdint>

#include "iface/CMEventFlags.h"

class CMEventFlagsStandIn final : public CMEventFlags {
 public:
  bool Test(int32_t n) override { return n >= 0 && n < 512 && bits[static_cast<size_t>(n)]; }
  std::bitset<512> bits;
};
