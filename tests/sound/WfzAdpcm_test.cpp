// The synthesiser's ADPCM: a hand-worked block, the encoder's quality and loop
// flags, and agreement with libavcodec's "adpcm_psx" decoder and with a
// reference written here from the block layout.
//
// The one difference by design: our sums are held within +-2^28 at block ends,
// where libavcodec's 32-bit sums would overflow; no stream of real or random
// blocks comes near it, so the decoders agree sample for sample.
#include "sound/wfz/WfzAdpcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "AdpcmReference.h"
#include "tools/writers/AdpcmEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace {

std::vector<int16_t> Decode(const std::vector<uint8_t>& data) {
  std::vector<int16_t> out(data.size() / 16 * 28);
  WfzAdpcmState st;
  wfzAdpcmDecode(data.data(), data.size() / 16, out.data(), &st);
  return out;
}

class LibavDecoder {
 public:
  LibavDecoder() {
    const AVCodec* codec = avcodec_find_decoder_by_name("adpcm_psx");
    if (!codec) return;
    ctx_ = avcodec_alloc_context3(codec);
    ctx_->sample_rate = 44100;
    av_channel_layout_default(&ctx_->ch_layout, 1);
    ctx_->block_align = 16;
    if (avcodec_open2(ctx_, codec, nullptr) < 0) avcodec_free_context(&ctx_);
  }
  ~LibavDecoder() { avcodec_free_context(&ctx_); }
  bool ok() const { return ctx_ != nullptr; }

  std::vector<int16_t> Decode(const std::vector<uint8_t>& data) {
    std::vector<int16_t> out;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (av_new_packet(pkt, static_cast<int>(data.size())) == 0) {
      std::memcpy(pkt->data, data.data(), data.size());
      if (avcodec_send_packet(ctx_, pkt) == 0) {
        while (avcodec_receive_frame(ctx_, frame) == 0) {
          const auto* s = reinterpret_cast<const int16_t*>(frame->data[0]);
          out.insert(out.end(), s, s + frame->nb_samples);
        }
      }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    return out;
  }

 private:
  AVCodecContext* ctx_ = nullptr;
};

double SnrDb(const std::vector<int16_t>& x, const std::vector<int16_t>& y) {
  double s = 0, n = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    s += double(x[i]) * x[i];
    const double d = double(x[i]) - y[i];
    n += d * d;
  }
  return 10 * std::log10(s / n);
}

std::vector<int16_t> Sine(size_t n, double hz, double amp) {
  std::vector<int16_t> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<int16_t>(std::lround(amp * std::sin(2 * M_PI * hz * i / 44100.0)));
  return x;
}
std::vector<int16_t> Sweep(size_t n) {
  std::vector<int16_t> x(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double hz = 50 * std::pow(15000.0 / 50, double(i) / n);
    phase += 2 * M_PI * hz / 44100.0;
    x[i] = static_cast<int16_t>(std::lround(16000 * std::sin(phase)));
  }
  return x;
}
// Noise as sound effects carry it: white noise through a one-pole low-pass.
// (White noise itself has nothing to predict; no 4-bit coder keeps it above
// about 24 dB.)
std::vector<int16_t> Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0, 1);
  std::vector<double> t(n);
  double y = 0, peak = 0;
  for (double& v : t) {
    v = y = 0.9 * y + g(rng);
    peak = std::max(peak, std::fabs(v));
  }
  std::vector<int16_t> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<int16_t>(std::lround(t[i] / peak * 20000));
  return x;
}

std::vector<uint8_t> RandomBlocks(std::mt19937& rng, size_t blocks, int minShift, int maxShift) {  // no flags
  std::vector<uint8_t> d(blocks * 16);
  for (size_t b = 0; b < blocks; ++b) {
    d[b * 16] = static_cast<uint8_t>((rng() % 5) << 4 | (minShift + rng() % (maxShift - minShift + 1)));
    d[b * 16 + 1] = 0;
    for (int i = 2; i < 16; ++i) d[b * 16 + i] = static_cast<uint8_t>(rng());
  }
  return d;
}

