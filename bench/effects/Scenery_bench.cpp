// The scenery's per-frame costs on one core: one banner cloth's step and
// the open sea's rebuild of its 32 x 32 waving grid (goals: under 50 us
// each), and the map set-up of the largest row, map 20's river, fog
// and fourteen sounds (goal: under 1 ms).
#include <benchmark/benchmark.h>

#include "bench/effects/EffectParticles.h"
#include "effects/CMEffectMngImp.h"
#include "effects/scenery/CTCloth.h"
#include "effects/scenery/CTEffectWater.h"
#include "particles/CTSpriteParticle.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleWorld.h"
#include "tests/common/OpenParticleWorld.h"

namespace {

using World = benchfx::Particles;

void BM_ClothStep(benchmark::State& state) {
  World w;
  CTCloth cloth(13);
  for (auto _ : state) {
    cloth.Update();
    benchmark::DoNotOptimize(cloth.points[0].position);
  }
}
BENCHMARK(BM_ClothStep)->Unit(benchmark::kMicrosecond);

// The argument is the surface's grid size: map 61's sea waves a 32 x 32 grid.
void BM_GridSea(benchmark::State& state) {
  World w;
  CTEffectSea sea(VtgVector{0.0f, 0.0f, 0.0f, 61.0f});
  if (!sea.GetSurface() || sea.GetSurface()->m_nWidth != state.range(0)) {
    state.SkipWithError("no sea of that size");
    return;
  }
  for (auto _ : state) {
    sea.Update();
    benchmark::DoNotOptimize(sea.GetSurface()->m_pGrid[0].z);
  }
}
BENCHMARK(BM_GridSea)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_CreateMapEffects(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    auto* mng = static_cast<CMEffectMngImp*>(CreateEffectMngImp(nullptr, nullptr));
    mng->CreateMapEffects(20, 0);
    benchmark::DoNotOptimize(mng->CountEffects());
    DestroyEffectMngImp();
  }
}
BENCHMARK(BM_CreateMapEffects)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
