// The empty frame loop on the unthrottled virtual clock: frames per second
// with no waiting, set-up and tear-down included.
#include <benchmark/benchmark.h>

#include "boot/GameMain.h"
#include "boot/Options.h"
#include "platform/Time.h"

static void BM_EmptyFrameLoop(benchmark::State& state) {
  Options o;
  o.frames = static_cast<uint32_t>(state.range(0));
  SetOptions(o);
  hosttime::SetClockMode(hosttime::ClockMode::kFree);
  hosttime::SetClockDriver();
  for (auto _ : state) benchmark::DoNotOptimize(GameMain());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EmptyFrameLoop)->Arg(100)->Arg(1000);

BENCHMARK_MAIN();
