// The frame codec over libavcodec's "atrac3" and "atrac3plus" decoders:
// one packet of block_align bytes in, planar float out, turned into
// saturated 16-bit stereo (mono doubled).
#include <algorithm>
#include <cmath>

#include "platform/atrac/Atrac.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace atrac {
namespace {

// Scales by 32768 and rounds under the current rounding mode. Clamping comes before the cast
// because converting an out-of-range float to int16_t is undefined: 1.0 becomes 32768 and is held
// to 32767, while -1.0 lands on -32768 exactly.
int16_t ToS16(float v) {
  const float s = std::nearbyint(v * 32768.0f);
  return static_cast<int16_t>(std::clamp(s, -32768.0f, 32767.0f));
}

class AvCodec final : public FrameCodec {
 public:
  // Each of these free calls accepts a null pointer, so an object whose Open stopped half-way is
  // destroyed the same way. Freeing the context also frees its extradata.
  ~AvCodec() override {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&ctx_);
  }

  bool Open(const RiffInfo& info, const uint8_t* header, uint32_t size) {
    const AVCodec* codec = avcodec_find_decoder_by_name(info.codec == kCodecAt3 ? "atrac3" : "atrac3plus");
    if (!codec) return false;
    ctx_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!ctx_ || !packet_ || !frame_) return false;
    // The stream has no container here to describe it, so these fields must be filled in before
    // avcodec_open2, where the decoder reads them.
    av_channel_layout_default(&ctx_->ch_layout, info.channels);
    ctx_->sample_rate = static_cast<int>(info.rate);
    ctx_->block_align = static_cast<int>(info.blockAlign);
    ctx_->bit_rate = int64_t{info.bytesPerSecond} * 8;
    // The sum is taken in 64 bits, so a large offset cannot wrap round and pass the bounds check.
    if (info.extraSize > 0 && info.extraOffset + uint64_t{info.extraSize} <= size) {
      // libavcodec requires zeroed padding after extradata, and an av_malloc-family block because
      // the context takes ownership of it.
      ctx_->extradata = static_cast<uint8_t*>(av_mallocz(info.extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!ctx_->extradata) return false;
      std::copy(header + info.extraOffset, header + info.extraOffset + info.extraSize, ctx_->extradata);
      ctx_->extradata_size = static_cast<int>(info.extraSize);
    }
    av_log_set_level(AV_LOG_QUIET);
    return avcodec_open2(ctx_, codec, nullptr) >= 0;
  }

  int Decode(const uint8_t* data, uint32_t size, int16_t* out, uint32_t* samples) override {
    *samples = 0;
    // The packet gets its own padded buffer, since the decoder's bit reader may read past the end
    // of the frame and the caller promises no spare bytes.
    if (av_new_packet(packet_, static_cast<int>(size)) < 0) return -1;
    std::copy(data, data + size, packet_->data);
    const int sent = avcodec_send_packet(ctx_, packet_);
    // Drops only this reference, whether or not the send worked, leaving packet_ empty for the
    // next call.
    av_packet_unref(packet_);
    if (sent < 0) return -1;
    if (avcodec_receive_frame(ctx_, frame_) < 0) return -1;
    const int n = std::min(frame_->nb_samples, static_cast<int>(kMaxFrameSamples));
    const int ch = frame_->ch_layout.nb_channels;
    if (ch < 1 || (frame_->format != AV_SAMPLE_FMT_FLTP && frame_->format != AV_SAMPLE_FMT_FLT)) {
      av_frame_unref(frame_);
      return -1;
    }
    const bool planar = frame_->format == AV_SAMPLE_FMT_FLTP;
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < 2; ++c) {
        // For mono, ch - 1 is 0, so both sides read channel 0. Interleaved input is indexed by
        // frame: the right sample of stereo frame 10 is at 10 * 2 + 1 = 21.
        const int src = std::min(c, ch - 1);
        const float v = planar ? reinterpret_cast<const float*>(frame_->extended_data[src])[i]
                               : reinterpret_cast<const float*>(frame_->extended_data[0])[i * ch + src];
        out[2 * i + c] = ToS16(v);
      }
    }
    *samples = static_cast<uint32_t>(n);
    av_frame_unref(frame_);
    return 0;
  }

 private:
  AVCodecContext* ctx_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
};

}  // namespace

std::unique_ptr<FrameCodec> MakeAvCodec(const RiffInfo& info, const uint8_t* header, uint32_t size) {
  auto c = std::make_unique<AvCodec>();
  if (!c->Open(info, header, size)) return nullptr;
  return c;
}

}  // namespace atrac
