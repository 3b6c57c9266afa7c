// One sound manager create/destroy cycle, as every process switch runs it:
// the core and the library's start and end on the game heap, with the back
// end's threads. The figure that matters: at most 10 ms a cycle. The
// counters split it into its create and destroy halves.
#include <benchmark/benchmark.h>

#include <chrono>

#include "iface/CMSoundMng.h"
#include "platform/audio/Audio.h"
#include "sound/CMSoundMngImp.h"

namespace {

// Over no sink the back end's threads retry every 10 ms, so the cycle runs
// over the null sink, as a headless game does.
void BM_SoundMngCreateDestroy(benchmark::State& state) {
  hostaudio::Open(hostaudio::Sink::kNull);
  BindSoundMng(MakeSoundMng);
  using Clock = std::chrono::steady_clock;
  double create = 0.0, destroy = 0.0;
  for (auto _ : state) {
    const auto a = Clock::now();
    CreateSoundMng();
    const auto b = Clock::now();
    benchmark::DoNotOptimize(GetSoundMng());
    DestroySoundMng();
    const auto c = Clock::now();
    create += std::chrono::duration<double, std::micro>(b - a).count();
    destroy += std::chrono::duration<double, std::micro>(c - b).count();
  }
  state.counters["create_us"] = benchmark::Counter(create, benchmark::Counter::kAvgIterations);
  state.counters["destroy_us"] = benchmark::Counter(destroy, benchmark::Counter::kAvgIterations);
  hostaudio::Close();
}
BENCHMARK(BM_SoundMngCreateDestroy)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
