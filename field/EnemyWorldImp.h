// The field as the enemies' spawn points and factory ask it, over the
// current field; bound once at start-up.
#pragma once

#include "iface/CMEnemyWorld.h"

namespace field {

CMEnemyWorld* GetEnemyWorldImp();

}  // namespace field
