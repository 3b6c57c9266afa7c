// STAND-IN (enemies): nothing is spawned until the enemy factory binds its own.
#pragma once

#include "particles/EnemySpawner.h"

class EnemySpawnerStandIn final : public EnemySpawner {
 public:
  void* SpawnEnemyAt(int32_t, const VtgVector&, float) override { return nullptr; }
};

EnemySpawnerStandIn& GetEnemySpawnerStandIn();
