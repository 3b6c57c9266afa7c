/*
 * Selects the host that world objects talk to, numbers those objects for the trace and passes
 * sphere attacks on to the pillar boss.
 */
#include "field/WorldHost.h"

#include "core/Trace.h"
#include "enemies/CTLargeEnemy.h"
#include "enemies/EnemyState.h"
#include "field/WorldHostImp.h"

namespace field {

namespace {
CTWorldHost* g_host = nullptr;
uint32_t g_nextId = 0;
}  // namespace

bool PillarBossAttackSphere(const VtgVector& at, float radius, int32_t value) {
  enemies::CTLargeEnemy* boss = enemies::GetEnemyState().pillarBoss;
  // Nothing is called on the boss until the static IsLive has accepted the pointer.
  if (!boss || !enemies::CTLargeEnemy::IsLive(boss)) return false;
  boss->AttackSphere(at, uint32_t(value), 0.0f, radius, nullptr);
  return true;
}

CTWorldHost* GetWorldHost() { return g_host ? g_host : GetFieldWorldHost(); }
// The pointer is borrowed: a bound host must outlive its binding.
void SetWorldHost(CTWorldHost* host) { g_host = host; }

// Counts up before returning, so the first id is 1.
uint32_t NextWorldObjectId() { return ++g_nextId; }

void TraceWorldObject(uint32_t id, const char* kind, const VtgVector& p, int32_t state) {
  if (TraceOn(TraceTopic::kObjects))
    TraceLine(TraceTopic::kObjects, "id=%u kind=%s pos=%.2f,%.2f,%.2f state=%d", id, kind, double(p.x), double(p.y),
              double(p.z), state);
}

}  // namespace field
