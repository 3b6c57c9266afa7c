// The game's generators from a fixed seed: an unseeded state draws zeros.
#pragma once

#include <cstdint>

#include "core/Random.h"

namespace etest2 {

inline void SeedRandomFor(uint32_t seed) {
  RandomState state{};
  for (uint32_t i = 0; i < 4; ++i) state.a[i] = state.b[i] = seed * 2654435761u + i * 0x9E3779B9u + 1;
  state.state16 = seed;
  RestoreRandomState(state);
}

}  // namespace etest2
