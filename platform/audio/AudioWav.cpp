// The WAV sink's file.
#include <algorithm>
#include <cstring>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioInternal.h"

namespace hostaudio::internal {
namespace {

// 12 bytes of RIFF and WAVE tags, 24 of the "fmt " chunk and 8 of the "data" chunk's header.
constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kFrameBytes = 4;
// Sizes stop growing where the 32-bit fields end.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

// Stores the low byte first whatever the host's byte order, as WAV requires; bits above the low 16
// are dropped.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

}  // namespace

bool WavWriter::Open(const std::string& path) {
  // Closes a file left open by an earlier Open, with its sizes brought up to date; does nothing
  // when there is none.
  Finish();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  frames_ = sinceFix_ = 0;
  uint8_t h[kHeaderBytes] = {};
  std::memcpy(h, "RIFF", 4);
  // A RIFF size leaves out its own tag and size field, so a file without sound says 36.
  Put32(h + 4, kHeaderBytes - 8);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);
  Put32(h + 24, kSampleRate);
  Put32(h + 28, kSampleRate * kFrameBytes);
  Put16(h + 32, kFrameBytes);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, 0);
  std::fwrite(h, 1, sizeof h, file_);
  std::fflush(file_);
  return true;
}

void WavWriter::Write(const int16_t* frames, uint32_t count) {
  if (!file_ || count == 0) return;
  uint8_t buf[4096];
  uint32_t done = 0;
  while (done < count) {
    // The buffer holds 4096 / 4 = 1024 frames, so a longer write goes out in several passes.
    const uint32_t n = std::min<uint32_t>(count - done, sizeof buf / kFrameBytes);
    for (uint32_t i = 0; i < 2 * n; ++i) Put16(buf + 2 * i, static_cast<uint16_t>(frames[2 * done + i]));
    std::fwrite(buf, kFrameBytes, n, file_);
    done += n;
  }
  frames_ += count;
  sinceFix_ += count;
  if (sinceFix_ >= kSampleRate) FixHeader();
}

// Needs an open file. The offsets 4 and 40 are those of the two size fields laid out in Open and
// must change along with it.
void WavWriter::FixHeader() {
  sinceFix_ = 0;
  const uint64_t data = std::min<uint64_t>(frames_ * kFrameBytes, kMaxDataBytes);
  uint8_t b[4];
  std::fflush(file_);
  // The end is remembered and sought again after patching; otherwise the next Write would
  // overwrite the start of the sound.
  const long end = std::ftell(file_);
  Put32(b, static_cast<uint32_t>(data + kHeaderBytes - 8));
  std::fseek(file_, 4, SEEK_SET);
  std::fwrite(b, 1, 4, file_);
  Put32(b, static_cast<uint32_t>(data));
  std::fseek(file_, 40, SEEK_SET);
  std::fwrite(b, 1, 4, file_);
  std::fseek(file_, end, SEEK_SET);
  // Into the kernel, so a killed process leaves it behind.
  std::fflush(file_);
}

void WavWriter::Finish() {
  if (!file_) return;
  FixHeader();
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace hostaudio::internal
