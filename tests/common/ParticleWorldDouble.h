// The particles' field for their tests: no field beyond what a test answers
// itself. The searches and attacks find nothing, the sound slots are always
// free, and every request is recorded by name in `calls`.
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "particles/ParticleWorld.h"

class CMParticleWorldDouble : public CMParticleWorld {
 public:
  bool HasField() override { return true; }
  bool SecondListBusy() override { return false; }
  bool EffectsEnabled() override { return true; }
  bool EffectsPaused() override { return false; }
  bool WorldToScreen(const VtgVector&, int32_t*, int32_t*, float*) override { return false; }
  bool GroundBelow(const VtgVector&, bool, ParticleGroundHit*) override { return false; }
  const VtgVector* PlayerPosition() override { return nullptr; }
  int32_t MapNumber() override { return -1; }
  void RequestScreenGrab() override { calls.Add("RequestScreenGrab"); }
  bool AttackSphereAsPlayer(const VtgVector&, int32_t, int32_t, int32_t, float) override { return false; }
  bool MapSegmentHit(const VtgVector&, const VtgVector&, uint32_t, ParticleGroundHit*) override { return false; }
  void* AddFlyingRecord(const VtgMatrix*, uint8_t, float) override { return nullptr; }
  bool StrikerYaw(void*, float*) override { return false; }
  void SetMapAttack(int32_t kind, int32_t id) override { calls.Add("SetMapAttack(%d,%d)", kind, id); }
  void LeaveAfterImage(const VtgVector&, const VtgVector&) override { calls.Add("LeaveAfterImage"); }
  bool TakeSoundCooldown(int32_t, uint8_t) override { return true; }
  void ShakeCamera(float amplitude, float, float) override { calls.Add("ShakeCamera(%g)", double(amplitude)); }
  bool AdhocPlay() override { return false; }
  bool MapAttackSphere(const VtgVector&, int32_t, int32_t) override { return false; }
  bool PlayerDown() override { return false; }
  CMCallLog calls;
};
