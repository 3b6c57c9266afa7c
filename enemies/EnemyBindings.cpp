#include "enemies/EnemyBindings.h"

#include "enemies/CTLargeEnemy.h"
#include "enemies/CTSpawnPoint.h"
#include "enemies/EnemyState.h"
#include "iface/CMActorHits.h"

namespace enemies {

namespace {

class EnemyAreaAttacker final : public AreaAttacker {
 public:
  // An owner that is not (or no longer) a large enemy strikes nothing.
  CTHitObj* AttackSphere(const void* owner, const VtgVector& at, int32_t hitType, int32_t power, float radius,
                         int32_t) override {
    if (!CTLargeEnemy::IsLive(owner)) return nullptr;
    auto* enemy = static_cast<CTLargeEnemy*>(const_cast<void*>(owner));
    return static_cast<CTHitObj*>(enemy->AttackSphere(at, uint32_t(hitType), float(power), radius, nullptr));
  }
  // The record becomes the partner of the owner's hit record, so the owner's
  // own strikes pass it by.
  void ExcludeRecord(const void* owner, void* record) override {
    CMActorHits* hits = GetActorHits();
    if (!hits || !CTLargeEnemy::IsLive(owner)) return;
    hits->SetPartner(static_cast<const CTLargeEnemy*>(owner)->m_pHitObj, record);
  }
  bool OwnerPosition(const void* owner, VtgVector* out) override {
    if (!CTLargeEnemy::IsLive(owner)) return false;
    *out = *static_cast<CTLargeEnemy*>(const_cast<void*>(owner))->GetPosition();
    return true;
  }
};

class EnemySpawnerImp final : public EnemySpawner {
 public:
  // As SpawnEnemyAt: a single spawn from static data, near 100, sight 150.
  void* SpawnEnemyAt(int32_t kind, const VtgVector& at, float yaw) override {
    uint8_t params[kSpawnParamsSize] = {uint8_t(kind), 0, 0, 0, 0, 0, 0, 0, 100, 0, 150, 0, 0, 0, 0, 0};
    CTSpawnPoint point(SpawnPlacement{{at.x, at.y, at.z, yaw}, params});
    GetEnemyState().spawnGate = 0;
    point.Update();
    return point.m_pEnemy;
  }
};

}  // namespace

AreaAttacker* GetEnemyAreaAttacker() {
  static EnemyAreaAttacker attacker;
  return &attacker;
}

EnemySpawner* GetEnemySpawnerImp() {
  static EnemySpawnerImp spawner;
  return &spawner;
}

}  // namespace enemies
