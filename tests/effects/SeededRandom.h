// The game's generators from a fixed seed, as the tools' --seed puts them.
#pragma once

#include <cstdint>

#include "core/Random.h"
#include "core/RandomSeed.h"

namespace etest2 {

inline void SeedRandomFor(uint32_t seed) { RestoreRandomState(RandomStateFromSeed(seed)); }

}  // namespace etest2
