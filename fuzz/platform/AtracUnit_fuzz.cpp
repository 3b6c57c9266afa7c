// ATRAC3plus units of a movie from the disc: the frame walk stays within the
// unit, every frame handed to the codec is whole, and what comes out is whole
// frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/atrac/Atrac.h"
#include "platform/mpeg/AtracUnit.h"

namespace {

class Checked final : public atrac::FrameCodec {
 public:
  explicit Checked(uint32_t bytes) : bytes_(bytes) {}
  int Decode(const uint8_t* frame, uint32_t size, int16_t* out, uint32_t* samples) override {
    if (size != bytes_) std::abort();
    volatile uint8_t last = frame[size - 1];  // the whole frame is readable
    (void)last;
    // A frame whose first byte is odd fails, as a codec would on bad data.
    if (frame[0] & 1) return -1;
    for (uint32_t i = 0; i < 2 * mpeg::kAtracFrameSamples; ++i) out[i] = int16_t(i);
    *samples = mpeg::kAtracFrameSamples;
    return 0;
  }

 private:
  uint32_t bytes_;
};

std::unique_ptr<atrac::FrameCodec> Make(const atrac::RiffInfo& info, const uint8_t*, uint32_t) {
  if (info.channels < 1 || info.channels > 2 || info.blockAlign == 0 || info.blockAlign > mpeg::kAtracMaxFrameBytes)
    std::abort();
  return std::make_unique<Checked>(info.blockAlign);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = (atrac::SetCodecFactory(Make), true);
  (void)once;
  // The unit in a buffer of its own size, so a read past it is seen.
  const std::vector<uint8_t> unit(data, data + size);
  mpeg::AtracUnitDecoder d;
  std::vector<int16_t> pcm;
  d.Decode(unit.data(), unit.size(), &pcm);
  if (pcm.size() % (2 * mpeg::kAtracFrameSamples)) std::abort();
  return 0;
}
