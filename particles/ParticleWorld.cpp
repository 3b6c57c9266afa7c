#include "particles/ParticleWorld.h"

namespace {

// No field: nothing is there, nothing is struck and every request does
// nothing; the particles still step and draw.
class NoField final : public CMParticleWorld {
 public:
  bool HasField() override { return false; }
  bool SecondListBusy() override { return false; }
  bool EffectsEnabled() override { return true; }
  bool EffectsPaused() override { return false; }
  bool WorldToScreen(const VtgVector&, int32_t*, int32_t*, float*) override { return false; }
  bool GroundBelow(const VtgVector&, bool, ParticleGroundHit*) override { return false; }
  const VtgVector* PlayerPosition() override { return nullptr; }
  int32_t MapNumber() override { return -1; }
  void RequestScreenGrab() override {}
  bool AttackSphereAsPlayer(const VtgVector&, int32_t, int32_t, int32_t, float) override { return false; }
  bool MapSegmentHit(const VtgVector&, const VtgVector&, uint32_t, ParticleGroundHit*) override { return false; }
  void* AddFlyingRecord(const VtgMatrix*, uint8_t, float) override { return nullptr; }
  bool StrikerYaw(void*, float*) override { return false; }
  void SetMapAttack(int32_t, int32_t) override {}
  void LeaveAfterImage(const VtgVector&, const VtgVector&) override {}
  bool TakeSoundCooldown(int32_t, uint8_t) override { return true; }  // no field, no cooldown slots
  void ShakeCamera(float, float, float) override {}
  bool AdhocPlay() override { return false; }
  bool MapAttackSphere(const VtgVector&, int32_t, int32_t) override { return false; }
  bool PlayerDown() override { return false; }
};

NoField g_noField;
CMParticleWorld* g_world = &g_noField;

}  // namespace

void SetParticleWorld(CMParticleWorld* world) { g_world = world ? world : &g_noField; }
CMParticleWorld* GetParticleWorld() { return g_world; }
