// The field as the enemies' spawn points and factory ask it, over the
// current field; bound once at start-up.
#pragma once

#include "field/ObjList.h"
#include "iface/CMEnemyWorld.h"

namespace field {

CMEnemyWorld* GetEnemyWorldImp();

// One enemies-trace line per enemy of the list, in list order.
void TraceEnemiesOf(const ObjList& list);

}  // namespace field
