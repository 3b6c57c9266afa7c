// LZS decoding: the format's edge cases, round trips through the encoder with
// in-place decoding, bounds, and agreement with the plain ring decoder.
#include "core/Lzs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/writers/LzsWriter.h"

namespace {

std::vector<uint8_t> Image(uint32_t size, std::vector<uint8_t> stream) {
  std::vector<uint8_t> v = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size >> 16),
                            static_cast<uint8_t>(size >> 24)};
  v.insert(v.end(), stream.begin(), stream.end());
  return v;
}

TEST(Lzs, FormatEdgeCases) {
  struct Case {
    const char* what;
    uint32_t size;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> want;
  } cases[] = {
      {"eight literals", 8, {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
      // Position 0 with length 5 at the start reads the ring's zeroed part.
      {"initial ring is zero", 5, {0x00, 0x00, 0x02}, {0, 0, 0, 0, 0}},
      // After one literal at 4078, position 4078 with length 18 repeats it.
      {"run of the last byte", 19, {0x01, 'a', 0xEE, 0xFF}, std::vector<uint8_t>(19, 'a')},
      // The stream goes on past the item that reaches the size: never read.
      {"stops at the size", 2, {0xFF, 'x', 'y'}, {'x', 'y'}},
      {"empty file", 0, {}, {}},
  };
  for (const auto& c : cases) {
    auto img = Image(c.size, c.stream);
    std::vector<uint8_t> out(c.size + 32, 0xCC);
    ASSERT_EQ(LzsDecode(img.data(), static_cast<uint32_t>(img.size()), out.data(), static_cast<uint32_t>(out.size())), c.size)
        << c.what;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.size), c.want) << c.what;
  }
  // Only what the image holds is read: the flag byte's later items are not needed.
  auto img = Image(2, {0xFF, 'x', 'y'});
  std::vector<uint8_t> out(2);
  EXPECT_EQ(LzsDecode(img.data(), 7, out.data(), 2), 2u);
}

TEST(Lzs, LastReferenceIsCopiedWholeWithinTheBuffer) {
  auto img = Image(2, {0x00, 0x00, 0x0F});  // 18 zero bytes asked for 2
  std::vector<uint8_t> out(40, 0xCC);
  ASSERT_EQ(LzsDecode(img.data(), static_cast<uint32_t>(img.size()), out.data(), 40), 2u);
  EXPECT_EQ(out[17], 0);
  EXPECT_EQ(out[18], 0xCC);
  // With only the decoded size as room the reference is cut at the buffer's end.
  std::vector<uint8_t> tight(2, 0xCC);
  EXPECT_EQ(LzsDecode(img.data(), static_cast<uint32_t>(img.size()), tight.data(), 2), 2u);
}

TEST(Lzs, BadStreamsFailCleanly) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    uint32_t cap;
  } cases[] = {
      {"no header", {1, 0, 0}, 64},
      {"empty stream", Image(4, {}), 64},
      {"literal missing", Image(4, {0xFF, 1, 2}), 64},
      {"half a reference", Image(4, {0x00, 0x10}), 64},
      {"next flag missing", Image(9, {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}), 64},
      {"size beyond the buffer", Image(100, {0xFF, 1}), 99},
      {"huge size", Image(0xFFFFFFF0u, {0x00, 0, 0}), 64},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out(c.cap);
    EXPECT_EQ(LzsDecode(c.image.data(), static_cast<uint32_t>(c.image.size()), out.data(), c.cap), kLzsError) << c.what;
  }
}

TEST(Lzs, InPlaceBufferSizeRejectsWrapsAndOversizedFiles) {
  EXPECT_EQ(LzsInPlaceBufferSize(1000, 500), 1000u + 40960u);
  EXPECT_EQ(LzsInPlaceBufferSize(1000, 1000 + 40960), 1000u + 40960u);
  EXPECT_EQ(LzsInPlaceBufferSize(1000, 1000 + 40961), 0u);
  EXPECT_EQ(LzsInPlaceBufferSize(0xFFFFFFFFu - 100, 10), 0u);
  // 96 stream bytes can produce at most 864 bytes.
  EXPECT_EQ(LzsInPlaceBufferSize(864, 100), 864u + 40960u);
  EXPECT_EQ(LzsInPlaceBufferSize(865, 100), 0u);
  EXPECT_EQ(LzsInPlaceBufferSize(0, 4), 40960u);
  EXPECT_EQ(LzsInPlaceBufferSize(0, 3), 0u);
}

