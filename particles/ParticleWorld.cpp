#include "particles/ParticleWorld.h"

namespace {

class NoField final : public CMParticleWorld {
 public:
  bool HasField() override { return false; }
  bool SecondListBusy() override { return false; }
  bool EffectsEnabled() override { return true; }
  bool EffectsPaused() override { return false; }
  bool WorldToScreen(const VtgVector&, int32_t*, int32_t*, float*) override { return false; }
  bool GroundBelow(const VtgVector&, bool, ParticleGroundHit*) override { return false; }
  const VtgVector* PlayerPosition() override { return nullptr; }
};

NoField g_noField;
CMParticleWorld* g_world = &g_noField;

}  // namespace

void SetParticleWorld(CMParticleWorld* world) { g_world = world ? world : &g_noField; }
CMParticleWorld* GetParticleWorld() { return g_world; }
