// The skill effects' per-frame rebuilds (goal: under 50 us each on one
// core): the bend's grid of 400 vertices, the lightning ball's 16 bolts of
// 7 points, and the multi-ribbon's 5 trails.
#include <benchmark/benchmark.h>

#include "effects/skills/CTEffectBend.h"
#include "effects/skills/CTEffectInazumaBall.h"
#include "effects/skills/CTEffectMultiLocus.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleWorld.h"
#include "bench/effects/EffectParticles.h"
#include "tests/common/OpenParticleWorld.h"

namespace {

using benchfx::Particles;

// One update a run of an effect made at the origin.
template <class Effect>
void TimeUpdates(benchmark::State& state) {
  Particles particles;
  VtgVector at{0, 0, 0, 1};
  Effect effect(&at);
  for (auto _ : state) {
    effect.Update();
    benchmark::ClobberMemory();
  }
}

void BM_BendGrid(benchmark::State& state) { TimeUpdates<CTEffectBend>(state); }
BENCHMARK(BM_BendGrid)->Unit(benchmark::kMicrosecond);

void BM_LightningBall(benchmark::State& state) { TimeUpdates<CTEffectInazumaBall>(state); }
BENCHMARK(BM_LightningBall)->Unit(benchmark::kMicrosecond);

void BM_MultiRibbon(benchmark::State& state) { TimeUpdates<CTEffectMultiLocus>(state); }
BENCHMARK(BM_MultiRibbon)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
