/*
 * Splits a movie's audio unit into frames, reads and writes the small header before each, and
 * decodes the frames to 16-bit stereo. Decode walks the unit header by header and passes each
 * payload to a codec. That codec is kept from one unit to the next and replaced only when the
 * frame format changes. Reset drops it between streams.
 */
#include "platform/mpeg/AtracUnit.h"

#include "platform/atrac/Atrac.h"
#include "platform/mpeg/MpegService.h"
#include "platform/mpeg/Psmf.h"

namespace mpeg {
namespace {

constexpr uint8_t kSync0 = 0x0F, kSync1 = 0xD0;
constexpr uint16_t kRate44100 = 1;  // the rate code of the top three bits

}  // namespace

bool ParseAtracFrameHeader(const uint8_t* p, size_t size, AtracFrameHeader* out) {
  if (!p || size < kAtracFrameHeaderBytes || p[0] != kSync0 || p[1] != kSync1) return false;
  // Big-endian word: three bits of rate code, three of channels, ten of size. 0x28FF is rate 1, 2
  // channels and (255 + 1) * 8 = 2048 bytes.
  const uint16_t word = uint16_t(p[2] << 8 | p[3]);
  const uint8_t channels = uint8_t(word >> 10 & 7);
  if (word >> 13 != kRate44100 || channels < 1 || channels > 2) return false;
  for (uint32_t i = 4; i < kAtracFrameHeaderBytes; ++i)
    if (p[i] != 0) return false;
  out->channels = channels;
  out->frameBytes = (uint32_t(word & 0x3FF) + 1) * 8;
  return true;
}

// The inverse of the parser; frameBytes must be a multiple of 8 from 8 to 8192, or the size bits
// will not match it.
void PutAtracFrameHeader(std::vector<uint8_t>& out, const AtracFrameHeader& h) {
  const uint16_t word = uint16_t(kRate44100 << 13 | (h.channels & 7) << 10 | ((h.frameBytes / 8 - 1) & 0x3FF));
  const uint8_t head[kAtracFrameHeaderBytes] = {kSync0, kSync1, uint8_t(word >> 8), uint8_t(word), 0, 0, 0, 0};
  out.insert(out.end(), head, head + kAtracFrameHeaderBytes);
}

AtracUnitDecoder::AtracUnitDecoder() = default;
AtracUnitDecoder::~AtracUnitDecoder() = default;

void AtracUnitDecoder::Reset() {
  codec_.reset();
  format_ = {};
}

int32_t AtracUnitDecoder::Decode(const uint8_t* unit, size_t size, std::vector<int16_t>* stereo) {
  size_t at = 0;
  while (at < size) {
    AtracFrameHeader h;
    if (!ParseAtracFrameHeader(unit + at, size - at, &h)) return kErrBroken;
    at += kAtracFrameHeaderBytes;
    // Compared with what is left, so `at` cannot run past the unit.
    if (h.frameBytes > size - at) return kErrBroken;
    if (!codec_ || h.channels != format_.channels || h.frameBytes != format_.frameBytes) {
      atrac::RiffInfo info;
      info.codec = atrac::kCodecAt3Plus;
      info.channels = h.channels;
      info.rate = kAdpcmRate;
      info.blockAlign = h.frameBytes;
      info.bytesPerSecond = uint32_t(uint64_t{h.frameBytes} * kAdpcmRate / kAtracFrameSamples);
      // Rounded to the nearest kilobit.
      info.kbps = (info.bytesPerSecond * 8 + 500) / 1000;
      info.frameSamples = kAtracFrameSamples;
      codec_ = atrac::MakeCodec(info, nullptr, 0);
      format_ = h;
      if (!codec_) {
        // Cleared together with the codec, so that the next frame tries to make one again.
        format_ = {};
        return kErrDecode;
      }
    }
    int16_t out[2 * atrac::kMaxFrameSamples];
    uint32_t samples = 0;
    if (codec_->Decode(unit + at, h.frameBytes, out, &samples) < 0 || samples > atrac::kMaxFrameSamples)
      return kErrDecode;
    stereo->insert(stereo->end(), out, out + 2 * samples);
    at += h.frameBytes;
  }
  return 0;
}

}  // namespace mpeg
