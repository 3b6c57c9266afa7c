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

std::vector<uint8_t> BuildPattern(int frames) {
  const std::string dir = ::testing::TempDir() + "mpeg_service_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string out = dir + "/p" + std::to_string(frames) + ".pmf";
  const auto r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " movie build " + out + " --test-pattern " +
                                      std::to_string(frames));
  EXPECT_EQ(r.status, 0) << r.out;
  std::ifstream f(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);
  return bytes;
}

// The pattern's frame number: 16 blocks of 30 pixels on the top 16 rows.
int FrameNumber(const uint8_t* frame) {
  int n = 0;
  for (int b = 0; b < 16; ++b)
    if (frame[(8 * mpeg::kFrameStride + b * 30 + 15) * 4] > 128) n |= 1 << b;
  return n;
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

}  // namespace
