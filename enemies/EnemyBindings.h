// What the enemies offer the particles: the area attack of an owning large
// enemy and the enemy a particle brings into the field.
#pragma once

#include "particles/AreaAttacker.h"
#include "particles/EnemySpawner.h"

namespace enemies {

AreaAttacker* GetEnemyAreaAttacker();
EnemySpawner* GetEnemySpawnerImp();

}  // namespace enemies
