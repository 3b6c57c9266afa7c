// An enemy a particle brings into the field (an egg hatching, a summoning):
// the enemies implement it and the start-up binds it; while nothing is bound
// nothing is spawned.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

class EnemySpawner {
 public:
  virtual ~EnemySpawner() = default;
  // The enemy made, or null.
  virtual void* SpawnEnemyAt(int32_t kind, const VtgVector& at, float yaw) = 0;
};

// Null unbinds.
void SetEnemySpawner(EnemySpawner* spawner);
EnemySpawner* GetEnemySpawner();  // never null
