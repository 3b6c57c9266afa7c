/*
 * Holds the pointer through which particles reach their owners, with a fallback object whose
 * queries answer false, zero or null and whose actions do nothing. Setting null selects the
 * fallback again, so callers need no null test. The pointer is only stored, so a bound object must
 * outlive its binding.
 */
#include "particles/ParticleOwners.h"

namespace {

class NoOwners final : public ParticleOwners {
 public:
  bool BladePoint(const void*, VtgVector*) override { return false; }
  uint32_t HeldButtons(const void*) override { return 0; }
  uint8_t Side(const void*) override { return 0; }
  float Yaw(const void*) override { return 0.0f; }
  bool HasStatus(const void*) override { return false; }
  void SetAttack(const void*, int32_t, int32_t) override {}
  void RestoreAttack(const void*) override {}
  void* WeaponHitRecord(const void*) override { return nullptr; }
  uint32_t WeaponFlags(const void*) override { return 0; }
  void PrepareBladeCatch(const void*) override {}
  void CatchReturningBlade(const void*) override {}
};

NoOwners g_none;
ParticleOwners* g_owners = &g_none;

}  // namespace

void SetParticleOwners(ParticleOwners* owners) { g_owners = owners ? owners : &g_none; }
ParticleOwners* GetParticleOwners() { return g_owners; }
