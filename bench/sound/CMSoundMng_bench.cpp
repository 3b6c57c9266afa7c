// One sound manager create/destroy cycle, as every process switch runs it:
// the core, the library's start and end on the game heap. The figure that
// matters: at most 10 ms a cycle.
#include <benchmark/benchmark.h>

#include "iface/CMSoundMng.h"
#include "sound/CMSoundMngImp.h"

namespace {

void BM_SoundMngCreateDestroy(benchmark::State& state) {
  BindSoundMng(MakeSoundMng);
  for (auto _ : state) {
    CreateSoundMng();
    benchmark::DoNotOptimize(GetSoundMng());
    DestroySoundMng();
  }
}
BENCHMARK(BM_SoundMngCreateDestroy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
