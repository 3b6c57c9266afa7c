// One 480x272 frame decoded and converted into the 512-stride frame buffer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/mpeg/MpegService.h"
#include "platform/mpeg/Psmf.h"

namespace {

// Runs the movie tool, loads its output into memory and cuts off the header that ParsePsmf
// measures. A failed command or a rejected header gives an empty vector, which the benchmark
// reports as a skip.
std::vector<uint8_t> PatternStream() {
  // The process id in the name keeps two runs at the same time from overwriting each other's file.
  const std::string out = "/tmp/vosk_bench_movie_" + std::to_string(getpid()) + ".pmf";
  const std::string cmd = std::string(VOSKTOOL_PATH) + " movie build " + out + " --test-pattern 300 >/dev/null";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream f(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove(out.c_str());
  mpeg::PsmfHeader h;
  if (mpeg::ParsePsmf(bytes.data(), bytes.size(), &h) != mpeg::PsmfError::kOk) return {};
  return std::vector<uint8_t>(bytes.begin() + h.streamOffset, bytes.end());
}

void BM_DecodeAndConvertFrame(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the tool then runs only once.
  static const std::vector<uint8_t> stream = PatternStream();
  if (stream.empty()) {
    state.SkipWithError("no movie");
    return;
  }
  std::vector<mpeg::AccessUnit> units;
  {
    size_t pos = 0;
    mpeg::MpegService svc(1600, [&](uint8_t* dst, int32_t count) -> int32_t {
      // Clamped to what is left of the stream. Once pos reaches the end, n is 0 and the callback
      // returns 0 packets.
      const size_t n = std::min(size_t(count) * mpeg::kPacketBytes, stream.size() - pos);
      std::memcpy(dst, stream.data() + pos, n);
      pos += n;
      return int32_t(n / mpeg::kPacketBytes);
    });
    while (svc.RingbufferPut(32) > 0) {
    }
    mpeg::AccessUnit au;
    while (svc.GetAvcAu(&au) == 0) units.push_back(au);
  }
  std::vector<uint8_t> frame(mpeg::kFrameBytes);
  size_t i = 0;
  auto svc = std::make_unique<mpeg::MpegService>(4, [](uint8_t*, int32_t) { return 0; });
  for (auto _ : state) {
    // After the last unit a new service is made with the clock stopped, so the first unit never
    // meets decoder state left by the last.
    if (i == units.size()) {
      state.PauseTiming();
      svc = std::make_unique<mpeg::MpegService>(4, [](uint8_t*, int32_t) { return 0; });
      i = 0;
      state.ResumeTiming();
    }
    bool picture = false;
    svc->AvcDecode(units[i++], frame.data(), &picture);
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_DecodeAndConvertFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
