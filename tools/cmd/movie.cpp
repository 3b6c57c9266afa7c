// vosktool movie: builds the game's movie files from a drawn test pattern or
// any video libavformat reads, and dumps them.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/atrac/Atrac.h"
#include "platform/mpeg/AtracUnit.h"
#include "platform/mpeg/ProgramStream.h"
#include "platform/mpeg/Psmf.h"
#include "tools/Command.h"
#include "tools/writers/AdpcmEncoder.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/MovieWriter.h"
#include "tools/writers/WavFile.h"

namespace {

// Builds movie files from encoded streams and prints what such a file contains. In Build each
// video option gets its own Encoder, fed by EncodePattern or EncodeInput through Send, and each
// audio option goes through EncodeAudio or PackAt3Plus. They fill lists of MovieUnit whose time
// stamps share one tick scale, and BuildMovie joins the lists. The encoding helpers return an
// error string that is empty on success, so the loops stop at the first failure. Dump parses the
// header, then counts the packets with ProgramStreamReader.
const char kHelp[] =
    "usage: vosktool movie build OUT.pmf (--input FILE | --video FILE | --test-pattern FRAMES |\n"
    "                                     --test-pattern-inverted FRAMES)...\n"
    "                                     [--audio IN.wav | --audio-at3plus IN.at3]...\n"
    "       vosktool movie dump FILE.pmf\n"
    "build: H.264 (libx264) at 480x272, 29.97 frames a second, an IDR picture a\n"
    "  second, in a program stream behind the movie header.\n"
    "  each video option adds a video stream (0xE0, 0xE1, ...), each --audio an\n"
    "  audio stream (sub ids 0x40, 0x41, ...; 0x00, 0x01, ... for ATRAC3plus), in\n"
    "  the order given; at most 16 each\n"
    "  --input FILE, --video FILE\n"
    "                        any video libavformat reads, scaled to 480x272\n"
    "  --test-pattern N      N drawn frames: the frame number as 16 blocks of\n"
    "                        30x16 pixels on the top rows (block i white when\n"
    "                        bit i is set), a moving bar below\n"
    "  --test-pattern-inverted N\n"
    "                        the same pattern in inverted colours\n"
    "  --audio IN.wav        16-bit 44100 Hz WAV, mixed to mono, in our ADPCM\n"
    "  --audio-at3plus IN.at3\n"
    "                        the frames of a 44100 Hz ATRAC3plus RIFF WAVE file as\n"
    "                        they stand, one a unit behind its frame header\n"
    "dump: header, streams, entry points and packet counts; one line\n"
    "  'video S FRAMES N' per video stream.\n";

constexpr int kWidth = 480, kHeight = 272;

int Fail(const std::string& msg) { return vosktool::Fail("movie", msg); }

std::string AvError(int e) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(e, buf, sizeof(buf));
  return buf;
}

void DrawPattern(AVFrame* f, int n, bool inverted) {
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = f->data[0] + y * f->linesize[0];
    for (int x = 0; x < kWidth; ++x) {
      uint8_t v;
      if (y < 16) {
        v = (n >> (x / 30) & 1) ? 235 : 16;
      } else if (y < 32) {
        v = 16;
      } else {
        // The bar moves 8 pixels a frame and starts again after 60 frames. Near the end the right
        // edge cuts it: at n = 59 it starts at 472 and 8 of its 24 columns show.
        const int bar = (n * 8) % kWidth;
        v = (x >= bar && x < bar + 24) ? 200 : 64;
      }
      // 251 is 16 + 235, so inverting swaps black and white exactly and stays inside that range:
      // 200 becomes 51 and 64 becomes 187.
      row[x] = inverted ? uint8_t(251 - v) : v;
    }
  }
  // 128 in both colour planes is neutral, which leaves the picture grey. Rows are stepped by
  // linesize, as it may be larger than the visible width.
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < kHeight / 2; ++y) std::memset(f->data[p] + y * f->linesize[p], 128, kWidth / 2);
}

