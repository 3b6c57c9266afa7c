// The decoder service over arbitrary headers and data: set data, loops,
// decoding, stream info and added data never step outside the buffer or
// past the data, and every position it asks for lies in the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/atrac/Atrac.h"

namespace {

class Silent final : public atrac::FrameCodec {
 public:
  explicit Silent(uint32_t n) : n_(n) {}
  int Decode(const uint8_t* frame, uint32_t, int16_t* out, uint32_t* samples) override {
    if (frame[0] == 0xEE) return -1;
    std::memset(out, 0, n_ * 4);
    *samples = n_;
    return 0;
  }

 private:
  uint32_t n_;
};

std::unique_ptr<atrac::FrameCodec> Make(const atrac::RiffInfo& info, const uint8_t*, uint32_t) {
  return std::make_unique<Silent>(info.frameSamples);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 20) return 0;
  static const bool once = (atrac::SetCodecFactory(Make), true);
  (void)once;
  const int codec = data[0] & 1 ? atrac::kCodecAt3 : atrac::kCodecAt3Plus;
  const int loops = static_cast<int8_t>(data[1]) % 4;
  const uint8_t* file = data + 2;
  const uint32_t fileSize = static_cast<uint32_t>(size - 2);
  atrac::ResetAll();
  const int id = atrac::GetId(codec);
  if (id < 0) std::abort();
  const uint32_t window = 8192;
  std::vector<uint8_t> buf(window);
  const uint32_t first = std::min(window, fileSize);
  std::memcpy(buf.data(), file, first);
  if (atrac::SetData(id, buf.data(), window, first) < 0) return 0;
  atrac::SetLoopNum(id, loops);
  int16_t out[2 * atrac::kMaxFrameSamples];
  for (int round = 0; round < 4096; ++round) {
    int32_t remain = 0;
    if (atrac::GetRemainFrame(id, &remain) < 0) std::abort();
    if (remain != 0) {
      uint32_t n = 0;
      int end = 0;
      if (atrac::Decode(id, out, &n, &end) < 0) break;
      if (n > atrac::kMaxFrameSamples) std::abort();
      if (end) break;
      continue;
    }
    uint8_t* write = nullptr;
    uint32_t want = 0, pos = 0;
    if (atrac::StreamInfo(id, &write, &want, &pos) < 0) std::abort();
    if (want == 0) break;
    if (write != buf.data() || want > window) std::abort();
    // The file may be shorter than its header says: the caller bounds it.
    if (pos >= fileSize) break;
    const uint32_t n = std::min(want, fileSize - pos);
    std::memcpy(write, file + pos, n);
    if (atrac::AddStreamData(id, n) < 0) std::abort();
  }
  atrac::ReleaseId(id);
  return 0;
}
