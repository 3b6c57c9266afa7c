// The synthesiser over arbitrary ADPCM data and voice settings: any block
// flags, shifts, filters, pitches, envelopes and levels render a bounded
// number of blocks reading nothing outside each voice's range. The data
// sits at the very end of guest RAM, so a read past it leaves the mapping.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/GuestMemory.h"
#include "sound/wfz/WfzSas.h"

namespace {

constexpr uint32_t kArea = 1 << 16;
constexpr int kVoices = 8;
constexpr int kConfigBytes = 14;
// Enough that every reverb line wraps (5,120 frames against lines of at most
// 4,096) and a voice runs well past its data; more only slows the run.
constexpr int kBlocks = 20;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t* area = static_cast<uint8_t*>(guest::ReserveRamHigh(kArea, 16, "fuzz"));
  constexpr size_t kHead = 2 + kVoices * kConfigBytes;
  if (!area || size < kHead) return 0;
  const size_t len = size - kHead < kArea ? size - kHead : kArea;
  uint8_t* start = area + kArea - len;
  std::memcpy(start, data + kHead, len);
  const uint32_t base = guest::ToGuest(start);

  WfzSasCore core;
  core.Init(kVoices);
  core.SetEffectType(data[0] % kWfzSasReverbTypes);
  core.SetEffectSwitches(data[1] & 1, data[1] & 2);
  core.SetEffectVolume(4096, 4096);
  core.SetEffectParam(data[1] >> 1, data[0] >> 1);
  int keyOffAt[kVoices];
  for (int v = 0; v < kVoices; ++v) {
    const uint8_t* c = data + 2 + v * kConfigBytes;
    const uint32_t ofs = len ? U16(c) % len : 0;
    core.SetPitch(v, static_cast<int16_t>(U16(c + 2)));
    core.SetEnvelope(v, U16(c + 4), U16(c + 6));
    core.SetLevels(v, static_cast<int16_t>(U16(c + 8)), static_cast<int16_t>(U16(c + 10)), 4096, -4096);
    if (c[12] & 1)
      core.SetNoise(v, c[13] & 63);
    else
      // The size may reach past the data: it ends at the mapping's edge.
      core.SetAdpcm(v, base + ofs, static_cast<uint32_t>(len - ofs) + (c[12] & 2 ? 16 : 0), c[12] & 4);
    core.KeyOn(v);
    keyOffAt[v] = c[13] % kBlocks;
  }
  int16_t out[2 * kWfzSasGrain];
  for (int b = 0; b < kBlocks; ++b) {
    for (int v = 0; v < kVoices; ++v)
      if (keyOffAt[v] == b) core.KeyOff(v);
    core.Render(out);
  }
  return 0;
}
