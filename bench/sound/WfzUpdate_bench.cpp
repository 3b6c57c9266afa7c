// One library update of 1/30 s with 32 sounds of two layers each (64 notes)
// and four running modulators on every note, over the recording back end.
// The figure that matters: at most 200 microseconds an update.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sound/wfz/WfzPort.h"
#include "sound/wfz/WfzRecorder.h"
#include "sound/wfz/WfzRes.h"
#include "sound/wfz/WfzSnd.h"
#include "sound/wfz/WfzSys.h"
#include "tools/writers/WfzBankWriter.h"

namespace {

void Silent(const char*) {}

void BM_WfzSysUpdate(benchmark::State& state) {
  wfzSysSetPrintHook(Silent);
  if (!wfzSysInit(nullptr) || !wfzRecOpen(64)) {
    state.SkipWithError("the library did not start");
    return;
  }
  writers::WfzBank bank;
  writers::WfzBankWave wave;
  wave.channels.push_back(std::vector<uint8_t>(64, 0));
  bank.waves.push_back(wave);
  writers::WfzBankRegion layer;
  bank.regionSets.push_back({layer, layer});
  std::vector<uint8_t> image;
  std::string err;
  writers::BuildWfzBank(bank, true, &image, nullptr, &err);
  const int32_t res = wfzResOpen(image.data(), static_cast<uint32_t>(image.size()));
  for (int s = 0; s < 32; ++s) {
    const int32_t id = wfzSndPlayRgn(res, 0, 40 + s, 1);
    wfzSysUpdate(0.0f);
    const int32_t port = wfzSndGetHandlerHandle(id);
    // Level, pan, pitch and left level, on four waveforms and periods.
    const int32_t mods[4][6] = {{4, 0, 0, 2048, 4096, 700}, {5, 3, 100, 1024, 4096, 1300},
                                {9, 1, 0, 512, 4096, 250}, {2, 5, 900, 3000, 5000, 2000}};
    for (int m = 0; m < 4; ++m)
      for (int k = 0; k < 6; ++k) {
        const int32_t r[] = {kWfzPortSetParam, 0, 12 + 6 * m + k, mods[m][k], 0, 0};
        wfzPortCommand(port, r);
      }
  }
  if (wfzPortCountUnitUsed() != 64) state.SkipWithError("not 64 notes");
  for (auto _ : state) {
    wfzSysUpdate(1.0f / 30.0f);
    wfzRecClear();  // the record of about 200 calls an update would only grow
  }
  state.counters["notes"] = wfzPortCountUnitUsed();
  wfzRecClose();
  wfzSysTerm();
}
BENCHMARK(BM_WfzSysUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
