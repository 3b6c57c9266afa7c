// What the sample kinds' render tests share: an enemy world that lends its
// package chain and nothing else, and the colour sums of a drawn frame.
#pragma once

#include <cstdint>

#include "iface/CMEnemyWorld.h"
#include "platform/ge/GeImage.h"
#include "tests/common/EnemyWorldDouble.h"

namespace enemies_test {

struct RenderWorld final : CMEmptyEnemyWorldDouble {
  CMPackage* chain = nullptr;
  const VtgVector* PlayerPosition() override { return nullptr; }
  float PlayerFacingYawFrom(const VtgVector&) override { return 0; }
  CMPackage* PackageChain() override { return chain; }
};

// Red and blue channel sums of the drawn pixels (all but the background)
// in columns [x0, x1).
struct Tint {
  uint64_t red = 0, blue = 0, drawn = 0;
};
inline Tint TintOf(const ge::Image& img, uint32_t x0, uint32_t x1) {
  Tint t;
  for (uint32_t y = 0; y < 272; ++y)
    for (uint32_t x = x0; x < x1; ++x) {
      const uint8_t* p = &img.rgba[(y * 480 + x) * 4];
      if (p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x30) continue;
      t.red += p[0], t.blue += p[2], ++t.drawn;
    }
  return t;
}

}  // namespace enemies_test
