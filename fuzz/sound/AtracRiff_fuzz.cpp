// The RIFF parser over arbitrary headers: a header it takes has its fields
// inside the bytes and its loop inside the samples, and the loop maps to
// frames of the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/atrac/Atrac.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  atrac::RiffInfo r;
  const char* why = nullptr;
  if (atrac::ParseRiff(data, static_cast<uint32_t>(size), &r, &why) < 0) {
    if (!why) std::abort();
    return 0;
  }
  if (r.dataOffset > size || r.extraOffset > size || r.channels < 1 || r.channels > 2 || r.blockAlign == 0)
    std::abort();
  if (r.kbps == 0 || (r.codec != atrac::kCodecAt3 && r.codec != atrac::kCodecAt3Plus)) std::abort();
  if (uint64_t{r.sampleCount} + r.delay > uint64_t{r.frameCount} * r.frameSamples) std::abort();
  if (r.hasLoop) {
    if (r.loopStart > r.loopEnd || r.loopEnd >= r.sampleCount) std::abort();
    uint32_t skip = 0;
    if (atrac::FrameOfSample(r, r.loopEnd, &skip) >= r.frameCount || skip >= r.frameSamples) std::abort();
    if (atrac::FrameOfSample(r, r.loopStart, nullptr) > atrac::FrameOfSample(r, r.loopEnd, nullptr)) std::abort();
  }
  return 0;
}