// One H.264 encoding run. Set out, call Open, send the frames in order, then call Send(nullptr)
// once; after that the encoder takes no more frames. It owns the context and the packet, which the
// destructor frees even after a failed Open, but not the list behind out. A copy would free both
// twice.
struct Encoder {
  const AVCodec* codec = nullptr;
  AVCodecContext* ctx = nullptr;
  AVPacket* pkt = nullptr;
  std::vector<writers::MovieUnit>* out = nullptr;
  ~Encoder() {
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
  }
  std::string Open() {
    codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return "this libavcodec has no libx264 encoder (install the x264 library libavcodec was built with)";
    ctx = avcodec_alloc_context3(codec);
    pkt = av_packet_alloc();
    if (!ctx || !pkt) return "out of memory";
    ctx->width = kWidth;
    ctx->height = kHeight;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // With one frame as the time unit, a frame's pts is its index, and Send turns it into ticks
    // with one multiplication.
    ctx->time_base = AVRational{1001, 30000};
    ctx->framerate = AVRational{30000, 1001};
    ctx->gop_size = 30;
    ctx->max_b_frames = 0;
    ctx->thread_count = 1;
    av_opt_set(ctx->priv_data, "preset", "veryfast", 0);
    av_opt_set(ctx->priv_data, "crf", "18", 0);
    // A scene cut could add key pictures in between, and an open group need not start with an IDR
    // picture. With both off, the IDR pictures fall on frames 0, 30, 60 and so on.
    av_opt_set(ctx->priv_data, "x264-params", "keyint=30:min-keyint=30:scenecut=0:open-gop=0:bframes=0", 0);
    const int e = avcodec_open2(ctx, codec, nullptr);
    if (e < 0) return "libx264 does not open: " + AvError(e);
    return {};
  }
  // Passes one frame, or null to flush, and then takes out every packet that is ready. One frame
  // need not give one packet: EAGAIN means the encoder wants more input first, and AVERROR_EOF
  // that the flush has delivered everything. Both end the call as a success.
  std::string Send(AVFrame* f) {
    int e = avcodec_send_frame(ctx, f);
    if (e < 0) return "encoding: " + AvError(e);
    for (;;) {
      e = avcodec_receive_packet(ctx, pkt);
      if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return {};
      if (e < 0) return "encoding: " + AvError(e);
      writers::MovieUnit u;
      u.pts = pkt->pts * mpeg::kFrameTicks;
      u.dts = (pkt->dts == AV_NOPTS_VALUE ? pkt->pts : pkt->dts) * mpeg::kFrameTicks;
      u.idr = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
      // The bytes are copied because av_packet_unref below gives up the packet's buffer.
      u.bytes.assign(pkt->data, pkt->data + pkt->size);
      out->push_back(std::move(u));
      av_packet_unref(pkt);
    }
  }
};

AVFrame* NewFrame() {
  AVFrame* f = av_frame_alloc();
  if (!f) return nullptr;
  f->format = AV_PIX_FMT_YUV420P;
  f->width = kWidth;
  f->height = kHeight;
  // av_frame_free also sets f to null, so a failed buffer returns null just like a failed
  // allocation.
  if (av_frame_get_buffer(f, 32) < 0) av_frame_free(&f);
  return f;
}

std::string EncodePattern(Encoder& enc, int frames, bool inverted) {
  AVFrame* f = NewFrame();
  if (!f) return "out of memory";
  std::string err;
  for (int i = 0; i < frames && err.empty(); ++i) {
    // The encoder may still hold a reference to the last frame's buffer. In that case this call
    // moves f to a buffer of its own, so drawing the next picture cannot change one that is still
    // waiting.
    if (av_frame_make_writable(f) < 0) {
      err = "out of memory";
      break;
    }
    DrawPattern(f, i, inverted);
    f->pts = i;
    err = enc.Send(f);
  }
  av_frame_free(&f);
  return err;
}

