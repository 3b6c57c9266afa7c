// The game thread's cost of one save through the save-data service: the
// start (the request's bytes copied, the existence check) and each pump of
// the status machine while the worker writes, beside the worker's own time
// for the whole save (temporaries, fsyncs, renames). Goal: no game-thread
// call above 1 ms (the largest is the pump that creates the worker),
// however long the disk takes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Files.h"
#include "platform/SaveData.h"

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_SaveGameThreadCost(benchmark::State& state) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vosk-save-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  hostfs::SetMsRoot(root.string());
  savedata::Request r;
  r.mode = savedata::kAutoSave;
  r.gameName = "QTUA52732";
  r.saveName = "3";
  r.data.assign(2816, 0x5A);
  r.files[0].assign(20000, 1);
  r.files[2].assign(60000, 2);
  r.texts = {"Title", "Saved", "Detail"};
  double start = 0, updateMax = 0, updateSum = 0, worker = 0;
  int64_t updates = 0;
  for (auto _ : state) {
    savedata::SaveDialog dialog;
    const auto t0 = Clock::now();
    dialog.InitStart(r);
    const auto t1 = Clock::now();
    start += Us(t1 - t0);
    for (;;) {
      const auto u0 = Clock::now();
      const int s = dialog.GetStatus();
      if (s == 2) dialog.Update();
      if (s == 3) dialog.ShutdownStart();
      const double u = Us(Clock::now() - u0);
      updateMax = std::max(updateMax, u);
      updateSum += u;
      ++updates;
      if (s == 0) break;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    worker += Us(Clock::now() - t1);
    benchmark::DoNotOptimize(dialog.TakeOutcome().result);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["start_us"] = start / n;
  state.counters["update_mean_us"] = updateSum / static_cast<double>(updates);
  state.counters["update_max_us"] = updateMax;
  state.counters["save_wall_us"] = worker / n;
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_SaveGameThreadCost)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