std::vector<uint8_t> Input(const std::string& kind, uint32_t size) {
  std::vector<uint8_t> v(size);
  std::mt19937 rng(7);
  if (kind == "random") {
    for (auto& b : v) b = static_cast<uint8_t>(rng());
  } else if (kind == "text") {
    static const char* words[] = {"the ", "sword ", "of ", "light ", "shines ", "over ", "a ", "field\n", "town ", "gate "};
    std::string s;
    while (s.size() < size) s += words[rng() % 10];
    std::memcpy(v.data(), s.data(), size);
  }
  return v;
}

// Encodes, places the image at the tail of a size + 40960 buffer and decodes
// towards the start, as the loaders do. Random data grows by its flag bytes
// (1/8) past what that slack holds, so it is refused for in-place decoding
// and decoded into a separate buffer instead.
TEST(Lzs, RoundTripsInPlace) {
  for (const char* kind : {"random", "zero", "text"}) {
    auto data = Input(kind, 1 << 20);
    auto img = writers::LzsEncode(data.data(), static_cast<uint32_t>(data.size()));
    uint32_t cap = LzsInPlaceBufferSize(static_cast<uint32_t>(data.size()), static_cast<uint32_t>(img.size()));
    if (std::string(kind) == "random") {
      EXPECT_EQ(cap, 0u);
      std::vector<uint8_t> out(data.size() + 17);
      ASSERT_EQ(LzsDecode(img.data(), static_cast<uint32_t>(img.size()), out.data(), static_cast<uint32_t>(out.size())),
                data.size());
      EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
      continue;
    }
    ASSERT_NE(cap, 0u) << kind;
    std::unique_ptr<uint8_t[]> buf(new uint8_t[cap]);
    uint8_t* src = buf.get() + cap - img.size();
    std::memcpy(src, img.data(), img.size());
    ASSERT_EQ(LzsDecode(src, static_cast<uint32_t>(img.size()), buf.get(), cap), data.size()) << kind;
    EXPECT_EQ(std::memcmp(buf.get(), data.data(), data.size()), 0) << kind;
    EXPECT_LT(img.size(), data.size() / 4) << kind << " barely compressed";
  }
}

TEST(Lzs, InPlaceDecodingRefusesToOvertakeItsInput) {
  // Zeros then random bytes: the random tail takes 9 stream bytes per 8 out,
  // so without slack the output runs into the stream not yet read.
  auto data = Input("zero", 50000);
  auto tail = Input("random", 50000);
  data.insert(data.end(), tail.begin(), tail.end());
  auto img = writers::LzsEncode(data.data(), static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> buf(data.size());
  uint8_t* src = buf.data() + buf.size() - img.size();
  std::memcpy(src, img.data(), img.size());
  EXPECT_EQ(LzsDecode(src, static_cast<uint32_t>(img.size()), buf.data(), static_cast<uint32_t>(buf.size())), kLzsError);
  // The same image with the slack decodes.
  std::vector<uint8_t> roomy(data.size() + kLzsInPlaceSlack);
  src = roomy.data() + roomy.size() - img.size();
  std::memcpy(src, img.data(), img.size());
  EXPECT_EQ(LzsDecode(src, static_cast<uint32_t>(img.size()), roomy.data(), static_cast<uint32_t>(roomy.size())), data.size());
}

TEST(Lzs, TruncatedAndCorruptImagesOfRealDataFail) {
  auto data = Input("text", 50000);
  auto img = writers::LzsEncode(data.data(), static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> out(data.size() + 17);
  for (size_t cut : {img.size() - 1, img.size() / 2, size_t{5}}) {
    EXPECT_EQ(LzsDecode(img.data(), static_cast<uint32_t>(cut), out.data(), static_cast<uint32_t>(out.size())), kLzsError)
        << cut;
  }
  // A header claiming more than the stream holds runs out of stream.
  auto bad = img;
  bad[0] = static_cast<uint8_t>(bad[0] + 100);
  std::vector<uint8_t> roomy(data.size() + 200);
  EXPECT_EQ(LzsDecode(bad.data(), static_cast<uint32_t>(bad.size()), roomy.data(), static_cast<uint32_t>(roomy.size())), kLzsError);
}

// Any byte string decodes the same way through the fast decoder and the
// plain ring decoder, up to the size asked.
TEST(Lzs, AgreesWithTheRingDecoderOnArbitraryStreams) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> stream(rng() % 3000);
    for (auto& b : stream) b = static_cast<uint8_t>(rng() % 4 ? rng() : 0);  // many references
    uint32_t size = rng() % 8000;
    std::vector<uint8_t> a(size + 17, 0xAA), b(size + 17, 0xAA);
    bool okA = LzsDecodeStream(stream.data(), static_cast<uint32_t>(stream.size()), a.data(), size + 17, size);
    bool okB = writers::LzsDecodeReference(stream.data(), static_cast<uint32_t>(stream.size()), b.data(), size + 17, size);
    ASSERT_EQ(okA, okB) << round;
    if (okA) {
      ASSERT_EQ(a, b) << round;
    }
  }
}

