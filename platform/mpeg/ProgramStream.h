// Reads PES packets out of an MPEG-2 program stream held in memory: pack
// headers, system headers and padding are stepped over, every other packet is
// handed out with its time stamps. Private stream 1 hands out its sub id.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mpeg {

inline constexpr int64_t kNoTimeStamp = -1;

struct PesPacket {
  uint8_t streamId = 0;
  uint8_t subId = 0;  // private stream 1 only; the payload starts after it
  int64_t pts = kNoTimeStamp;
  int64_t dts = kNoTimeStamp;
  const uint8_t* payload = nullptr;
  uint32_t payloadSize = 0;
};

enum class PesResult { kPacket, kNeedMore, kEnd, kError };

class ProgramStreamReader {
 public:
  ProgramStreamReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The next packet; kNeedMore when one starts but does not end in the bytes
  // given (position() then stays at its start), kEnd at the end code or when
  // the bytes run out between packets, kError on a broken packet.
  PesResult Next(PesPacket* out);
  size_t position() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace mpeg
