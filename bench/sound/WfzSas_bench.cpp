// The synthesiser: 32 looping ADPCM voices at random pitches, each with an
// envelope and an effect send, through reverb type 4, one 256-frame block an
// iteration. Real time allows 5,805 microseconds a block; the aim is 300.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/GuestMemory.h"
#include "sound/wfz/WfzAdpcm.h"
#include "sound/wfz/WfzSas.h"

namespace {

void BM_WfzSasBlock32Voices(benchmark::State& state) {
  std::mt19937 rng(17);
  // 64 blocks of random data, looping from block 0.
  constexpr uint32_t kBytes = 64 * kWfzAdpcmBlockBytes;
  auto* data = static_cast<uint8_t*>(guest::ReserveRam(kBytes, 16, "bench wave"));
  for (uint32_t b = 0; b < kBytes; b += 16) {
    data[b] = static_cast<uint8_t>((rng() % 5) << 4 | (4 + rng() % 8));
    data[b + 1] = 0;
    for (int i = 2; i < 16; ++i) data[b + i] = static_cast<uint8_t>(rng());
  }
  data[1] = kWfzAdpcmLoopStart;
  data[kBytes - 16 + 1] = kWfzAdpcmLoopEnd | kWfzAdpcmRepeat;
  WfzSasCore core;
  core.Init(32);
  core.SetEffectType(4);
  core.SetEffectSwitches(true, true);
  core.SetEffectVolume(2048, 2048);
  core.SetEffectParam(40, 80);
  for (int v = 0; v < 32; ++v) {
    core.SetAdpcm(v, guest::ToGuest(data), kBytes, 1);
    core.SetPitch(v, 1024 + static_cast<int32_t>(rng() % 15000));
    core.SetLevels(v, 1000, 1200, 600, 600);
    core.SetEnvelope(v, static_cast<uint16_t>(0x0000 | (8 << 10) | 0x0F), 0x9FC3);
    core.KeyOn(v);
  }
  int16_t out[2 * kWfzSasGrain];
  for (auto _ : state) {
    core.Render(out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WfzSasBlock32Voices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
