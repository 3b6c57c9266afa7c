// One frame of the ring beast in the fight: the body and its four flipper
// players, the root-motion player, the pose layering and the hit spheres,
// over the kind field double.
#include <benchmark/benchmark.h>

#include "tests/enemies/GnbFixture.h"

namespace {

void BM_Gnb(benchmark::State& state) {
  enemies_test::GnbFight f;
  f.flags.fight = true;
  enemies::CTBossGnb& g = *f.gnb;
  // Every flipper on its own player: the layering's full cost.
  for (int i = 0; i < enemies::CTBossGnb::kFlippers; ++i) {
    g.m_aFlipperState[i] = enemies::CTBossGnb::kRecover;
    g.m_aFlipperWeight[i] = 0.5f;
    g.m_aFlipperPlayer[i].Play(31, 1.0f);
  }
  for (auto _ : state) {
    g.Update();
    f.field.world.Tick();
    for (float& w : g.m_aFlipperWeight) w = 0.5f;
    for (uint8_t& s : g.m_aFlipperState) s = enemies::CTBossGnb::kRecover;
    benchmark::DoNotOptimize(g.motion->worldMatrices);
  }
}
BENCHMARK(BM_Gnb);

}  // namespace
BENCHMARK_MAIN();
