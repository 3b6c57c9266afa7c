// Movie ATRAC3plus units: the frame header both ways, and units decoded frame
// by frame through the frame codec the ATRAC service would make, with a
// stand-in codec whose samples say which frame they came from.
#include "platform/mpeg/AtracUnit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/atrac/Atrac.h"
#include "platform/mpeg/MpegService.h"

namespace {

// Decodes hand-built movie sound units with a fake codec, so the tests need no real ATRAC data.
// Each frame's payload bytes hold its number, the fake codec copies that number into the left
// samples, and Frames turns the PCM back into a list, so a lost, repeated or swapped frame shows
// as a plain integer. SetUp installs Make as the codec factory; it counts the codecs made in
// g_made and keeps the last stream description in g_info. These globals are shared by the whole
// file, so the counter and the failure switch are reset before each fixture test.
int g_made = 0;
bool g_fail = false;
atrac::RiffInfo g_info;

// Left: the frame's first byte; right: the sample in the frame.
class Numbered final : public atrac::FrameCodec {
 public:
  // Writes interleaved stereo whatever the channel count of the frame, so `out` needs room for 2 *
  // kAtracFrameSamples values. On failure it returns before touching `out` or `samples`.
  int Decode(const uint8_t* frame, uint32_t, int16_t* out, uint32_t* samples) override {
    if (g_fail) return -1;
    for (uint32_t i = 0; i < mpeg::kAtracFrameSamples; ++i) {
      out[2 * i] = frame[0];
      out[2 * i + 1] = int16_t(i);
    }
    *samples = mpeg::kAtracFrameSamples;
    return 0;
  }
};

std::unique_ptr<atrac::FrameCodec> Make(const atrac::RiffInfo& info, const uint8_t*, uint32_t) {
  ++g_made;
  g_info = info;
  return std::make_unique<Numbered>();
}

// A unit of frames numbered first.. of `bytes` each.
std::vector<uint8_t> Unit(uint8_t first, int frames, uint32_t bytes = 744, uint8_t channels = 2) {
  std::vector<uint8_t> u;
  for (int f = 0; f < frames; ++f) {
    mpeg::PutAtracFrameHeader(u, {channels, bytes});
    // With the defaults a frame takes 8 + 744 = 752 bytes, so frame f starts at 752 * f. The
    // broken units below are cut and patched at that offset.
    u.insert(u.end(), bytes, uint8_t(first + f));
  }
  return u;
}

class AtracUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    g_made = 0;
    g_fail = false;
    atrac::SetCodecFactory(Make);
  }
  // A null factory brings the host's own codec back, so the fake does not leak into later tests.
  void TearDown() override { atrac::SetCodecFactory(nullptr); }
  // The frame numbers of `pcm`, one a 2048-sample frame, after checking that
  // every frame counts its samples from 0.
  static std::vector<int> Frames(const std::vector<int16_t>& pcm) {
    std::vector<int> out;
    // EXPECT rather than ASSERT, because gtest's fatal checks only work in functions that return
    // void.
    EXPECT_EQ(pcm.size() % (2 * mpeg::kAtracFrameSamples), 0u);
    for (size_t at = 0; at + 2 * mpeg::kAtracFrameSamples <= pcm.size(); at += 2 * mpeg::kAtracFrameSamples) {
      for (uint32_t i = 0; i < mpeg::kAtracFrameSamples; ++i) {
        if (pcm[at + 2 * i + 1] != int16_t(i) || pcm[at + 2 * i] != pcm[at]) {
          ADD_FAILURE() << "frame at " << at / 2 << " sample " << i;
          return out;
        }
      }
      out.push_back(pcm[at]);
    }
    return out;
  }
};

TEST_F(AtracUnit, FrameHeadersReadBackAndForeignOnesAreRefused) {
  for (const mpeg::AtracFrameHeader h : {mpeg::AtracFrameHeader{2, 744}, mpeg::AtracFrameHeader{1, 8},
                                         mpeg::AtracFrameHeader{2, mpeg::kAtracMaxFrameBytes}}) {
    std::vector<uint8_t> b;
    mpeg::PutAtracFrameHeader(b, h);
    ASSERT_EQ(b.size(), mpeg::kAtracFrameHeaderBytes);
    mpeg::AtracFrameHeader back;
    ASSERT_TRUE(mpeg::ParseAtracFrameHeader(b.data(), b.size(), &back)) << h.frameBytes;
    EXPECT_EQ(back.channels, h.channels);
    EXPECT_EQ(back.frameBytes, h.frameBytes);
  }
  std::vector<uint8_t> good;
  mpeg::PutAtracFrameHeader(good, {2, 744});
  // Each case spoils one byte of a good header, so a refusal can only come from that byte. The
  // channel count sits under the mask 0x1C: two channels are 0x08 there, and or-ing in 0x0C makes
  // it three.
  const struct {
    size_t at;
    uint8_t value;
    const char* what;
  } bad[] = {{0, 0x0E, "sync"},        {1, 0xD1, "sync"},       {2, uint8_t(good[2] ^ 0x20), "rate"},
             {2, uint8_t(good[2] & ~0x1C), "no channels"}, {2, uint8_t(good[2] | 0x0C), "three channels"},
             {7, 1, "tail not zero"}};
  for (const auto& c : bad) {
    std::vector<uint8_t> b = good;
    b[c.at] = c.value;
    mpeg::AtracFrameHeader h;
    EXPECT_FALSE(mpeg::ParseAtracFrameHeader(b.data(), b.size(), &h)) << c.what;
  }
  mpeg::AtracFrameHeader h;
  EXPECT_FALSE(mpeg::ParseAtracFrameHeader(good.data(), 7, &h)) << "short";
  EXPECT_FALSE(mpeg::ParseAtracFrameHeader(nullptr, 8, &h));
}

