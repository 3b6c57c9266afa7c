// One frame of 128 spawn points, and the base update of 20 large enemies
// over a field double, for the frame budgets.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/enemies/SeenWorld.h"
#include "enemies/CTLargeEnemy.h"
#include "enemies/CTSpawnPoint.h"
#include "enemies/EnemyState.h"
#include "iface/CMEnemyWorld.h"
#include "tests/enemies/EnemyWorldDouble.h"
#include "tools/writers/SpawnTableWriter.h"

namespace {

// Create returns null, so a point that asks for an enemy gets none and no enemy's own cost enters
// the timing.
struct Counting final : enemies::EnemyFactory {
  CTObj* Create(enemies::CTSpawnPoint*, const enemies::SpawnParams&, const VtgVector&, bool, bool) override {
    return nullptr;
  }
};

void BM_SpawnPoints(benchmark::State& state) {
  enemies::ResetEnemyState();
  benchworld::SeenWorld world({0, 0, 0, 0});
  Counting factory;
  BindEnemyWorld(&world);
  enemies::SetEnemyFactory(&factory);
  std::vector<writers::SpawnPlacementRecord> records(size_t(state.range(0)));
  // A grid of 16 columns, 40 apart: record 17 lands at x 40, z 40, and 128 records fill 8 rows.
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].x = float(i % 16) * 40.0f, records[i].z = float(i / 16) * 40.0f;
    records[i].radius = 60, records[i].kind = 0x23, records[i].respawnDelay = 20;
    // Every record has 0x80 and each third one 0x10 too: record 0 gets 0x90, record 1 gets 0x80.
    records[i].flags = uint8_t(0x80 | (i % 3 == 0 ? 0x10 : 0));
  }
  // Declared before the list, so the record buffers outlive it.
  std::vector<std::vector<uint8_t>> bytes;
  enemies::SpawnPointList list;
  for (const auto& r : records) bytes.push_back(writers::WriteSpawnRecord(r));
  for (auto& b : bytes) list.Append(new enemies::CTSpawnPoint(b.data()));
  int32_t frame = 0;
  for (auto _ : state) {
    // The player sweeps the grid, x wrapping at 600 and z at 300: frame 650 puts it at (50, 50).
    world.player = {float(frame % 600), 0, float(frame % 300), 0};
    enemies::SpawnPointList::UpdateAll(&list);
    ++frame;
  }
  enemies::SetEnemyFactory(nullptr);
  BindEnemyWorld(nullptr);
}
BENCHMARK(BM_SpawnPoints)->Arg(128);

class BenchKind final : public enemies::CTLargeEnemy {
 public:
  BenchKind() : CTLargeEnemy(nullptr, nullptr, nullptr, nullptr, 0) {
    // Static because m_pStateTable still points at it after the constructor returns.
    static const StateHandler kStates[] = {static_cast<StateHandler>(&BenchKind::Walk)};
    m_pStateTable = kStates;
    m_nStateCount = 1;
  }
  uint32_t Walk() {
    position.x += 0.1f;
    rotation.y += 0.01f;
    return 0;
  }
  void Think() override { enemies::SenseDecide(m_cSense); }
  void OnHit() override {}
};

void BM_LargeEnemyBase(benchmark::State& state) {
  enemies::ResetEnemyState();
  benchworld::SeenWorld world({0, 0, 0, 0});
  BindEnemyWorld(&world);
  // One target shared by all the enemies, which are deleted before it goes out of scope.
  enemies_test::PointObj target;
  std::vector<BenchKind*> enemies(size_t(state.range(0)));
  for (size_t i = 0; i < enemies.size(); ++i) {
    enemies[i] = new BenchKind;
    enemies[i]->position = {float(i) * 10.0f, 0, 50, 0};
    enemies[i]->m_cSense.m_pTarget = &target;
  }
  // One iteration updates the whole group, so the reported time is for 20 enemies, not one.
  for (auto _ : state)
    for (BenchKind* e : enemies) benchmark::DoNotOptimize(e->Update());
  // Deleted while the world is still bound, so the destructors run before the unbinding.
  for (BenchKind* e : enemies) delete e;
  BindEnemyWorld(nullptr);
}
BENCHMARK(BM_LargeEnemyBase)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
