// LZS decode speed on a 4 MB mixed file against the plain ring decoder and
// memcpy, and the encoder's speed and ratio.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/Lzs.h"
#include "tools/writers/LzsWriter.h"

namespace {

// Times the LZS decoder, a reference decoder, memcpy and the encoder over one shared 4 MB input.
// Mixed builds that input once and Encoded compresses it once, both on first call, and each
// benchmark fetches what it needs before its timed loop. The rates count uncompressed bytes, kSize
// for each iteration, so the four results can be compared directly.
constexpr uint32_t kSize = 4 << 20;

// Text, zero runs, repeated records and random stretches, in 64 KB pieces.
const std::vector<uint8_t>& Mixed() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> v;
    // The fixed seed gives the same input on every run, so timings and ratio stay comparable.
    std::mt19937 rng(3);
    static const char* words[] = {"the ", "sword ", "of ", "light ", "shines ", "over ", "a ", "field\n"};
    while (v.size() < kSize) {
      // The size reached so far picks the kind, not a turn counter. A text piece of 16384 words
      // averages about 4.9 bytes a word, some 80000 bytes, so it runs past its 64 KB and later
      // pieces start off the boundary.
      switch (v.size() / 65536 % 4) {
        case 0:
          for (int i = 0; i < 65536 / 4; ++i) {
            const char* w = words[rng() % 8];
            v.insert(v.end(), w, w + std::strlen(w));
          }
          break;
        case 1: v.insert(v.end(), 65536, 0); break;
        case 2:
          for (int i = 0; i < 65536 / 32; ++i) {
            // Records differ only in byte 4, which wraps at 256, so the pattern repeats after 256
            // * 32 = 8192 bytes.
            uint8_t rec[32] = {1, 0, 0, 0, static_cast<uint8_t>(i), 0x40, 0x80, 0x3F};
            v.insert(v.end(), rec, rec + 32);
          }
          break;
        default:
          for (int i = 0; i < 65536; ++i) v.push_back(static_cast<uint8_t>(rng()));
      }
    }
    // Cuts off whatever the last piece added beyond 4 MB.
    v.resize(kSize);
    v.shrink_to_fit();  // the benchmarks share the game heap with the encoder's buffers
    return v;
  }();
  return data;
}

const std::vector<uint8_t>& Encoded() {
  static const std::vector<uint8_t> img = [] {
    auto v = writers::LzsEncode(Mixed().data(), kSize);
    v.shrink_to_fit();
    return v;
  }();
  return img;
}

void BM_LzsDecode(benchmark::State& state) {
  const auto& img = Encoded();
  std::vector<uint8_t> out(kSize + 17);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LzsDecode(img.data(), static_cast<uint32_t>(img.size()), out.data(), kSize + 17));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * kSize);
}
BENCHMARK(BM_LzsDecode)->Unit(benchmark::kMillisecond);

void BM_LzsDecodeReferenceRing(benchmark::State& state) {
  const auto& img = Encoded();
  std::vector<uint8_t> out(kSize + 17);
  for (auto _ : state) {
    // Unlike LzsDecode, this decoder is handed the stream after the image's first four bytes, with
    // the decoded size as a separate argument.
    benchmark::DoNotOptimize(
        writers::LzsDecodeReference(img.data() + 4, static_cast<uint32_t>(img.size() - 4), out.data(), kSize + 17, kSize));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * kSize);
}
BENCHMARK(BM_LzsDecodeReferenceRing)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
  const auto& data = Mixed();
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    std::memcpy(out.data(), data.data(), kSize);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * kSize);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_LzsEncode(benchmark::State& state) {
  const auto& data = Mixed();
  size_t out = 0;
  for (auto _ : state) {
    auto img = writers::LzsEncode(data.data(), kSize);
    out = img.size();
    benchmark::DoNotOptimize(img.data());
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * kSize);
  // Encoded size over input size, so smaller is better: 0.25 means a quarter of the original.
  state.counters["ratio"] = static_cast<double>(out) / kSize;
}
BENCHMARK(BM_LzsEncode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
