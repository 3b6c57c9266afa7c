/*
 * Keeps one table from a large enemy's address to the slot that owns it, so the owner named by a
 * hit record can be turned into a sword target. The constructor enters the slot and the destructor
 * takes it out before the enemy goes.
 */
#include "field/CTEnemySlot.h"

#include <unordered_map>

#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "rules/CTCharStatus.h"

namespace field {

namespace {

std::unordered_map<const void*, CTEnemySlot*>& Slots() {
  static std::unordered_map<const void*, CTEnemySlot*> slots;
  return slots;
}

}  // namespace

const VtgMatrix* CTEnemySwordTarget::GetNodeMatrix(int32_t bone) {
  CTMotionPlayer* m = enemy_->motion;
  if (bone < 0) return &enemy_->world;
  if (!m || !m->worldMatrices || uint32_t(bone) >= m->nodeCount) return nullptr;
  // The result lives in node_, so the next call for a node overwrites what an earlier pointer
  // shows.
  VtgMath__MtxMul(&node_, &enemy_->world, &m->worldMatrices[bone]);
  return &node_;
}

int32_t CTEnemySwordTarget::GetStatusKind() { return enemy_->status ? enemy_->status->Type() : -1; }

uint32_t CTEnemySwordTarget::GetLargeEnemyFlags() {
  CMActorHits* hits = GetActorHits();
  return hits && enemy_->m_pHitObj ? hits->GetFlags(enemy_->m_pHitObj) : 0;
}

int8_t CTEnemySwordTarget::QuerySlot(int32_t) {
  const int32_t node = enemy_->GetExtraIndex();
  // An index of 128 would wrap to -128 in int8_t, so it becomes -1.
  return node >= 0 && node < 128 ? int8_t(node) : int8_t(-1);
}

CTSwordBoss* FindEnemySwordTarget(void* ownerObject) {
  auto it = Slots().find(ownerObject);
  return it == Slots().end() ? nullptr : &it->second->swordTarget;
}

CTEnemySlot::CTEnemySlot(enemies::CTLargeEnemy* enemy) : enemy(enemy) {
  Mirror();
  Slots()[enemy] = this;
}

CTEnemySlot::~CTEnemySlot() {
  Slots().erase(enemy);
  status = nullptr;  // the enemy's own
  delete enemy;
}

}  // namespace field