TEST_F(AtracUnit, UnitsDecodeInOrderThroughOneCodecMadeForTheirFrames) {
  mpeg::AtracUnitDecoder d;
  std::vector<int16_t> pcm;
  const auto a = Unit(0, 1), b = Unit(1, 2);
  ASSERT_EQ(d.Decode(a.data(), a.size(), &pcm), 0);
  ASSERT_EQ(d.Decode(b.data(), b.size(), &pcm), 0);
  // Decode appends to `pcm`, so the list covers both units.
  EXPECT_EQ(Frames(pcm), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(g_made, 1);
  EXPECT_EQ(g_info.codec, atrac::kCodecAt3Plus);
  EXPECT_EQ(g_info.channels, 2);
  EXPECT_EQ(g_info.blockAlign, 744u);
  EXPECT_EQ(g_info.rate, 44100u);
  // 744 * 44100 / 2048 is about 16,020 bytes a second; times 8 that is 128 kbit/s.
  EXPECT_EQ(g_info.kbps, 128u);
  EXPECT_EQ(g_info.frameSamples, mpeg::kAtracFrameSamples);
  // Another frame form, or a reset, makes the codec again.
  const auto mono = Unit(3, 1, 376, 1);
  ASSERT_EQ(d.Decode(mono.data(), mono.size(), &pcm), 0);
  EXPECT_EQ(g_made, 2);
  EXPECT_EQ(g_info.channels, 1);
  // The same mono unit follows, so without the reset the codec in place would still fit and g_made
  // would stay at 2.
  d.Reset();
  ASSERT_EQ(d.Decode(mono.data(), mono.size(), &pcm), 0);
  EXPECT_EQ(g_made, 3);
  EXPECT_EQ(Frames(pcm), (std::vector<int>{0, 1, 2, 3, 3}));
}

TEST_F(AtracUnit, BrokenUnitsAndCodecFailuresStopWithTheFramesBeforeKept) {
  const auto two = Unit(5, 2);
  struct Case {
    const char* what;
    std::vector<uint8_t> unit;
    int32_t result;
    std::vector<int> frames;
  };
  // `two` is 1,504 bytes long. The first case leaves 743 of the second frame's 744 bytes, the
  // second case 5 of its 8 header bytes.
  std::vector<Case> cases = {
      {"the second frame cut short", {two.begin(), two.end() - 1}, mpeg::kErrBroken, {5}},
      {"a header cut short", {two.begin(), two.begin() + 752 + 5}, mpeg::kErrBroken, {5}},
      {"bytes after a frame that are no header", two, mpeg::kErrBroken, {5}},
      {"no header at all", std::vector<uint8_t>(100, 0x0F), mpeg::kErrBroken, {}},
  };
  cases[2].unit[752] = 0;
  for (const Case& c : cases) {
    mpeg::AtracUnitDecoder d;
    std::vector<int16_t> pcm;
    EXPECT_EQ(d.Decode(c.unit.data(), c.unit.size(), &pcm), c.result) << c.what;
    EXPECT_EQ(Frames(pcm), c.frames) << c.what;
  }
  mpeg::AtracUnitDecoder d;
  std::vector<int16_t> pcm;
  g_fail = true;
  EXPECT_EQ(d.Decode(two.data(), two.size(), &pcm), mpeg::kErrDecode);
  EXPECT_TRUE(pcm.empty());
  // A factory that makes no codec for the frames.
  atrac::SetCodecFactory([](const atrac::RiffInfo&, const uint8_t*, uint32_t) {
    return std::unique_ptr<atrac::FrameCodec>();
  });
  // A new decoder, because `d` may still hold the codec made by the earlier factory and then would
  // not ask this one.
  mpeg::AtracUnitDecoder none;
  EXPECT_EQ(none.Decode(two.data(), two.size(), &pcm), mpeg::kErrDecode);
  EXPECT_TRUE(pcm.empty());
}

// The host's own codec takes movie frames without a RIFF header around them.
TEST(AtracUnitHost, TheHostCodecOpensForMovieFrames) {
  atrac::SetCodecFactory(nullptr);
  for (const int channels : {1, 2}) {
    atrac::RiffInfo info;
    info.codec = atrac::kCodecAt3Plus;
    info.channels = channels;
    info.rate = 44100;
    info.blockAlign = 744;
    info.bytesPerSecond = 744 * 44100 / 2048;
    info.frameSamples = mpeg::kAtracFrameSamples;
    EXPECT_NE(atrac::MakeCodec(info, nullptr, 0), nullptr) << channels;
  }
}

}  // namespace