std::string EncodeInput(Encoder& enc, const std::string& path) {
  AVFormatContext* fmt = nullptr;
  int e = avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
  if (e < 0) return "'" + path + "': " + AvError(e);
  // This guard and dGuard clean up on the early returns. What is allocated after them is freed by
  // hand at the end, so from there on errors must go through err and not through a return.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> fmtGuard(
      fmt, [](AVFormatContext* c) { avformat_close_input(&c); });
  if ((e = avformat_find_stream_info(fmt, nullptr)) < 0) return "'" + path + "': " + AvError(e);
  const AVCodec* dec = nullptr;
  const int si = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
  if (si < 0 || !dec) return "'" + path + "' has no video stream this libavcodec decodes";
  AVCodecContext* dctx = avcodec_alloc_context3(dec);
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> dGuard(
      dctx, [](AVCodecContext* c) { avcodec_free_context(&c); });
  if (!dctx || avcodec_parameters_to_context(dctx, fmt->streams[si]->codecpar) < 0 ||
      avcodec_open2(dctx, dec, nullptr) < 0)
    return "'" + path + "': the video decoder does not open";
  AVPacket* pkt = av_packet_alloc();
  AVFrame* in = av_frame_alloc();
  AVFrame* outFrame = NewFrame();
  SwsContext* sws = nullptr;
  std::string err;
  int64_t n = 0;
  auto drain = [&]() {
    while (err.empty() && avcodec_receive_frame(dctx, in) == 0) {
      // The scaler is kept while the size and pixel format stay the same, and rebuilt when they
      // change in mid-stream.
      sws = sws_getCachedContext(sws, in->width, in->height, AVPixelFormat(in->format), kWidth, kHeight,
                                 AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
      if (!sws || av_frame_make_writable(outFrame) < 0) {
        err = "cannot convert the input's pictures";
        break;
      }
      sws_scale(sws, in->data, in->linesize, 0, in->height, outFrame->data, outFrame->linesize);
      // Pictures are numbered as they come out of the decoder; the source's own time stamps are
      // not used. Thus 300 pictures last 300 * 1001 / 30000 = 10.01 seconds whatever the source's
      // rate.
      outFrame->pts = n++;
      err = enc.Send(outFrame);
      av_frame_unref(in);
    }
  };
  if (!pkt || !in || !outFrame) err = "out of memory";
  while (err.empty() && av_read_frame(fmt, pkt) >= 0) {
    // Packets of other streams, and packets the decoder refuses, are dropped and reading goes on.
    if (pkt->stream_index == si && avcodec_send_packet(dctx, pkt) >= 0) drain();
    av_packet_unref(pkt);
  }
  if (err.empty()) {
    // A null packet tells the decoder that the input is over, so drain also gets the pictures it
    // was still holding back.
    avcodec_send_packet(dctx, nullptr);
    drain();
  }
  if (err.empty() && n == 0) err = "'" + path + "' gave no pictures";
  sws_freeContext(sws);
  av_frame_free(&outFrame);
  av_frame_free(&in);
  av_packet_free(&pkt);
  return err;
}

