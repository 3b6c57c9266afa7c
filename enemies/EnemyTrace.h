// The enemies and spawns trace lines. Enemies are numbered as the actors
// trace numbers its actors, so the two join on the id.
#pragma once

#include <cstdint>

class CTObj;

namespace enemies {

// The id of a common or large enemy; 0 for anything else.
int32_t EnemyTraceId(CTObj* enemy);
// "id=ID kind=K state=S hp=H pos=X,Y,Z dist=D" of the enemies topic, D the
// horizontal distance to player 1 (-1 without one); nothing for an object
// that is no enemy.
void TraceEnemy(CTObj* enemy);

}  // namespace enemies
