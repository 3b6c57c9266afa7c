/*
 * Holds one global attacker pointer and falls back to an object that reports no hits, so callers
 * always get something to call.
 */
#include "particles/AreaAttacker.h"

namespace {

// While the enemies have bound nothing, no attack hits.
class Unbound final : public AreaAttacker {
 public:
  CTHitObj* AttackSphere(const void*, const VtgVector&, int32_t, int32_t, float, int32_t) override { return nullptr; }
  bool OwnerPosition(const void*, VtgVector*) override { return false; }
  void ExcludeRecord(const void*, void*) override {}
};

Unbound g_unbound;
AreaAttacker* g_attacker = nullptr;

}  // namespace

// Null restores the fallback; the object is not owned and must outlive its use.
void SetAreaAttacker(AreaAttacker* attacker) { g_attacker = attacker; }
AreaAttacker* GetAreaAttacker() { return g_attacker ? g_attacker : &g_unbound; }
