/*
 * Walks a program stream in memory from start code to start code and hands out the next PES packet
 * with its time stamps. Payloads point into the caller's buffer, which must outlive them. Lengths
 * are checked before the bytes they cover are read, and after an error or a cut-off packet the
 * position is at that packet's start.
 */
#include "platform/mpeg/ProgramStream.h"

namespace mpeg {
namespace {

// The 33 bits are spread as 3, 8, 7, 8 and 7 over five bytes, with marker bits between. Bytes 21
// 00 01 17 77 give 23 * 128 + 59 = 3003.
int64_t ReadTimeStamp(const uint8_t* p) {
  return (int64_t(p[0] >> 1) & 7) << 30 | int64_t(p[1]) << 22 | int64_t(p[2] >> 1) << 15 | int64_t(p[3]) << 7 |
         (p[4] >> 1);
}

}  // namespace

PesResult ProgramStreamReader::Next(PesPacket* out) {
  for (;;) {
    if (pos_ >= size_) return PesResult::kEnd;
    if (size_ - pos_ < 4) return PesResult::kNeedMore;
    const uint8_t* p = data_ + pos_;
    if (p[0] != 0 || p[1] != 0 || p[2] != 1) return PesResult::kError;
    const uint8_t id = p[3];
    if (id == 0xB9) {
      pos_ = size_;
      return PesResult::kEnd;
    }
    if (id == 0xBA) {
      if (size_ - pos_ < 14) return PesResult::kNeedMore;
      if ((p[4] & 0xC0) != 0x40) return PesResult::kError;  // MPEG-2 packs only
      // The low three bits count stuffing bytes, so a pack header takes 14 to 21 bytes.
      const size_t len = 14 + (p[13] & 7);
      if (size_ - pos_ < len) return PesResult::kNeedMore;
      pos_ += len;
      continue;
    }
    if (id < 0xBB) return PesResult::kError;
    if (size_ - pos_ < 6) return PesResult::kNeedMore;
    const size_t len = 6 + (size_t(p[4]) << 8 | p[5]);
    if (size_ - pos_ < len) return PesResult::kNeedMore;
    // The position moves on before the header is checked, so the error paths below put it back.
    const size_t start = pos_;
    pos_ += len;
    if (id == 0xBB || id == 0xBE || id == 0xBF || id == 0xBC) continue;  // system header, padding, private 2, map
    PesPacket pk;
    pk.streamId = id;
    if (len < 9 || (p[6] & 0xC0) != 0x80) {
      pos_ = start;
      return PesResult::kError;
    }
    const uint8_t flags = p[7];
    const size_t headerEnd = 9 + size_t(p[8]);
    if (headerEnd > len) {
      pos_ = start;
      return PesResult::kError;
    }
    const uint8_t ptsDts = flags >> 6;
    if (ptsDts == 2 || ptsDts == 3) {
      // The fixed header is 9 bytes and a time stamp 5: one needs 14, two need 19.
      if (headerEnd < 14) {
        pos_ = start;
        return PesResult::kError;
      }
      pk.pts = ReadTimeStamp(p + 9);
      pk.dts = pk.pts;
      if (ptsDts == 3) {
        if (headerEnd < 19) {
          pos_ = start;
          return PesResult::kError;
        }
        pk.dts = ReadTimeStamp(p + 14);
      }
    }
    size_t payload = headerEnd;
    if (id == 0xBD) {
      if (payload >= len) {
        pos_ = start;
        return PesResult::kError;
      }
      pk.subId = p[payload++];
    }
    pk.payload = p + payload;
    pk.payloadSize = uint32_t(len - payload);
    *out = pk;
    return PesResult::kPacket;
  }
}

}  // namespace mpeg