std::string EncodeAudio(const std::string& path, std::vector<writers::MovieUnit>* out) {
  std::vector<uint8_t> bytes;
  std::string err;
  if (!writers::ReadWholeFile(path, &bytes, &err)) return err;
  writers::WavAudio wav;
  if (!writers::ParseWav(bytes.data(), bytes.size(), &wav, &err)) return "'" + path + "': " + err;
  if (wav.rate != mpeg::kAdpcmRate) return "'" + path + "' is not 44100 Hz";
  const size_t frames = wav.samples.size() / wav.channels;
  std::vector<int16_t> mono(frames);
  for (size_t i = 0; i < frames; ++i) {
    // The channels are averaged, so the result fits back into 16 bits although the sum may not:
    // 1000 and -500 give 250.
    int32_t sum = 0;
    for (uint16_t c = 0; c < wav.channels; ++c) sum += wav.samples[i * wav.channels + c];
    mono[i] = int16_t(sum / wav.channels);
  }
  const writers::AdpcmEncoded e = writers::EncodeAdpcm(mono.data(), mono.size());
  // A unit is 64 blocks of 16 bytes, so 1024 bytes carry 64 * 28 = 1792 samples, about 40.6 ms at
  // 44100 Hz. The last unit holds what is left and may be shorter.
  constexpr size_t kUnitBlocks = 64, kBlockBytes = 16, kBlockSamples = 28;
  for (size_t b = 0; b * kBlockBytes < e.data.size(); b += kUnitBlocks) {
    writers::MovieUnit u;
    // Each stamp is worked out from the start of the stream, with the division last, so rounding
    // does not add up from unit to unit.
    u.pts = u.dts = int64_t(b * kBlockSamples) * mpeg::kTicksPerSecond / mpeg::kAdpcmRate;
    const size_t end = std::min(e.data.size(), (b + kUnitBlocks) * kBlockBytes);
    u.bytes.assign(e.data.begin() + long(b * kBlockBytes), e.data.begin() + long(end));
    out->push_back(std::move(u));
  }
  return {};
}

// Nothing here encodes ATRAC3plus: the frames come from a file made elsewhere.
std::string PackAt3Plus(const std::string& path, std::vector<writers::MovieUnit>* out, uint8_t* channels) {
  std::vector<uint8_t> bytes;
  std::string err;
  if (!writers::ReadWholeFile(path, &bytes, &err)) return err;
  if (bytes.size() > UINT32_MAX) return "'" + path + "' is too large";
  atrac::RiffInfo info;
  const char* why = nullptr;
  if (atrac::ParseRiff(bytes.data(), uint32_t(bytes.size()), &info, &why) < 0)
    return "'" + path + "': " + (why ? why : "not a RIFF WAVE file");
  if (info.codec != atrac::kCodecAt3Plus) return "'" + path + "' is not ATRAC3plus";
  if (info.rate != mpeg::kAdpcmRate) return "'" + path + "' is not 44100 Hz";
  if (info.blockAlign % 8 || info.blockAlign == 0 || info.blockAlign > mpeg::kAtracMaxFrameBytes)
    return "'" + path + "': frames of " + std::to_string(info.blockAlign) + " bytes (a multiple of 8 up to 8192)";
  // Computed in 64 bits so that the offset plus frames times size cannot wrap. The copy loop
  // relies on this check: it takes frameCount frames without testing the bounds again.
  if (uint64_t{info.dataOffset} + uint64_t{info.frameCount} * info.blockAlign > bytes.size())
    return "'" + path + "': the data runs past the file";
  if (info.frameCount == 0) return "'" + path + "' holds no frame";
  *channels = uint8_t(info.channels);
  for (uint32_t f = 0; f < info.frameCount; ++f) {
    writers::MovieUnit u;
    u.pts = u.dts = int64_t(f) * mpeg::kAtracFrameSamples * mpeg::kTicksPerSecond / mpeg::kAdpcmRate;
    mpeg::PutAtracFrameHeader(u.bytes, {uint8_t(info.channels), info.blockAlign});
    const uint8_t* frame = bytes.data() + info.dataOffset + size_t{f} * info.blockAlign;
    u.bytes.insert(u.bytes.end(), frame, frame + info.blockAlign);
    out->push_back(std::move(u));
  }
  return {};
}

