// One frame of the element beast on its skeleton: the state, the think step
// and the extras with its four point chains over the 30 ribbon bones.
#include <benchmark/benchmark.h>

#include "bench/enemies/SeenWorld.h"
#include "enemies/EnemyState.h"
#include "enemies/bosses/CTBossBankou.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMEnemyWorld.h"
#include "tests/enemies/BankouModel.h"

namespace {

void BM_Bankou(benchmark::State& state) {
  enemies::ResetEnemyState();
  benchworld::SeenWorld world({0, 0, -90, 0});
  BindEnemyWorld(&world);
  enemies_test::BankouModel skeleton;
  {
    enemies::CTBossBankou boss(skeleton.model, skeleton.package.get(), nullptr, {0, 0, 0, 0});
    boss.StateInit();
    boss.state = enemies::CTBossBankou::kFaceTarget;
    for (auto _ : state) {
      boss.Update();
      benchmark::DoNotOptimize(boss.m_aRibbon[0].positions[8]);
    }
  }
  BindEnemyWorld(nullptr);
}
BENCHMARK(BM_Bankou)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
