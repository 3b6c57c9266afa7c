// A large enemy in one of the field's object lists; the slot owns the enemy.
#pragma once

#include "enemies/CTLargeEnemy.h"
#include "field/CTHeldSlot.h"
#include "field/SwordStrike.h"

namespace field {

// The large enemy as the thrown sword sees it; it lives as long as the slot,
// so a sword stuck in it ends with it.
class CTEnemySwordTarget final : public CTSwordBoss {
 public:
  explicit CTEnemySwordTarget(enemies::CTLargeEnemy* enemy) : enemy_(enemy) {}
  const VtgMatrix* GetWorldMatrix() override { return &enemy_->world; }
  const VtgMatrix* GetNodeMatrix(int32_t bone) override;
  float GetYaw() override { return enemy_->position.w; }
  uint32_t GetRecordFlags() override { return 0; }  // no actor record
  void ClearRecordFlag(uint32_t) override {}
  int32_t GetStatusKind() override;
  // The flags of its body record.
  uint32_t GetLargeEnemyFlags() override;
  // The node the sword sticks in (the head of a boss that names it), -1 for none.
  int8_t QuerySlot(int32_t slot) override;

 private:
  enemies::CTLargeEnemy* enemy_;
  VtgMatrix node_{};
};

// The target of the slot holding the large enemy that owns a hit record, or
// null; the thrown sword's default lookup.
CTSwordBoss* FindEnemySwordTarget(void* ownerObject);

class CTEnemySlot final : public CTHeldSlot<CTEnemySlot> {
 public:
  explicit CTEnemySlot(enemies::CTLargeEnemy* enemy);
  ~CTEnemySlot() override;
  enemies::CTLargeEnemy* Held() const { return enemy; }
  enemies::CTLargeEnemy* enemy;
  CTEnemySwordTarget swordTarget{enemy};
};

}  // namespace field