int Build(const std::vector<std::string>& args) {
  if (args.size() < 4) return vosktool::UsageError(kHelp);
  // One video source. An empty input stands for a drawn pattern, which uses frames and inverted; a
  // file gets -1 frames, as its length only shows while decoding.
  struct Video {
    std::string input;
    long frames;
    bool inverted;
  };
  std::string out = args[1];
  std::vector<Video> videos;
  std::vector<std::string> audios;
  std::vector<bool> atrac;
  for (size_t i = 2; i < args.size(); ++i) {
    if (i + 1 >= args.size()) return vosktool::UsageError(kHelp);
    if (args[i] == "--input" || args[i] == "--video") {
      videos.push_back({args[++i], -1, false});
    } else if (args[i] == "--test-pattern" || args[i] == "--test-pattern-inverted") {
      const bool inverted = args[i] == "--test-pattern-inverted";
      char* end = nullptr;
      const long frames = std::strtol(args[++i].c_str(), &end, 10);
      // strtol stops at the first character that is not part of the number, so the *end test
      // refuses "30x". By now i has moved on to the value, hence args[i - 1] for the option's
      // name.
      if (!end || *end || frames < 1 || frames > 65535) return Fail(args[i - 1] + " wants 1 to 65535 frames");
      videos.push_back({{}, frames, inverted});
    } else if (args[i] == "--audio" || args[i] == "--audio-at3plus") {
      atrac.push_back(args[i] == "--audio-at3plus");
      audios.push_back(args[++i]);
    } else {
      return vosktool::UsageError(kHelp);
    }
  }
  if (videos.empty()) return Fail("give a video stream: --input FILE, --video FILE or --test-pattern FRAMES");
  if (videos.size() > 16 || audios.size() > 16) return Fail("at most 16 video and 16 audio streams");
  writers::MovieInput movie;
  // Stream 0 has a list of its own and the others go into moreVideo and moreAudio. These get their
  // final size here, before pointers into them are handed out, since a later resize could move the
  // lists. There may be no audio at all, so the test keeps size() - 1 from wrapping.
  movie.moreVideo.resize(videos.size() - 1);
  if (audios.size() > 1) movie.moreAudio.resize(audios.size() - 1);
  std::string err;
  for (size_t v = 0; v < videos.size() && err.empty(); ++v) {
    Encoder enc;
    enc.out = v == 0 ? &movie.video : &movie.moreVideo[v - 1];
    err = enc.Open();
    if (err.empty())
      err = videos[v].input.empty() ? EncodePattern(enc, int(videos[v].frames), videos[v].inverted)
                                    : EncodeInput(enc, videos[v].input);
    // Flushes the encoder after either kind of source; without it, pictures still held inside
    // would be missing from the end of the stream.
    if (err.empty()) err = enc.Send(nullptr);
  }
  // ADPCM streams keep the 0; PackAt3Plus puts in the channel count for the others.
  movie.atracChannels.assign(audios.size(), 0);
  for (size_t a = 0; a < audios.size() && err.empty(); ++a) {
    std::vector<writers::MovieUnit>* units = a == 0 ? &movie.audio : &movie.moreAudio[a - 1];
    err = atrac[a] ? PackAt3Plus(audios[a], units, &movie.atracChannels[a]) : EncodeAudio(audios[a], units);
  }
  if (!err.empty()) return Fail(err);
  const std::vector<uint8_t> file = writers::BuildMovie(movie);
  if (!writers::WriteWholeFile(out, file, &err)) return Fail(err);
  std::printf("%zu frames, %zu audio units, %zu bytes\n", movie.video.size(), movie.audio.size(), file.size());
  return 0;
}

const char* KindName(mpeg::StreamKind k) {
  switch (k) {
    case mpeg::StreamKind::kAvc:
      return "avc";
    case mpeg::StreamKind::kAtrac:
      return "atrac3plus";
    case mpeg::StreamKind::kAdpcm:
      return "adpcm";
  }
  return "?";
}

