// The take that finds the first pool dry and builds the next 512 particles
// in the frame that asks (goal: under 0.2 ms).
#include <benchmark/benchmark.h>

#include "particles/CMParticleMngImp.h"

namespace {

void BM_PoolBuild(benchmark::State& state) {
  static VtgVector view{0, 0, 1, 0}, eye{0, 0, -100, 1};
  for (auto _ : state) {
    state.PauseTiming();
    auto* mng = new CMParticleMngImp(nullptr, 0, nullptr, &view, &eye, 512);
    for (int i = 0; i < 512; ++i) mng->TakeFromPool();
    state.ResumeTiming();
    benchmark::DoNotOptimize(mng->TakeFromPool());
    state.PauseTiming();
    delete mng;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PoolBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