TEST(WfzAdpcm, HandWorkedBlocks) {
  // Filter 1 (60/64), shift 12: each sample is its nibble plus 60/64 of the
  // last one, the division going towards zero.
  const std::vector<uint8_t> block = {0x1C, 0x03, 0x21, 0x43, 0x65, 0x07, 0xF8, 0xDE, 0xBC, 0x9A, 0, 0, 0, 0, 0, 0};
  const std::vector<int16_t> want = {1,  2,  4,   7,   11,  16,  22,  20,  10,  8,  5,  1,  -4, -8,
                                     -13, -19, -17, -15, -14, -13, -12, -11, -10, -9, -8, -7, -6, -5};
  EXPECT_EQ(Decode(block), want);
  // Shift 0 and filter 4: the output clips at the second sample, but the sum
  // before the clip predicts the next ones.
  std::vector<uint8_t> loud = {0x40, 0x00, 0x77, 0x87, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<int16_t> got(28);
  WfzAdpcmState st;
  wfzAdpcmDecodeBlock(loud.data(), got.data(), &st);
  EXPECT_EQ(got[0], 28672);
  EXPECT_EQ(got[1], 32767);  // 28672 + 28672 x 122 / 64 = 83328
  EXPECT_EQ(got[2], 32767);  // 28672 + (83328 x 122 - 28672 x 60) / 64 = 160636
  EXPECT_EQ(got[3], 32767);  // -32768 + (160636 x 122 - 83328 x 60) / 64 = 195324
  EXPECT_EQ(got, wfztest::AdpcmReference(loud));
  // A hostile stream (shift 0, filters 4 and 2 in turn, full nibbles) cannot
  // carry its sums past the limit.
  std::vector<uint8_t> hostile;
  for (int b = 0; b < 400; ++b) {
    hostile.push_back(b & 1 ? 0x20 : 0x40);
    hostile.push_back(0);
    for (int i = 0; i < 14; ++i) hostile.push_back(b % 3 ? 0x77 : 0x88);
  }
  WfzAdpcmState h;
  std::vector<int16_t> sink(400 * 28);
  wfzAdpcmDecode(hostile.data(), 400, sink.data(), &h);
  EXPECT_LE(std::abs(int64_t{h.s1}), kWfzAdpcmStateLimit);
  EXPECT_LE(std::abs(int64_t{h.s2}), kWfzAdpcmStateLimit);
  // Filters above 4 predict nothing and never read past the table.
  const std::vector<uint8_t> odd = {0xFC, 0x00, 0x21, 0x43, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<int16_t> plain = Decode(odd);
  EXPECT_EQ(std::vector<int16_t>(plain.begin(), plain.begin() + 5), (std::vector<int16_t>{1, 2, 3, 4, 0}));
}

TEST(WfzAdpcm, EncodeThenDecodeKeepsQuality) {
  struct Case {
    const char* what;
    std::vector<int16_t> pcm;
  } cases[] = {{"440 Hz sine", Sine(44100, 440, 20000)}, {"sweep", Sweep(44100)}, {"noise", Noise(44100, 7)}};
  for (const Case& c : cases) {
    const writers::AdpcmEncoded e = writers::EncodeAdpcm(c.pcm.data(), c.pcm.size());
    ASSERT_EQ(e.data.size(), (c.pcm.size() + 27) / 28 * 16) << c.what;
    std::vector<int16_t> y = Decode(e.data);
    y.resize(c.pcm.size());
    EXPECT_GT(SnrDb(c.pcm, y), 25.0) << c.what;
  }
}

TEST(WfzAdpcm, LoopFlagsOnTheAskedBlocks) {
  const std::vector<int16_t> x = Sine(2000, 300, 8000);
  struct Case {
    int64_t start, end;
    int32_t startBlock, endBlock;
    size_t blocks;
  } cases[] = {
      {100, 1000, 3, 35, 36},   // inside blocks: out to their boundaries
      {0, 28, 0, 0, 1},         // one block is both ends
      {56, 2000, 2, 71, 72},    // to the end of the data
      {-1, -1, -1, -1, 72},     // no loop: the last block ends the data
  };
  for (const Case& c : cases) {
    const writers::AdpcmEncoded e = writers::EncodeAdpcm(x.data(), x.size(), c.start, c.end);
    EXPECT_EQ(e.loopStartBlock, c.startBlock);
    EXPECT_EQ(e.loopEndBlock, c.endBlock);
    ASSERT_EQ(e.data.size(), c.blocks * 16);
    for (size_t b = 0; b < c.blocks; ++b) {
      uint8_t want = 0;
      if (c.startBlock >= 0) {
        if (static_cast<int32_t>(b) == c.startBlock) want |= kWfzAdpcmLoopStart;
        if (static_cast<int32_t>(b) == c.endBlock) want |= kWfzAdpcmLoopEnd | kWfzAdpcmRepeat;
      } else if (b + 1 == c.blocks) {
        want = kWfzAdpcmLoopEnd;
      }
      EXPECT_EQ(e.data[b * 16 + 1], want) << c.start << " block " << b;
    }
  }
}

TEST(WfzAdpcm, AgreesWithLibavcodec) {
  // On the encoder's output for the three signals: sample for sample.
  for (const auto& pcm : {Sine(22050, 440, 20000), Sweep(22050), Noise(22050, 3)}) {
    const writers::AdpcmEncoded e = writers::EncodeAdpcm(pcm.data(), pcm.size());
    std::vector<uint8_t> data = e.data;
    for (size_t b = 0; b < data.size(); b += 16) data[b + 1] = 0;  // libavcodec silences flag 7 blocks
    LibavDecoder av;
    ASSERT_TRUE(av.ok());
    EXPECT_EQ(av.Decode(data), Decode(data));
  }

  // Random blocks, filters 0..4, shifts 0..12, no flags: both equal the
  // reference, clipping and all.
  std::mt19937 rng(20240607);
  for (int round = 0; round < 20; ++round) {
    const std::vector<uint8_t> data = RandomBlocks(rng, 500, 0, 12);
    const std::vector<int16_t> want = wfztest::AdpcmReference(data);
    LibavDecoder av;
    EXPECT_EQ(Decode(data), want) << round;
    EXPECT_EQ(av.Decode(data), want) << round;
  }
}

}  // namespace