int Dump(const std::vector<std::string>& args) {
  if (args.size() != 2) return vosktool::UsageError(kHelp);
  std::vector<uint8_t> file;
  std::string err;
  if (!writers::ReadWholeFile(args[1], &file, &err)) return Fail(err);
  mpeg::PsmfHeader h;
  const mpeg::PsmfError pe = mpeg::ParsePsmf(file.data(), file.size(), &h);
  if (pe != mpeg::PsmfError::kOk) return Fail("'" + args[1] + "': " + mpeg::PsmfErrorText(pe));
  std::printf("header: stream offset 0x%x, stream size 0x%x (%u packets), first time stamp %u, duration %u\n",
              h.streamOffset, h.streamSize, h.streamSize / mpeg::kPacketBytes, h.firstTimeStamp, h.duration);
  for (size_t i = 0; i < h.streams.size(); ++i) {
    const mpeg::PsmfStream& s = h.streams[i];
    if (s.kind == mpeg::StreamKind::kAvc)
      std::printf("stream %zu: id 0x%02x %s %ux%u, %u frames, entry points %u..+%u\n", i, s.streamId, KindName(s.kind),
                  s.width, s.height, s.frames, s.firstEntry, s.entryCount);
    else
      std::printf("stream %zu: id 0x%02x sub 0x%02x %s, %u channel(s), %u Hz\n", i, s.streamId, s.subId,
                  KindName(s.kind), s.channels, s.frames);
  }
  for (size_t i = 0; i < h.entries.size(); ++i)
    std::printf("entry %zu: time stamp %u, packet %u\n", i, h.entries[i].timeStamp, h.entries[i].packet);
  // The header may claim more than the file still holds, so the reader gets the smaller size: with
  // 0x800 bytes left and 0x2000 claimed, it gets 0x800.
  const size_t avail = file.size() > h.streamOffset ? file.size() - h.streamOffset : 0;
  mpeg::ProgramStreamReader reader(file.data() + h.streamOffset, std::min<size_t>(avail, h.streamSize));
  std::map<uint16_t, std::pair<uint32_t, uint32_t>> counts;  // (id, sub) -> packets, units
  mpeg::PesPacket pk;
  mpeg::PesResult r;
  while ((r = reader.Next(&pk)) == mpeg::PesResult::kPacket) {
    auto& c = counts[uint16_t(pk.streamId << 8 | pk.subId)];
    ++c.first;
    // A packet with a time stamp counts as the start of a unit; one without adds to the packet
    // count alone.
    if (pk.pts != mpeg::kNoTimeStamp) ++c.second;
  }
  for (const auto& [key, c] : counts)
    std::printf("packets id 0x%02x sub 0x%02x: %u packets, %u units\n", key >> 8, key & 0xFF, c.first, c.second);
  if (r == mpeg::PesResult::kError) std::printf("broken packet at stream byte 0x%zx\n", reader.position());
  if (r == mpeg::PesResult::kNeedMore) std::printf("truncated packet at stream byte 0x%zx\n", reader.position());
  for (size_t i = 0; i < h.streams.size(); ++i) {
    const mpeg::PsmfStream& s = h.streams[i];
    if (s.kind != mpeg::StreamKind::kAvc) continue;
    // Video is looked up with sub id 0, so stream 0xE0 has the key 0xE000. A stream without
    // packets gets a new entry here and prints FRAMES 0.
    std::printf("video %zu FRAMES %u\n", i, counts[uint16_t(s.streamId << 8)].second);
  }
  // A broken or cut-off stream still has its counts printed, but the exit code is 1.
  return r == mpeg::PesResult::kEnd ? 0 : 1;
}

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  if (args.empty()) return vosktool::UsageError(kHelp);
  av_log_set_level(AV_LOG_ERROR);
  if (args[0] == "build") return Build(args);
  if (args[0] == "dump") return Dump(args);
  return vosktool::UsageError(kHelp);
}

}  // namespace

VOSKTOOL_COMMAND("movie", "movie files (.pmf): build from a test pattern or a video, dump", Run);
