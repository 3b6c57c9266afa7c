#include "field/AttackerStatus.h"

#include "actors/CTValObj.h"
#include "enemies/CTLargeEnemy.h"
#include "field/CTBg.h"
#include "field/CTHitObj.h"
#include "field/MainMap.h"

namespace field {

CTCharStatus* OwnerStatus(const CTHitObj* record) {
  if (!record) return nullptr;
  void* owner = record->ownerObject;
  if (actors::CTValObj* actor = actors::CTValObj::AsActor(owner)) return actor->status;
  if (enemies::CTLargeEnemy::IsLive(owner)) return static_cast<enemies::CTLargeEnemy*>(owner)->status;
  for (CTBg* part : MainMapParts)
    if (part && owner == part) return part->status;
  // The flying records of projectiles have no owner: they strike with the
  // map's attack, which the particle set just before.
  if (!owner && record != CTHitObj::FieldRecord() && MainMapParts[0]) return MainMapParts[0]->status;
  return nullptr;
}

CTCharStatus* StrikerStatus(const CTHitObj* struck) { return struck ? OwnerStatus(struck->attacker) : nullptr; }

}  // namespace field
