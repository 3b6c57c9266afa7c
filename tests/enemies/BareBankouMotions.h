// The element beast's motion player for tests that step its states by hand:
// each of its 43 motions the one bare motion, 100 frames long, and motion 7
// playing.
#pragma once

#include <cstdint>

#include "graphics/CTMotionPlayer.h"
#include "vtg/VtgMotion.h"

namespace enemies_test {

inline CTMotionPlayer* BareBankouMotions(VtgMotion* bare) {
  auto* m = new CTMotionPlayer;
  m->AllocBuffers(nullptr, 43);
  for (uint32_t i = 0; i < 43; ++i) m->motions[i] = bare, m->lengths[i] = 100.0f;
  m->Play(7, 1.0f);
  return m;
}

}  // namespace enemies_test
