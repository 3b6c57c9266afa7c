// Synthetic ATRAC3 / ATRAC3plus RIFF files and a stand-in frame codec. No
// encoder exists, so frame bytes carry their own frame number (first four
// bytes) and the codec's samples say which frame and sample they are:
// left = frame, right = sample in the frame. A frame whose fifth byte is
// 0xFF decodes to full scale instead.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/atrac/Atrac.h"
#include "tools/writers/ByteAppend.h"

namespace at3test {

// The size field counts the body alone. An odd body gets a zero pad byte that is not counted, so 5
// bytes are stored as 8 + 5 + 1 = 14 with size 5 and the next chunk starts on an even offset.
inline void Chunk(std::vector<uint8_t>& v, const char* tag, const std::vector<uint8_t>& body) {
  v.insert(v.end(), tag, tag + 4);
  writers::AppendLe32(v, static_cast<uint32_t>(body.size()));
  v.insert(v.end(), body.begin(), body.end());
  if (body.size() & 1) v.push_back(0);
}

// A negative loopStart leaves the smpl chunk out, and loopEnd is then ignored.
struct Layout {
  int codec = atrac::kCodecAt3;
  uint32_t kbps = 132;
  int channels = 2;
  uint32_t frames = 8;
  int64_t loopStart = -1, loopEnd = -1;
  uint32_t delay = 0;
  int64_t samples = -1;  // fact count; -1 whole frames less the delay
  bool fullScale = false;
  bool fact = true;
};

// ATRAC3 rates other than 132 and 105 fall to 192 bytes. For the other codec the divisions
// truncate in order: 64 kbps gives 8000 * 2048 / 44100 = 371, plus 1 = 372.
inline uint32_t BlockAlign(int codec, uint32_t kbps) {
  if (codec == atrac::kCodecAt3) return kbps == 132 ? 384 : kbps == 105 ? 304 : 192;
  return kbps * 1000 / 8 * 2048 / 44100 + 1;
}

inline std::vector<uint8_t> Make(const Layout& s) {
  const uint32_t block = BlockAlign(s.codec, s.kbps);
  const uint32_t fs = s.codec == atrac::kCodecAt3 ? 1024 : 2048;
  std::vector<uint8_t> fmt;
  writers::AppendLe16(fmt, s.codec == atrac::kCodecAt3 ? 0x0270 : 0xFFFE);
  writers::AppendLe16(fmt, static_cast<uint16_t>(s.channels));
  writers::AppendLe32(fmt, 44100);
  writers::AppendLe32(fmt, static_cast<uint32_t>(uint64_t{block} * 44100 / fs));
  writers::AppendLe16(fmt, static_cast<uint16_t>(block));
  writers::AppendLe16(fmt, 0);
  if (s.codec == atrac::kCodecAt3) {
    writers::AppendLe16(fmt, 14);
    const uint8_t extra[14] = {1, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    fmt.insert(fmt.end(), extra, extra + 14);
  } else {
    // The extension size must equal what follows: 2 + 4 + 16 + 12 = 34 bytes.
    writers::AppendLe16(fmt, 34);
    writers::AppendLe16(fmt, 0);
    writers::AppendLe32(fmt, 3);
    const uint8_t guid[16] = {0xBF, 0xAA, 0x23, 0xE9, 0x58, 0xCB, 0x71, 0x44,
                              0xA1, 0x19, 0xFF, 0xFA, 0x01, 0xE4, 0xCE, 0x62};
    fmt.insert(fmt.end(), guid, guid + 16);
    for (int i = 0; i < 12; ++i) fmt.push_back(0);
  }
  std::vector<uint8_t> body{'W', 'A', 'V', 'E'};
  Chunk(body, "fmt ", fmt);
  if (s.fact) {
    std::vector<uint8_t> fact;
    // With 8 ATRAC3 frames and a delay of 1000, the derived count is 8 * 1024 - 1000 = 7192.
    writers::AppendLe32(fact, static_cast<uint32_t>(s.samples >= 0 ? s.samples : int64_t{s.frames} * fs - s.delay));
    writers::AppendLe32(fact, s.delay);
    Chunk(body, "fact", fact);
  }
  if (s.loopStart >= 0) {
    // One loop record follows the 28 zero bytes and the loop count, which puts the start at byte
    // 44 and the end at byte 48 of a 60-byte body.
    std::vector<uint8_t> smpl(28, 0);
    writers::AppendLe32(smpl, 1);
    writers::AppendLe32(smpl, 0);
    writers::AppendLe32(smpl, 0);
    writers::AppendLe32(smpl, 0);
    writers::AppendLe32(smpl, static_cast<uint32_t>(s.loopStart));
    writers::AppendLe32(smpl, static_cast<uint32_t>(s.loopEnd));
    writers::AppendLe32(smpl, 0);
    writers::AppendLe32(smpl, 0);
    Chunk(body, "smpl", smpl);
  }
  std::vector<uint8_t> data(size_t{block} * s.frames, 0x5A);
  for (uint32_t f = 0; f < s.frames; ++f) {
    // Stored in host byte order, which FakeCodec::Decode reads back the same way.
    std::memcpy(&data[size_t{f} * block], &f, 4);
    data[size_t{f} * block + 4] = s.fullScale ? 0xFF : 0;
  }
  Chunk(body, "data", data);
  std::vector<uint8_t> file{'R', 'I', 'F', 'F'};
  // Counts from "WAVE" on, so it is the file's length less 8.
  writers::AppendLe32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

class FakeCodec final : public atrac::FrameCodec {
 public:
  explicit FakeCodec(uint32_t fs) : fs_(fs) {}
  // Keeps no state between frames, so frames may be decoded in any order. It writes 2 * fs_
  // interleaved values whatever the channel count, and out must have room for them.
  int Decode(const uint8_t* frame, uint32_t, int16_t* out, uint32_t* samples) override {
    uint32_t f = 0;
    std::memcpy(&f, frame, 4);
    const bool full = frame[4] == 0xFF;
    for (uint32_t i = 0; i < fs_; ++i) {
      out[2 * i] = full ? 30000 : static_cast<int16_t>(f);
      out[2 * i + 1] = full ? 30000 : static_cast<int16_t>(i);
    }
    *samples = fs_;
    return 0;
  }

 private:
  uint32_t fs_;
};

// The frame length comes from the parsed header, so the codec's output agrees with the file under
// test.
inline std::unique_ptr<atrac::FrameCodec> MakeFake(const atrac::RiffInfo& info, const uint8_t*, uint32_t) {
  return std::make_unique<FakeCodec>(info.frameSamples);
}

}  // namespace at3test
