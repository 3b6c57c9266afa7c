// Sound banks from the disc: an image opens only when every look-up stays
// inside it. The input is the image; its last bytes also pick indices, keys
// and names to look up, in range and out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/sound/QuietWfz.h"
#include "sound/wfz/WfzRes.h"

namespace {

volatile uint32_t g_sink;

void Touch(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  g_sink = s;
}
void TouchName(const char* s) {
  if (s) g_sink = static_cast<uint32_t>(std::strlen(s));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzwfz::StartedQuietly() || size > (1u << 20)) return 0;
  std::vector<uint8_t> img(data, data + size);  // exactly its size, for the sanitizer
  const auto n = static_cast<uint32_t>(size);
  WfzResProblem problem{};
  const bool valid = wfzResCheckImage(img.data(), n, &problem);
  const int32_t res = wfzResOpen(img.data(), n);
  if ((res >= 0) != valid) std::abort();
  // Summed unsigned: a damaged header may hold sizes whose sum overflows.
  g_sink = static_cast<uint32_t>(wfzResGetHeaderSize(img.data(), n)) +
           static_cast<uint32_t>(wfzResGetBodySize(img.data(), n));
  if (res < 0) return 0;

  // Picks from the input's tail: small numbers reach real entries, large ones not.
  auto pick = [&](size_t i) -> int32_t {
    if (size < 4) return static_cast<int32_t>(i) - 1;
    const uint8_t b = data[size - 1 - (i % 4)];
    return (b & 0x80) ? static_cast<int32_t>(b) * 1000 - 64000 : (b & 15) - 1;
  };
  for (size_t i = 0; i < 8; ++i) {
    const int32_t a = pick(i), b = pick(i + 1);
    const WfzResBody* body = nullptr;
    if (const uint8_t* w = wfzResFindWave(res, a, &body)) {
      const WfzWave wave = wfzReadWave(w);
      // A found wave's ranges lie inside a body of known size.
      if (body->kind == 1 && body->size != kWfzSizeUnknown) {
        const auto* base = static_cast<const uint8_t*>(body->address);
        Touch(base + wave.dataStart, wave.dataEnd - wave.dataStart);
        for (int ch = 0; ch < (wave.channels < 2 ? wave.channels : 2); ++ch)
          Touch(base + wave.channelOfs[ch], wave.channelSize);
      }
    }
    WfzWaveInfo info;
    wfzResGetWaveInfo(res, a, &info);
    wfzResIsWaveLoop(res, a);
    int32_t count = 0;
    if (const uint8_t* r = wfzResFindRgn(res, a, &count)) {
      for (int32_t j = 0; j < count; ++j) {
        const WfzRegion g = wfzReadRegion(r);
        Touch(r, g.size);
        r += g.size;
      }
    }
    if (const uint8_t* q = wfzResFindSeq(res, a, b)) {
      const WfzSeq s = wfzReadSeq(q);
      Touch(s.data, s.dataSize);
    }
    for (int32_t kind = -1; kind <= 3; ++kind) TouchName(wfzResPlayToName(res, kind, a, b));
    g_sink = static_cast<uint32_t>(wfzResGetBank(res, a) + (wfzResOfsToData(res, static_cast<uint32_t>(b)) != nullptr));
  }
  // Every name stored in the index, and names cut from the input itself.
  uint32_t c, len;
  if (wfzResFindChunk(img.data(), n, "NAME", &c, &len)) {
    const uint32_t count = wfzLe32(img.data() + c + 4);
    for (uint32_t i = 0; i < count && i < 64; ++i) {
      const char* name = reinterpret_cast<const char*>(img.data() + wfzLe32(img.data() + c + 12 + 8 * i));
      int32_t k, a, b;
      if (wfzResNameToPlay(res, name, &k, &a, &b)) TouchName(wfzResPlayToName(res, k, a, b));
    }
  }
  for (size_t at = 0; at + 1 < size && at < 256; at += 37) {
    const std::string name(reinterpret_cast<const char*>(data + at), std::min<size_t>(size - at, 12));
    int32_t k, a, b;
    wfzResNameToPlay(res, name.c_str(), &k, &a, &b);
  }
  wfzResClose(res);
  return 0;
}
