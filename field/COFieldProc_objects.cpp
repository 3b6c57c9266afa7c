// The field's questions about its objects: one of a kind, whether enemies
// are about, how many count, and the nearest target.
#include <cmath>

#include "enemies/CTLargeEnemy.h"
#include "enemies/CTSpawnPoint.h"
#include "field/COFieldProcImp.h"
#include "field/CTActorSlot.h"
#include "field/CTEnemySlot.h"
#include "field/CTObj.h"
#include "rules/CTCharStatus.h"

namespace {

// An object's kind: its status object's type; -1 for objects without one.
int32_t KindOf(const field::CTObj* o) { return o->status ? o->status->Type() : -1; }

}  // namespace

CTObj* COFieldProcImp::FindObjectByKind(uint32_t kind) {
  for (ObjList* list : {&objectList, &lateObjectList})
    for (ObjList::Node* n = list->First(); n != list->End(); n = n->next.get())
      if (KindOf(n->value.get()) == static_cast<int32_t>(kind)) return n->value.get();
  return nullptr;
}

bool COFieldProcImp::AreEnemiesPresent() {
  for (ObjList::Node* n = objectList.First(); n != objectList.End(); n = n->next.get()) {
    const int32_t kind = KindOf(n->value.get());
    if (kind >= 22 && kind <= 97 && kind != 62) return true;
  }
  return spawnList && spawnList->count != 0;
}

namespace {

// The actor flag that makes a common enemy count, or the large enemy's own.
bool Counted(field::CTObj* o) {
  if (auto* slot = dynamic_cast<field::CTActorSlot*>(o)) return (slot->actor->rec.flags & 0x8000) != 0;
  if (auto* slot = dynamic_cast<field::CTEnemySlot*>(o)) return slot->enemy->m_bCounted != 0;
  return false;
}

// The counted enemies of kinds first..last in the list.
int32_t CountCounted(ObjList& list, int32_t first, int32_t last) {
  int32_t n = 0;
  for (ObjList::Node* node = list.First(); node != list.End(); node = node->next.get()) {
    const int32_t kind = KindOf(node->value.get());
    n += kind >= first && kind <= last && Counted(node->value.get());
  }
  return n;
}

}  // namespace

int32_t COFieldProcImp::CountActiveCommonEnemies() { return CountCounted(objectList, 22, 74); }
int32_t COFieldProcImp::CountActiveLargeEnemies() { return CountCounted(objectList, 75, 97); }

int32_t COFieldProcImp::CountObjectsOfKind(int32_t kind) {
  int32_t n = 0;
  for (ObjList::Node* node = objectList.First(); node != objectList.End(); node = node->next.get())
    n += KindOf(node->value.get()) == kind && Counted(node->value.get());
  return n;
}

ObjList::Node* COFieldProcImp::FindNearestTarget(const VtgVector* position, float maxDistance) {
  ObjList::Node* best = nullptr;
  float bestDistance = maxDistance;
  for (ObjList::Node* n = objectList.First(); n != objectList.End(); n = n->next.get()) {
    field::CTObj* o = n->value.get();
    const int32_t kind = KindOf(o);
    const bool actor = (kind >= 1 && kind <= 71) || (kind >= 124 && kind <= 544);
    if (!actor && !(kind >= 76 && kind <= 97)) continue;
    // Actors aim at their head once actor records exist; their position until then.
    const VtgVector* point = &o->position;
    if (point == position) continue;
    const float dx = point->x - position->x, dy = point->y - position->y, dz = point->z - position->z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d <= bestDistance) best = n, bestDistance = d;  // a later tie wins
  }
  return best;
}
