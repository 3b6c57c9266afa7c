// A field for the particles that is there and lets every particle run, with
// no view, ground or player: for benchmarks and the tests of the particles'
// callers, which need 3D particles to step.
#pragma once

#include "particles/ParticleWorld.h"

class OpenParticleWorld final : public CMParticleWorld {
 public:
  bool HasField() override { return true; }
  bool SecondListBusy() override { return false; }
  bool EffectsEnabled() override { return true; }
  bool EffectsPaused() override { return false; }
  bool WorldToScreen(const VtgVector&, int32_t*, int32_t*, float*) override { return false; }
  bool GroundBelow(const VtgVector&, bool, ParticleGroundHit*) override { return false; }
  const VtgVector* PlayerPosition() override { return nullptr; }
};
