// An effect manager that makes no effect and no glow but records each effect
// asked for: its kind, the point it follows by address or the copy it keeps,
// and the ranges of points handed back before their owner goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/common/EffectMngDouble.h"

class CMPointEffectsDouble final : public CMEffectMngDouble {
 public:
  CTEffect* CreateEffect(int32_t kind, const VtgVector* position, const void*) override {
    kinds.push_back(kind);
    points.push_back(position);
    return nullptr;
  }
  CTEffect* CreateEffectAt(int32_t kind, const VtgVector& position) override {
    kinds.push_back(kind);
    copies.push_back(position);
    return nullptr;
  }
  void DetachPointsIn(const void* begin, size_t size) override { detached.push_back({begin, size}); }
  void StopEffect(CTEffect*) override {}
  bool IsAlive(const CMEffectHandle&) override { return false; }
  CMGlowHandle SpawnGlowParticle(const VtgVector*, const VtgVector*, float) override { return {}; }
  void SwitchOffGlow(const CMGlowHandle&) override {}

  // Whether the 16 bytes at p lie in a range handed back.
  bool Covered(const void* p) const {
    for (const auto& d : detached)
      if (p >= d.first && static_cast<const uint8_t*>(p) + 16 <= static_cast<const uint8_t*>(d.first) + d.second)
        return true;
    return false;
  }

  std::vector<int32_t> kinds;
  std::vector<const VtgVector*> points;
  std::vector<VtgVector> copies;
  std::vector<std::pair<const void*, size_t>> detached;
};
