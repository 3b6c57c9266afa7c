/*
 * Builds one trace line from whichever enemy it is handed, and gives out the id that line carries.
 * Both functions try the large enemy type first and the common actor type second, since the two
 * are read through separate fields. An object of neither type yields id 0 and no line.
 */
#include "enemies/EnemyTrace.h"

#include <cmath>

#include "actors/CTValObj.h"
#include "core/Trace.h"
#include "enemies/CTAnimal.h"
#include "enemies/CTLargeEnemy.h"
#include "enemies/CTMoonObj.h"
#include "iface/CMEnemyWorld.h"
#include "rules/CTCharStatus.h"

namespace enemies {

int32_t EnemyTraceId(CTObj* enemy) {
  if (auto* large = dynamic_cast<CTLargeEnemy*>(enemy)) return large->traceId;
  if (auto* actor = dynamic_cast<actors::CTValObj*>(enemy)) return actor->traceId;
  return 0;
}

void TraceEnemy(CTObj* enemy) {
  if (!TraceOn(TraceTopic::kEnemies)) return;
  int32_t id = 0, state = 0;
  const VtgVector* at = nullptr;
  const CTCharStatus* status = nullptr;
  if (auto* large = dynamic_cast<CTLargeEnemy*>(enemy)) {
    id = large->traceId, state = int32_t(large->state), at = &large->position, status = large->status;
  } else if (auto* actor = dynamic_cast<actors::CTValObj*>(enemy)) {
    id = actor->traceId, state = actor->rec.state, at = &actor->position, status = actor->status;
  } else {
    return;
  }
  // The factory's kinds are their status types; the animals and the escort
  // come from elsewhere and show kind 0.
  const bool ambient = dynamic_cast<CTAnimal*>(enemy) || dynamic_cast<CTMoonObj*>(enemy);
  // Only the low byte of the type is shown, so a type of 0x14D would print as 0x4D.
  const int32_t kind = status && !ambient ? status->Type() & 0xFF : 0;
  // Stays -1 unless both the world and the player are there. Height is left out: offsets of 3 in x
  // and 4 in z print 5.00.
  float dist = -1.0f;
  CMEnemyWorld* world = GetEnemyWorld();
  if (const VtgVector* p = world ? world->PlayerPosition() : nullptr) dist = std::hypot(p->x - at->x, p->z - at->z);
  TraceLine(TraceTopic::kEnemies, "id=%d kind=0x%02X state=%d hp=%d pos=%.2f,%.2f,%.2f dist=%.2f", int(id),
            unsigned(kind), int(state), status ? int(status->GetHp()) : 0, double(at->x),
            double(at->y), double(at->z), double(dist));
}

}  // namespace enemies
