// The decoder service: the RIFF parser over synthetic headers and one laid
// out by hand, the stream fed in pieces, the loop mapping to frames, and,
// with ATRAC files a user supplies in VOSK_ATRAC_SAMPLES, libavcodec's
// decoding.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AtracFixture.h"
#include "platform/atrac/Atrac.h"

namespace {

// ATRAC3 stereo, 132 kbit/s, 3 frames, fact 2000 samples with a delay of
// 69, loop 100..1999, laid out field by field.
const uint8_t kHand[] = {
    'R',  'I',  'F', 'F', 0xA8, 0x05, 0, 0, 'W',  'A',  'V', 'E',                    //
    'f',  'm',  't', ' ', 32,   0,    0, 0,                                          // fmt, 32 bytes
    0x70, 0x02, 2,   0,   0x44, 0xAC, 0, 0,                                          // tag 0x0270, 2 channels, 44100 Hz
    0x99, 0x40, 0,   0,   0x80, 0x01, 0, 0,                                          // 16537 bytes/s, block 384, 0 bits
    14,   0,    1,   0,   0,    0x10, 0, 0, 0,    0,    0,   0,   1,    0,    0, 0,  // cbSize 14 and the codec's 14
                                                                                     // bytes
    'f',  'a',  'c', 't', 8,    0,    0, 0, 0xD0, 0x07, 0,   0,   69,   0,    0, 0,  // 2000 samples, delay 69
    's',  'm',  'p', 'l', 60,   0,    0, 0,                                          // smpl, 60 bytes
    0,    0,    0,   0,   0,    0,    0, 0, 0,    0,    0,   0,   0,    0,    0, 0, 0,
    0,    0,    0,   0,   0,    0,    0, 0, 0,    0,    0,                           // 28 bytes
    1,    0,    0,   0,   0,    0,    0, 0,                                          // one loop
    0,    0,    0,   0,   0,    0,    0, 0, 100,  0,    0,   0,   0xCF, 0x07, 0, 0,  // id, type, start 100, end 1999
    0,    0,    0,   0,   0,    0,    0, 0,                                          // fraction, play count
    'd',  'a',  't', 'a', 0x80, 0x04, 0, 0,                                          // 1152 bytes: three frames
};

TEST(AtracRiff, AHandLaidHeaderGivesEveryField) {
  // The array ends where the sample data would start, so parsing must succeed on the header alone,
  // with the 1152 data bytes only announced. Feeding a file in pieces depends on that.
  ASSERT_EQ(sizeof kHand, 144u);
  atrac::RiffInfo r;
  ASSERT_EQ(atrac::ParseRiff(kHand, sizeof kHand, &r), 0);
  EXPECT_EQ(r.codec, atrac::kCodecAt3);
  EXPECT_EQ(r.channels, 2);
  EXPECT_EQ(r.rate, 44100u);
  // 16537 bytes/s * 8 = 132296 bit/s, which counts as 132.
  EXPECT_EQ(r.kbps, 132u);
  EXPECT_EQ(r.blockAlign, 384u);
  // 12 bytes of RIFF and WAVE, 8 of chunk header and 18 of format fields, cbSize included, come
  // before the codec's bytes.
  EXPECT_EQ(r.extraOffset, 38u);
  EXPECT_EQ(r.extraSize, 14u);
  EXPECT_EQ(r.sampleCount, 2000u);
  EXPECT_EQ(r.delay, 69u);
  EXPECT_TRUE(r.hasLoop);
  EXPECT_EQ(r.loopStart, 100u);
  EXPECT_EQ(r.loopEnd, 1999u);
  EXPECT_EQ(r.dataOffset, 144u);
  EXPECT_EQ(r.dataSize, 1152u);
  EXPECT_EQ(r.frameSamples, 1024u);
  // 1152 data bytes / 384 a block.
  EXPECT_EQ(r.frameCount, 3u);
  // The loop start lies in frame 0 after 169 samples; the end in frame 2.
  uint32_t skip = 0;
  EXPECT_EQ(atrac::FrameOfSample(r, 100, &skip), 0u);
  EXPECT_EQ(skip, 169u);
  // File samples are counted after the delay, so the decoder's position is 1999 + 69 = 2068, and 2
  // * 1024 = 2048 of those lie in earlier frames.
  EXPECT_EQ(atrac::FrameOfSample(r, 1999, &skip), 2u);
  EXPECT_EQ(skip, 2068u - 2048u);
}

TEST(AtracRiff, SyntheticHeadersOfBothCodecs) {
  const struct {
    int codec;
    uint32_t kbps;
    int channels;
  } cases[] = {{atrac::kCodecAt3, 66, 2},      {atrac::kCodecAt3, 105, 1},     {atrac::kCodecAt3Plus, 32, 1},
               {atrac::kCodecAt3Plus, 48, 2},  {atrac::kCodecAt3Plus, 64, 2},  {atrac::kCodecAt3Plus, 96, 2},
               {atrac::kCodecAt3Plus, 128, 2}, {atrac::kCodecAt3Plus, 192, 2}, {atrac::kCodecAt3Plus, 256, 2}};
  // Five blocks can make an odd data size: 48 kbit/s has blocks of 279 bytes, 1395 in all. The
  // file then ends with a pad byte, which the offset check below allows for.
  for (const auto& c : cases) {
    at3test::Layout s;
    s.codec = c.codec;
    s.kbps = c.kbps;
    s.channels = c.channels;
    s.frames = 5;
    const auto f = at3test::Make(s);
    atrac::RiffInfo r;
    ASSERT_EQ(atrac::ParseRiff(f.data(), static_cast<uint32_t>(f.size()), &r), 0) << c.kbps;
    EXPECT_EQ(r.codec, c.codec);
    EXPECT_EQ(r.kbps, c.kbps);
    EXPECT_EQ(r.channels, c.channels);
    EXPECT_EQ(r.frameCount, 5u);
    EXPECT_EQ(r.dataSize, 5 * at3test::BlockAlign(c.codec, c.kbps));
    EXPECT_EQ(r.dataOffset + r.dataSize + (r.dataSize & 1), f.size());
    EXPECT_FALSE(r.hasLoop);
  }
  // Without "fact" the whole frames count.
  at3test::Layout s;
  s.fact = false;
  const auto f = at3test::Make(s);
  atrac::RiffInfo r;
  ASSERT_EQ(atrac::ParseRiff(f.data(), static_cast<uint32_t>(f.size()), &r), 0);
  // The default layout has 8 frames and no delay.
  EXPECT_EQ(r.sampleCount, 8u * 1024);
}

TEST(AtracRiff, RefusedHeaders) {
  std::vector<uint8_t> hand(kHand, kHand + sizeof kHand);
  // Zero bytes stand for the three frames, so the file is complete and a refusal comes from the
  // changed header bytes.
  hand.resize(hand.size() + 1152);
  // `at` is a byte offset into the file, and one changed byte is often enough. Byte 121 is the
  // second of the loop start, so 0xFF there turns 100 into 65380; byte 61 turns the 2000 samples
  // into 8400, more than the 3072 that three frames hold.
  const struct {
    const char* what;
    size_t at;
    uint8_t value;
    const char* why;
  } cases[] = {
      {"PCM", 20, 1, atrac::kNotAtrac},
      {"three channels", 22, 3, "channels other than 1 or 2"},
      {"no channels", 22, 0, "channels other than 1 or 2"},
      {"block align 0", 32, 0, "block align 0"},
      {"80 kbit/s", 28, 0x10, "bit rate not one of the codec's"},  // 10000 bytes/s
      {"loop end past the samples", 124, 0xD0, "loop outside the samples"},
      {"loop start after its end", 121, 0xFF, "loop outside the samples"},
      {"fmt past the file", 19, 0x10, "chunk past the end of the data"},
      {"fact past the data", 61, 0x20, "fact sample count past the data"},
      {"not WAVE", 8, 'X', "not a RIFF WAVE file"},
      {"smpl loops past the chunk", 104, 9, "smpl loops past their chunk"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> f = hand;
    f[c.at] = c.value;
    // These values span two bytes: 384 is 0x80 0x01, so both must be cleared, and 10000 is 0x2710,
    // low byte first.
    if (std::string(c.what) == "block align 0") f[33] = 0;
    if (std::string(c.what) == "80 kbit/s") f[29] = 0x27;
    if (std::string(c.what) == "loop end past the samples") f[125] = 0x07;
    atrac::RiffInfo r;
    const char* why = nullptr;
    EXPECT_LT(atrac::ParseRiff(f.data(), static_cast<uint32_t>(f.size()), &r, &why), 0) << c.what;
    // The reason is compared too, since a header refused by some other check would otherwise pass
    // unnoticed.
    EXPECT_STREQ(why, c.why) << c.what;
  }
  // Every cut of the header is refused or stops before the data; none reads past.
  for (uint32_t n = 0; n < sizeof kHand - 8; ++n) {
    atrac::RiffInfo r;
    EXPECT_LT(atrac::ParseRiff(kHand, n, &r), 0) << n;
  }
}

// Decodes the file through an input buffer of `window` bytes, fed as the
// slot asks, until its end or `limit` samples.
std::vector<int16_t> DecodeAll(const std::vector<uint8_t>& file, uint32_t window, int loops, size_t limit,
                               int codec = atrac::kCodecAt3) {
  // The slot works on this buffer until ReleaseId, so it has to live to the end of the function.
  // The window must at least hold the whole header, or SetData refuses it.
  std::vector<uint8_t> buf(window);
  const int id = atrac::GetId(codec);
  EXPECT_GE(id, 0);
  const uint32_t first = std::min<uint32_t>(window, static_cast<uint32_t>(file.size()));
  std::copy(file.begin(), file.begin() + first, buf.begin());
  EXPECT_EQ(atrac::SetData(id, buf.data(), window, first), 0);
  if (loops) {
    EXPECT_EQ(atrac::SetLoopNum(id, loops), 0);
  }
  std::vector<int16_t> out;
  int16_t frame[2 * atrac::kMaxFrameSamples];
  // `limit` counts single values, two per sample. It is what ends an endless loop; the guard stops
  // a slot that makes no progress.
  for (int guard = 0; guard < 1000000 && out.size() < limit; ++guard) {
    int32_t remain = 0;
    atrac::GetRemainFrame(id, &remain);
    // Zero means the buffered frames are used up and more must be fed. Any other value, a negative
    // one included, lets decoding go on.
    if (remain != 0) {
      uint32_t n = 0;
      int end = 0;
      const int decoded = atrac::Decode(id, frame, &n, &end);
      EXPECT_EQ(decoded, 0);
      if (decoded != 0) break;
      out.insert(out.end(), frame, frame + 2 * n);
      if (end) break;
      continue;
    }
    uint8_t* write = nullptr;
    uint32_t want = 0, pos = 0;
    const int asked = atrac::StreamInfo(id, &write, &want, &pos);
    EXPECT_EQ(asked, 0);
    // A slot that asks for nothing while it has no frames left would keep this loop spinning.
    if (asked != 0 || !want) break;
    EXPECT_LE(pos + uint64_t{want}, file.size());
    // EXPECT only records the failure, so the copy still needs its own stop before it reads past
    // the file.
    if (pos + uint64_t{want} > file.size()) break;
    std::copy(file.begin() + pos, file.begin() + pos + want, write);
    EXPECT_EQ(atrac::AddStreamData(id, want), 0);
  }
  // Each break above leads here. There are just two ids per codec, so a leaked one would soon make
  // GetId fail in later calls.
  atrac::ReleaseId(id);
  return out;
}

class AtracService : public ::testing::Test {
 protected:
  void SetUp() override {
    // Slots and the codec factory outlive a test. Resetting on both sides keeps ids from passing
    // between tests, and the null factory in TearDown removes the fake codec.
    atrac::ResetAll();
    atrac::SetCodecFactory(at3test::MakeFake);
  }
  void TearDown() override {
    atrac::SetCodecFactory(nullptr);
    atrac::ResetAll();
  }
};

// Feeding pieces through the input buffer gives the same samples as the
// whole file in one buffer; the loop jumps back to the frame holding its
// start and drops the samples before it.
TEST_F(AtracService, PiecesEqualTheWholeFileAndLoopsJumpBack) {
  at3test::Layout s;
  s.frames = 40;
  s.delay = 300;
  // With the delay the loop starts at 5300, which is frame 5 (5 * 1024 = 5120) after 180 samples.
  // The fake codec's right channel would show any other number of dropped samples.
  s.loopStart = 5000;
  s.loopEnd = 20000;
  const auto file = at3test::Make(s);
  const auto whole = DecodeAll(file, static_cast<uint32_t>(file.size()), 0, ~size_t{0});
  ASSERT_EQ(whole.size(), 2u * (40 * 1024 - 300));
  // 8192 bytes hold 21 blocks of 384 and part of another, so pieces also end in the middle of a
  // frame.
  EXPECT_EQ(DecodeAll(file, 8192, 0, ~size_t{0}), whole);
  // Two more passes of the loop, then the rest of the data.
  const auto looped = DecodeAll(file, 8192, 2, ~size_t{0});
  // The loop end belongs to the loop: samples 5000 to 20000 are 15001.
  const size_t pass = 20001 - 5000;
  ASSERT_EQ(looped.size(), whole.size() + 2 * 2 * pass);
  for (int p = 0; p <= 2; ++p) {
    // End of pass p, in values of two channels. For p = 0 it is 40002, and the pass before it
    // starts at 40002 - 30002 = 10000, which is sample 5000 of the file.
    const size_t at = 2 * (20001 + p * pass);
    ASSERT_TRUE(std::equal(looped.begin() + static_cast<long>(at - 2 * pass), looped.begin() + static_cast<long>(at),
                           whole.begin() + 2 * 5000))
        << p;
  }
  // For ever: still going after many passes.
  EXPECT_EQ(DecodeAll(file, 8192, -1, 2 * 200000).size() >= 2 * 200000, true);
}

TEST_F(AtracService, IdsAreTwoPerCodecAndSetDataChecksTheCodec) {
  const int a = atrac::GetId(atrac::kCodecAt3), b = atrac::GetId(atrac::kCodecAt3);
  EXPECT_GE(a, 0);
  EXPECT_GE(b, 0);
  EXPECT_EQ(atrac::GetId(atrac::kCodecAt3), atrac::kErrNoId);
  // The other codec has ids of its own, so this succeeds although both of the first codec's are
  // taken.
  const int c = atrac::GetId(atrac::kCodecAt3Plus);
  EXPECT_GE(c, 0);
  at3test::Layout s;
  auto f = at3test::Make(s);
  EXPECT_EQ(atrac::SetData(c, f.data(), static_cast<uint32_t>(f.size()), static_cast<uint32_t>(f.size())),
            atrac::kErrFormat);
  // Only 40 bytes are declared valid, though the buffer holds the file. The refusal leaves the id
  // usable, as the next call shows.
  EXPECT_EQ(atrac::SetData(a, f.data(), static_cast<uint32_t>(f.size()), 40), atrac::kErrFormat) << "header cut";
  EXPECT_EQ(atrac::SetData(a, f.data(), static_cast<uint32_t>(f.size()), static_cast<uint32_t>(f.size())), 0);
  EXPECT_EQ(atrac::SetLoopNum(a, -1), atrac::kErrState) << "no loop points";
  EXPECT_EQ(atrac::ReleaseId(b), 0);
  // A second release is an error, and the freed place can then be taken again.
  EXPECT_EQ(atrac::ReleaseId(b), atrac::kErrBadId);
  EXPECT_GE(atrac::GetId(atrac::kCodecAt3), 0);
}

// ---- Supplied samples ----------------------------------------------------

std::vector<std::filesystem::path> Samples() {
  std::vector<std::filesystem::path> out;
  const char* dir = std::getenv("VOSK_ATRAC_SAMPLES");
  // Unset and empty both give no files, which makes the test below skip instead of fail.
  if (!dir || !*dir) return out;
  std::error_code ec;
  // With the error code a missing folder gives an empty range rather than an exception.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file()) out.push_back(e.path());
  return out;
}

// A file that can't be opened reads as empty.
std::vector<uint8_t> Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(AtracSamples, DecodeToTheFactCountAndFeedInWindows) {
  const auto files = Samples();
  if (files.empty()) GTEST_SKIP() << "skipped: set VOSK_ATRAC_SAMPLES to a folder of ATRAC3 / ATRAC3plus WAV files";
  atrac::ResetAll();
  // Null drops any factory set before, so the service's own decoder is the one tested.
  atrac::SetCodecFactory(nullptr);
  for (const auto& p : files) {
    const auto f = Read(p);
    atrac::RiffInfo r;
    // The folder may hold other files; what the parser refuses is passed over.
    if (atrac::ParseRiff(f.data(), static_cast<uint32_t>(f.size()), &r) < 0) continue;
    // SetData takes a writable buffer, so the slot gets a copy and `f` stays intact for the
    // windowed run.
    std::vector<uint8_t> buf(f);
    const int id = atrac::GetId(r.codec);
    ASSERT_GE(id, 0);
    ASSERT_EQ(atrac::SetData(id, buf.data(), static_cast<uint32_t>(buf.size()), static_cast<uint32_t>(buf.size())), 0)
        << p;
    std::vector<int16_t> whole;
    int16_t frame[2 * atrac::kMaxFrameSamples];
    const auto t0 = std::chrono::steady_clock::now();
    int frames = 0;
    // Ends with the slot's end flag, or through the ASSERT at the first decoding error.
    for (;;) {
      uint32_t n = 0;
      int end = 0;
      ASSERT_EQ(atrac::Decode(id, frame, &n, &end), 0) << p;
      ++frames;
      whole.insert(whole.end(), frame, frame + 2 * n);
      if (end) break;
    }
    // The time includes appending the samples to `whole`, not just the decoding.
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %d frames, %.1f us a frame\n", p.filename().c_str(), frames, us / frames);
    atrac::ReleaseId(id);
    // The fact count is per channel and the output has two, hence the factor. The delay must
    // already be gone from the output for this to match.
    EXPECT_EQ(whole.size(), 2u * r.sampleCount) << p;
    // Fed through a window of the slot's own input buffer.
    EXPECT_EQ(DecodeAll(f, 8192, 0, ~size_t{0}, r.codec), whole) << p;
    if (r.hasLoop) {
      const auto looped = DecodeAll(f, 8192, 1, ~size_t{0});
      // One more pass adds the loop with both ends: 100 to 1999 would be 1900 samples, 3800
      // values.
      EXPECT_EQ(looped.size(), whole.size() + 2 * (r.loopEnd + 1 - r.loopStart)) << p;
    }
  }
}

}  // namespace
