// The debug flag word. It is 0 in this build, so the debug features it guards
// (bit 6 fast logic stepping, bit 7 a screenshot every frame) never run.
#pragma once

#include <cstdint>

inline uint32_t GetDebugFlags() { return 0; }
inline bool IsDebugFlagSet(uint32_t bit) { return bit < 32 && ((GetDebugFlags() >> bit) & 1) != 0; }