// Streams of runs, short periods and near references, as pictures and
// tables give: decoded apart and in place, both agree with the ring decoder.
TEST(Lzs, AgreesWithTheRingDecoderOnNearReferences) {
  std::mt19937 rng(23);
  for (int round = 0; round < 200; ++round) {
    const uint32_t size = 1 + rng() % 30000;
    const uint32_t maxDist = round % 3 == 0 ? 8 : round % 3 == 1 ? 40 : 4096;
    std::vector<uint8_t> stream;
    uint32_t n = 0;
    while (n < size + 40) {
      const uint32_t flags = round % 5 == 0 ? 0xFF : rng() & 0xFF;
      stream.push_back(static_cast<uint8_t>(flags));
      for (int item = 0; item < 8; ++item) {
        if (flags >> item & 1) {
          stream.push_back(static_cast<uint8_t>(rng()));
          n++;
          continue;
        }
        const uint32_t len = 3 + rng() % 16;
        const uint32_t dist = 1 + rng() % maxDist;
        const uint32_t pos = (kLzsRingStart + n - dist) & (kLzsRingSize - 1);
        stream.push_back(static_cast<uint8_t>(pos));
        stream.push_back(static_cast<uint8_t>((pos >> 4 & 0xF0) | (len - 3)));
        n += len;
      }
    }
    if (round % 7 == 0) stream.resize(stream.size() * (rng() % 100) / 100);  // runs out early
    const auto streamLen = static_cast<uint32_t>(stream.size());
    std::vector<uint8_t> a(size + 17, 0xAA), b(size + 17, 0xAA);
    const bool okA = LzsDecodeStream(stream.data(), streamLen, a.data(), size + 17, size);
    const bool okB = writers::LzsDecodeReference(stream.data(), streamLen, b.data(), size + 17, size);
    ASSERT_EQ(okA, okB) << round;
    if (!okB) continue;
    ASSERT_EQ(a, b) << round;
    // In place, the stream at the tail of its buffer; with little slack it
    // may refuse, but what it gives is the same.
    const uint32_t cap = size + (round % 2 ? kLzsInPlaceSlack : streamLen / 4 + 1);
    std::vector<uint8_t> buf(std::max(cap, streamLen));
    std::memcpy(buf.data() + buf.size() - streamLen, stream.data(), streamLen);
    if (LzsDecodeStream(buf.data() + buf.size() - streamLen, streamLen, buf.data(), static_cast<uint32_t>(buf.size()), size)) {
      ASSERT_TRUE(std::equal(b.begin(), b.begin() + size, buf.begin())) << round;
    } else {
      ASSERT_EQ(round % 2, 0) << "refused with the whole slack, round " << round;
    }
  }
}

TEST(Lzs, EncoderUsesReferencesAcrossTheWholeWindow) {
  // 4000 random bytes repeated: the second copy is all references, 4000 back.
  auto part = Input("random", 4000);
  std::vector<uint8_t> data = part;
  data.insert(data.end(), part.begin(), part.end());
  auto img = writers::LzsEncode(data.data(), static_cast<uint32_t>(data.size()));
  EXPECT_LT(img.size(), 4000 * 9 / 8 + 4000 / 18 * 2 + 64);
  std::vector<uint8_t> out(data.size() + 17);
  ASSERT_EQ(LzsDecode(img.data(), static_cast<uint32_t>(img.size()), out.data(), static_cast<uint32_t>(out.size())), data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
}

}  // namespace
