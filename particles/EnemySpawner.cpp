#include "particles/EnemySpawner.h"

namespace {

// While the enemies have bound nothing, nothing is spawned.
class Unbound final : public EnemySpawner {
 public:
  void* SpawnEnemyAt(int32_t, const VtgVector&, float) override { return nullptr; }
};

Unbound g_unbound;
EnemySpawner* g_spawner = nullptr;

}  // namespace

void SetEnemySpawner(EnemySpawner* spawner) { g_spawner = spawner; }
EnemySpawner* GetEnemySpawner() { return g_spawner ? g_spawner : &g_unbound; }
