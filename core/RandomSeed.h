// The random state one number gives: the tools' --seed, and the tests that
// play what a seeded run plays. An unseeded state draws zeros.
#pragma once

#include <cstdint>

#include "core/Random.h"

inline RandomState RandomStateFromSeed(uint32_t seed) {
  RandomState state{};
  for (uint32_t i = 0; i < 4; ++i) state.a[i] = state.b[i] = seed * 2654435761u + i * 0x9E3779B9u + 1;
  state.state16 = seed;
  return state;
}
