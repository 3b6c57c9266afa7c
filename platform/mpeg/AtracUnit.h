// ATRAC3plus audio units of a movie: each unit holds whole frames, every
// frame behind an 8-byte header that gives its size and channels
// (docs/movies.md). Decoded through the ATRAC service's frame codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace atrac {
class FrameCodec;
}

namespace mpeg {

inline constexpr uint32_t kAtracFrameHeaderBytes = 8;
inline constexpr uint32_t kAtracFrameSamples = 2048;
inline constexpr uint32_t kAtracMaxFrameBytes = 8192;  // ten size bits of 8 bytes

struct AtracFrameHeader {
  uint8_t channels = 0;     // 1 or 2
  uint32_t frameBytes = 0;  // a multiple of 8, 8..8192
};

// False when the bytes are no frame header of ours.
bool ParseAtracFrameHeader(const uint8_t* p, size_t size, AtracFrameHeader* out);
void PutAtracFrameHeader(std::vector<uint8_t>& out, const AtracFrameHeader& h);

// Decodes unit after unit of one stream; the codec is made again when the
// frames' size or channels change.
class AtracUnitDecoder {
 public:
  AtracUnitDecoder();
  ~AtracUnitDecoder();
  AtracUnitDecoder(const AtracUnitDecoder&) = delete;
  AtracUnitDecoder& operator=(const AtracUnitDecoder&) = delete;

  // Appends the unit's samples to `stereo` as 16-bit stereo frames. 0, or
  // kErrBroken for a malformed unit and kErrDecode when the codec fails (the
  // frames decoded before stay appended).
  int32_t Decode(const uint8_t* unit, size_t size, std::vector<int16_t>* stereo);
  void Reset();  // forgets the codec (a stream change)

 private:
  std::unique_ptr<atrac::FrameCodec> codec_;
  AtracFrameHeader format_{};
};

}  // namespace mpeg
