// The record the start-up binds behind iface/CMEnemyShared.h.
#pragma once

#include "iface/CMEnemyShared.h"

namespace enemies {

CMEnemyShared* GetEnemySharedImp();

}  // namespace enemies
