// STAND-IN (enemies): the unbound spawner.
#include "particles/EnemySpawnerStandIn.h"

namespace {
// Borrowed, not deleted here: a bound spawner must stay alive until it is replaced or unbound with
// null.
EnemySpawner* g_spawner = nullptr;
}  // namespace

EnemySpawnerStandIn& GetEnemySpawnerStandIn() {
  static EnemySpawnerStandIn standIn;
  return standIn;
}

void SetEnemySpawner(EnemySpawner* spawner) { g_spawner = spawner; }
EnemySpawner* GetEnemySpawner() { return g_spawner ? g_spawner : &GetEnemySpawnerStandIn(); }
