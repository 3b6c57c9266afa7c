// The decode slots' mixer: four slots of 1,024 frames into one period (the
// aim is at most 20 microseconds, with no allocation), and libavcodec's
// decoding time per frame over a user-supplied sample (VOSK_ATRAC_SAMPLES).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/atrac/Atrac.h"
#include "sound/wfz/WfzPspAt3.h"
#include "tests/sound/AtracFixture.h"

namespace {

void BM_WfzAt3Mix4x1024(benchmark::State& state) {
  atrac::ResetAll();
  // Set before the slots open, so that their decoders come from the test fixture. It is set back
  // to null at the end, before BM_AtracDecodeFrame can ask for a real codec.
  atrac::SetCodecFactory(at3test::MakeFake);
  wfzPspFreqInit(4, 16, 16384);
  wfzPspAt3Init(4, 16, 16384);
  // Two of each codec, so all four have decoder ids; looping for ever.
  at3test::Layout a;
  a.frames = 16;
  a.loopStart = 0;
  // The loop end is the last sample itself, not one past it: 16 frames of 1,024 samples end at
  // 16,383, and the ATRAC3plus layout's 16 frames of 2,048 at 32,767.
  a.loopEnd = 16 * 1024 - 1;
  at3test::Layout p = a;
  p.codec = atrac::kCodecAt3Plus;
  p.kbps = 128;
  p.loopEnd = 16 * 2048 - 1;
  const auto at3 = at3test::Make(a), plus = at3test::Make(p);
  for (int i = 0; i < 4; ++i) {
    const auto& d = i < 2 ? at3 : plus;
    wfzPspAt3OpenMem(i, i < 2 ? 132 : 128, 2, d.data(), static_cast<uint32_t>(d.size()), 0);
  }
  std::vector<int16_t> period(2 * 1024);
  for (auto _ : state) {
    state.PauseTiming();
    // Waits with the clock stopped until each slot holds the full 1,024 frames that the mix takes,
    // so the timed call neither runs short nor includes the wait.
    for (int i = 0; i < 4; ++i)
      while (wfzPspAt3Buffered(i) < 1024) std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.ResumeTiming();
    benchmark::DoNotOptimize(wfzPspAt3Mix(period.data(), 1024, true));
    benchmark::ClobberMemory();
  }
  wfzPspAt3StopAll();
  wfzPspAt3Term();
  wfzPspFreqTerm();
  atrac::SetCodecFactory(nullptr);
  atrac::ResetAll();
}
// The count is fixed because the library would otherwise choose it from timed work alone, and the
// untimed waits could make the run very long.
BENCHMARK(BM_WfzAt3Mix4x1024)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_AtracDecodeFrame(benchmark::State& state) {
  std::vector<uint8_t> file;
  if (const char* dir = std::getenv("VOSK_ATRAC_SAMPLES")) {
    std::error_code ec;
    // Keeps the first file that ParseRiff accepts. The others are cleared, so an empty buffer
    // after the loop means that nothing usable was found; with the error code, an unreadable
    // folder ends up there too instead of throwing.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
      std::ifstream in(e.path(), std::ios::binary);
      file.assign(std::istreambuf_iterator<char>(in), {});
      atrac::RiffInfo r;
      if (atrac::ParseRiff(file.data(), static_cast<uint32_t>(file.size()), &r) == 0) break;
      file.clear();
    }
  }
  if (file.empty()) {
    state.SkipWithError("skipped: set VOSK_ATRAC_SAMPLES to a folder of ATRAC3 / ATRAC3plus WAV files");
    return;
  }
  atrac::ResetAll();
  atrac::RiffInfo r;
  atrac::ParseRiff(file.data(), static_cast<uint32_t>(file.size()), &r);
  int16_t out[2 * atrac::kMaxFrameSamples];
  int id = -1;
  for (auto _ : state) {
    // Opens the sample on the first pass and again after each end or error, outside the measured
    // time.
    if (id < 0) {
      state.PauseTiming();
      id = atrac::GetId(r.codec);
      atrac::SetData(id, file.data(), static_cast<uint32_t>(file.size()), static_cast<uint32_t>(file.size()));
      state.ResumeTiming();
    }
    uint32_t n = 0;
    int end = 0;
    if (atrac::Decode(id, out, &n, &end) < 0 || end) {
      atrac::ReleaseId(id);
      id = -1;
    }
    benchmark::DoNotOptimize(out);
  }
  // The iterations can run out in the middle of the sample, with the id still held.
  if (id >= 0) atrac::ReleaseId(id);
}
BENCHMARK(BM_AtracDecodeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
