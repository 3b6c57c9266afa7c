// ADPCM decoding of 4 MB of blocks (filters 0..4, shifts 0..12, no flags):
// the synthesiser's decoder and libavcodec's "adpcm_psx", in bytes per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "sound/wfz/WfzAdpcm.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace {

constexpr size_t kBytes = 4u << 20;

// Built on first use and then shared, so both decoders work on the same bytes and neither
// benchmark times the generation.
const std::vector<uint8_t>& Blocks() {
  static const std::vector<uint8_t> data = [] {
    std::mt19937 rng(99);
    std::vector<uint8_t> d(kBytes);
    for (size_t b = 0; b < kBytes; b += 16) {
      // Filter in the high four bits, shift in the low four: filter 3 with shift 7 gives 0x37.
      d[b] = static_cast<uint8_t>((rng() % 5) << 4 | rng() % 13);
      d[b + 1] = 0;
      for (int i = 2; i < 16; ++i) d[b + i] = static_cast<uint8_t>(rng());
    }
    return d;
  }();
  return data;
}

void BM_WfzDecode(benchmark::State& state) {
  const std::vector<uint8_t>& in = Blocks();
  // Each 16-byte block has 14 data bytes of two samples each, so 28 samples: 262,144 blocks give
  // 7,340,032.
  std::vector<int16_t> out(kBytes / 16 * 28);
  for (auto _ : state) {
    // A fresh state each time, so no iteration starts from the previous one's sample history.
    WfzAdpcmState st;
    wfzAdpcmDecode(in.data(), kBytes / 16, out.data(), &st);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_WfzDecode)->Unit(benchmark::kMillisecond);

void BM_LibavcodecDecode(benchmark::State& state) {
  const std::vector<uint8_t>& in = Blocks();
  const AVCodec* codec = avcodec_find_decoder_by_name("adpcm_psx");
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  // The blocks are raw, with no container to describe them, so rate, channel layout and block size
  // are set by hand before the codec is opened.
  ctx->sample_rate = 44100;
  av_channel_layout_default(&ctx->ch_layout, 1);
  ctx->block_align = 16;
  if (!codec || avcodec_open2(ctx, codec, nullptr) < 0) {
    state.SkipWithError("no adpcm_psx decoder");
    avcodec_free_context(&ctx);
    return;
  }
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  av_new_packet(pkt, static_cast<int>(kBytes));
  for (auto _ : state) {
    // This 4 MB copy lies inside the timed loop and counts towards the result.
    std::memcpy(pkt->data, in.data(), kBytes);
    // The loop below drains the decoder until it has no more frames, so that it can accept the
    // next packet.
    avcodec_send_packet(ctx, pkt);
    while (avcodec_receive_frame(ctx, frame) == 0) benchmark::DoNotOptimize(frame->data[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
}
BENCHMARK(BM_LibavcodecDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
