// The MPEG service over movies the movie tool draws: every frame comes out in
// order with its time stamp and its number legible in the pixels, and a cut
// movie ends cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/mpeg/MpegService.h"
#include "platform/mpeg/Psmf.h"
#include "tests/common/RunCommand.h"

namespace {

std::vector<uint8_t> BuildPattern(int frames, const std::string& more = "") {
  const std::string dir = ::testing::TempDir() + "mpeg_service_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string out = dir + "/p" + std::to_string(frames) + ".pmf";
  const auto r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " movie build " + out + " --test-pattern " +
                                      std::to_string(frames) + more);
  EXPECT_EQ(r.status, 0) << r.out;
  std::ifstream f(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  return bytes;
}

// The pattern's frame number: 16 blocks of 30 pixels on the top 16 rows;
// negative for the inverted pattern.
int FrameNumber(const uint8_t* frame) {
  int n = 0;
  const bool inverted = frame[(24 * mpeg::kFrameStride + 240) * 4] > 128;  // the black band under the blocks
  for (int b = 0; b < 16; ++b)
    if ((frame[(8 * mpeg::kFrameStride + b * 30 + 15) * 4] > 128) != inverted) n |= 1 << b;
  return inverted ? -n : n;
}

struct Played {
  std::vector<int> numbers;
  std::vector<int64_t> pts;
  bool lastFromStop = false;
};

// Plays the stream bytes (after the header) through a ring of `ringPackets`.
Played Play(const std::vector<uint8_t>& stream, int32_t ringPackets) {
  size_t pos = 0;
  mpeg::MpegService svc(ringPackets, [&](uint8_t* dst, int32_t count) -> int32_t {
    const size_t want = size_t(count) * mpeg::kPacketBytes;
    const size_t n = std::min(want, stream.size() - pos);
    std::memcpy(dst, stream.data() + pos, n);
    pos += n;
    return int32_t(n / mpeg::kPacketBytes);  // a cut packet is dropped
  });
  EXPECT_TRUE(svc.ok());
  std::vector<uint8_t> frame(mpeg::kFrameBytes);
  Played p;
  for (int guard = 0; guard < 100000; ++guard) {
    const int32_t free = svc.RingbufferAvailableSize();
    if (free > 0 && pos < stream.size() && svc.RingbufferPut(std::min(free, 32)) < 0) break;
    mpeg::AccessUnit au;
    const int32_t e = svc.GetAvcAu(&au);
    if (e == mpeg::kErrNotYetAvailable && pos >= stream.size()) break;
    if (e == mpeg::kErrNotYetAvailable) continue;
    if (e < 0) break;
    bool picture = false;
    EXPECT_EQ(svc.AvcDecode(au, frame.data(), &picture), 0);
    p.pts.push_back(au.pts);
    if (picture) p.numbers.push_back(FrameNumber(frame.data()));
  }
  bool picture = false;
  EXPECT_EQ(svc.AvcDecodeStop(frame.data(), &picture), 0);
  if (picture) {
    p.numbers.push_back(FrameNumber(frame.data()));
    p.lastFromStop = true;
  }
  return p;
}

TEST(MpegService, PlaysThePatternFrameForFrame) {
  const std::vector<uint8_t> file = BuildPattern(90);
  mpeg::PsmfHeader h;
  ASSERT_EQ(mpeg::ParsePsmf(file.data(), file.size(), &h), mpeg::PsmfError::kOk);
  const std::vector<uint8_t> stream(file.begin() + h.streamOffset, file.end());
  for (int32_t ring : {4, 64, 1600}) {
    const Played p = Play(stream, ring);
    ASSERT_EQ(p.numbers.size(), 90u) << ring;
    for (int i = 0; i < 90; ++i) EXPECT_EQ(p.numbers[size_t(i)], i) << ring;
    for (size_t i = 1; i < p.pts.size(); ++i) EXPECT_EQ(p.pts[i] - p.pts[i - 1], 3003) << i;
    EXPECT_TRUE(p.lastFromStop) << "the last unit waits for decode stop";
  }
}

TEST(MpegService, ACutMovieEndsCleanly) {
  const std::vector<uint8_t> file = BuildPattern(40);
  mpeg::PsmfHeader h;
  ASSERT_EQ(mpeg::ParsePsmf(file.data(), file.size(), &h), mpeg::PsmfError::kOk);
  for (size_t cut : {size_t(0), size_t(5000), size_t(h.streamSize / 2), size_t(h.streamSize - 1)}) {
    const std::vector<uint8_t> stream(file.begin() + h.streamOffset, file.begin() + long(h.streamOffset + cut));
    const Played p = Play(stream, 16);
    EXPECT_LE(p.numbers.size(), 40u) << cut;
    // The unit the cut runs through may come out damaged; those before not.
    for (size_t i = 0; i + 1 < p.numbers.size(); ++i) EXPECT_EQ(p.numbers[i], int(i)) << cut;
  }
  // Bytes that are no program stream stop the units without a crash.
  std::vector<uint8_t> junk(8 * mpeg::kPacketBytes, 0x47);
  const Played p = Play(junk, 4);
  EXPECT_TRUE(p.numbers.empty());
}

// Two video streams (the second inverted) read side by side, one unit of
// each a step: the first decoded until the second's entry point at frame 30,
// then, after a flush, the second from its IDR picture there.
TEST(MpegService, SwitchesVideoStreamsAtAnEntryPoint) {
  const std::vector<uint8_t> file = BuildPattern(60, " --test-pattern-inverted 60");
  mpeg::PsmfHeader h;
  ASSERT_EQ(mpeg::ParsePsmf(file.data(), file.size(), &h), mpeg::PsmfError::kOk);
  ASSERT_EQ(h.streams.size(), 2u);
  ASSERT_GE(h.streams[1].entryCount, 2u);
  const uint32_t target = h.entries[h.streams[1].firstEntry + 1].timeStamp;
  EXPECT_EQ(target, 30u * 3003);
  size_t pos = h.streamOffset;
  mpeg::MpegService svc(64, [&](uint8_t* dst, int32_t count) -> int32_t {
    const size_t n = std::min(size_t(count) * mpeg::kPacketBytes, file.size() - pos);
    std::memcpy(dst, file.data() + pos, n);
    pos += n;
    return int32_t(n / mpeg::kPacketBytes);
  });
  std::vector<uint8_t> frame(mpeg::kFrameBytes);
  std::vector<int> numbers;
  uint8_t current = 0xE0;
  // The last unit of a stream waits for decode stop.
  for (int units = 0; units < 59;) {
    if (svc.RingbufferAvailableSize() > 0 && pos < file.size()) svc.RingbufferPut(8);
    mpeg::AccessUnit a, b;
    if (svc.GetAvcAu(&a, 0xE0) != 0) {
      ASSERT_LT(pos, file.size());
      continue;
    }
    while (svc.GetAvcAu(&b, 0xE1) != 0) {
      ASSERT_LT(pos, file.size());
      svc.RingbufferPut(8);
    }
    ASSERT_EQ(a.pts, b.pts);
    ++units;
    if (current == 0xE0 && b.pts >= target) {
      svc.AvcFlush();
      current = 0xE1;
    }
    bool picture = false;
    ASSERT_EQ(svc.AvcDecode(current == 0xE0 ? a : b, frame.data(), &picture), 0);
    if (picture) numbers.push_back(FrameNumber(frame.data()));
  }
  bool picture = false;
  svc.AvcDecodeStop(frame.data(), &picture, current);
  if (picture) numbers.push_back(FrameNumber(frame.data()));
  ASSERT_EQ(numbers.size(), 60u);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(numbers[size_t(i)], i < 30 ? i : -i) << i;
}

}  // namespace
