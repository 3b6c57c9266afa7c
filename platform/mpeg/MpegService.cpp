/*
 * Moves 2048-byte packets from a callback into a ring, splits them into access units per stream
 * and turns the H.264 ones into RGBA pictures. Packets are parsed only on demand: a request for a
 * unit reads the ring until its stream has one queued, and units of other streams met on the way
 * are queued as well. The caller hands video units back for decoding, while audio units leave as
 * gathered. One mutex guards the ring counters, the stream maps and the decoder; the private
 * helpers expect it to be held already.
 */
#include "platform/mpeg/MpegService.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/mpeg/ProgramStream.h"
#include "platform/mpeg/Psmf.h"

namespace mpeg {

struct MpegService::Impl {
  std::mutex lock;
  ReadCallback read;
  std::vector<uint8_t> ring;
  // Both count packets, not bytes. The write position is (head + count) % capacity, so an empty
  // ring and a full one stay distinct.
  int32_t head = 0, count = 0;  // oldest packet, packets held
  bool broken = false;
  // Keyed by video stream id, audio sub id; a unit is gathered until the
  // next one of its stream starts.
  struct Stream {
    AccessUnit pending;
    // Whether a time-stamped packet has opened the pending unit.
    bool has = false;
    std::deque<AccessUnit> units;
  };
  std::map<uint8_t, Stream> video, audio;
  std::set<uint8_t> videoSkip, audioSkip;
  // A skipped stream drops what it gathered and gathers nothing more.
  static void SetSkip(std::set<uint8_t>& skips, std::map<uint8_t, Stream>& streams, uint8_t key, bool skip) {
    if (skip) {
      skips.insert(key);
      streams.erase(key);
    } else {
      skips.erase(key);
    }
  }
  // The stream's queue, or for a negative key the lowest one holding a unit.
  static std::deque<AccessUnit>* Queue(std::map<uint8_t, Stream>& streams, int key) {
    if (key >= 0) {
      auto it = streams.find(uint8_t(key));
      return it == streams.end() || it->second.units.empty() ? nullptr : &it->second.units;
    }
    // The map iterates in key order, so the first queue with a unit has the lowest id.
    for (auto& [id, st] : streams)
      if (!st.units.empty()) return &st.units;
    return nullptr;
  }
  size_t VideoUnits() const {
    size_t n = 0;
    for (const auto& [id, st] : video) n += st.units.size();
    return n;
  }
  const AVCodec* codec = nullptr;
  AVCodecContext* ctx = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* sws = nullptr;
};

MpegService::MpegService(int32_t packets, ReadCallback read) : capacity_(packets > 0 ? packets : 1), impl_(new Impl) {
  Impl& m = *impl_;
  m.read = std::move(read);
  m.ring.resize(size_t(capacity_) * kPacketBytes);
  av_log_set_level(AV_LOG_FATAL);
  m.codec = avcodec_find_decoder_by_name("h264");
  // Without a decoder the ring and the audio units still work; ok() is then false and AvcDecode
  // answers kErrDecode.
  if (!m.codec) return;
  m.ctx = avcodec_alloc_context3(m.codec);
  m.pkt = av_packet_alloc();
  m.frame = av_frame_alloc();
  if (!m.ctx || !m.pkt || !m.frame) return;
  // Frame threading would hold pictures back, one for each extra thread.
  m.ctx->thread_count = 1;
  m.ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
  // Freeing also nulls ctx, which is what ok() tests.
  if (avcodec_open2(m.ctx, m.codec, nullptr) < 0) avcodec_free_context(&m.ctx);
}

MpegService::~MpegService() {
  Impl& m = *impl_;
  // These calls accept null, so a service whose constructor returned early is torn down the same
  // way.
  sws_freeContext(m.sws);
  av_frame_free(&m.frame);
  av_packet_free(&m.pkt);
  avcodec_free_context(&m.ctx);
}

bool MpegService::ok() const { return impl_->ctx && impl_->pkt && impl_->frame; }

int32_t MpegService::RingbufferAvailableSize() {
  std::lock_guard<std::mutex> g(impl_->lock);
  return capacity_ - impl_->count;
}

// The lock is held to claim a run and again to publish it, but not during the read, so slow input
// does not stall the decoder. Only one thread may fill the ring: two would claim the same tail.
int32_t MpegService::RingbufferPut(int32_t want) {
  Impl& m = *impl_;
  int32_t put = 0;
  for (;;) {
    int32_t tail, run;
    {
      std::lock_guard<std::mutex> g(m.lock);
      const int32_t free = capacity_ - m.count;
      if (want > free) want = free;
      if (put >= want) return put;
      tail = (m.head + m.count) % capacity_;
      // The callback gets one contiguous buffer, so a run stops at the ring's end: with capacity
      // 8, tail 7 and 3 packets wanted, this run is 1.
      run = std::min(want - put, capacity_ - tail);
    }
    // The tail is ours alone: the decoder only takes packets already counted.
    const int32_t got = m.read(&m.ring[size_t(tail) * kPacketBytes], run);
    // Packets already published outrank the error, which is returned only when nothing was put.
    if (got < 0) return put ? put : got;
    {
      std::lock_guard<std::mutex> g(m.lock);
      // Capped at the run, so a callback that reports too many cannot make unwritten packets count
      // as filled.
      m.count += std::min(got, run);
    }
    put += std::min(got, run);
    if (got < run) return put;
  }
}

bool MpegService::ConsumePacket() {
  Impl& m = *impl_;
  if (m.count == 0 || m.broken) return false;
  const uint8_t* p = &m.ring[size_t(m.head) * kPacketBytes];
  ProgramStreamReader r(p, kPacketBytes);
  PesPacket pes;
  PesResult res;
  while ((res = r.Next(&pes)) == PesResult::kPacket) {
    const bool isVideo = (pes.streamId & 0xF0) == kVideoStreamId;
    const bool isAudio = pes.streamId == kPrivateStream1;
    if (!isVideo && !isAudio) continue;
    // Audio streams share one stream id, so the sub id tells them apart.
    const uint8_t key = isVideo ? pes.streamId : pes.subId;
    if ((isVideo ? m.videoSkip : m.audioSkip).count(key)) continue;
    Impl::Stream& st = (isVideo ? m.video : m.audio)[key];
    // A time stamp starts a new unit and thereby completes the one before it. With packets stamped
    // 3003, none, 6006, the first two form one unit, which is queued only when the third is read.
    if (pes.pts != kNoTimeStamp) {
      if (st.has) st.units.push_back(std::move(st.pending));
      st.pending = AccessUnit{};
      st.pending.pts = pes.pts;
      st.pending.dts = pes.dts;
      st.pending.subId = pes.subId;
      st.has = true;
    }
    // Bytes before a stream's first time stamp belong to a unit whose start was not seen, so they
    // are dropped.
    if (st.has) st.pending.bytes.insert(st.pending.bytes.end(), pes.payload, pes.payload + pes.payloadSize);
  }
  // Our packs hold whole packets; one that runs over the pack's end is broken.
  if (res != PesResult::kEnd) m.broken = true;
  m.head = (m.head + 1) % capacity_;
  --m.count;
  return true;
}

// Looks in the queue before it reads the ring, so units already split out are delivered even when
// no packet is left.
int32_t MpegService::TakeUnit(bool video, int key, AccessUnit* out) {
  Impl& m = *impl_;
  std::deque<AccessUnit>* q;
  while (!(q = Impl::Queue(video ? m.video : m.audio, key)) && ConsumePacket()) {
  }
  if (!q) return m.broken ? kErrBroken : kErrNotYetAvailable;
  *out = std::move(q->front());
  q->pop_front();
  return 0;
}

int32_t MpegService::GetAvcAu(AccessUnit* out, uint8_t streamId) {
  std::lock_guard<std::mutex> g(impl_->lock);
  return TakeUnit(true, streamId, out);
}

int32_t MpegService::QueuedAvcUnits() {
  std::lock_guard<std::mutex> g(impl_->lock);
  return int32_t(impl_->VideoUnits());
}

int32_t MpegService::GetAudioAu(AccessUnit* out, int subId) {
  std::lock_guard<std::mutex> g(impl_->lock);
  return TakeUnit(false, subId, out);
}

void MpegService::SetVideoSkip(uint8_t streamId, bool skip) {
  std::lock_guard<std::mutex> g(impl_->lock);
  Impl::SetSkip(impl_->videoSkip, impl_->video, streamId, skip);
}

void MpegService::SetAudioSkip(uint8_t subId, bool skip) {
  std::lock_guard<std::mutex> g(impl_->lock);
  Impl::SetSkip(impl_->audioSkip, impl_->audio, subId, skip);
}

// Queued units and ring packets stay. After AvcDecodeStop has drained the decoder, libavcodec
// takes new packets only once it has been flushed, here or in FlushAll.
void MpegService::AvcFlush() {
  std::lock_guard<std::mutex> g(impl_->lock);
  if (impl_->ctx) avcodec_flush_buffers(impl_->ctx);
}

// Fetches at most one picture. A decoder that needs more input or is fully drained gives 0 and
// leaves *picture untouched, so callers clear it first.
int32_t MpegService::Convert(uint8_t* out, bool* picture) {
  Impl& m = *impl_;
  const int e = avcodec_receive_frame(m.ctx, m.frame);
  if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return 0;
  if (e < 0) return kErrDecode;
  // The context is reused while the picture's size and format stay the same, and rebuilt when they
  // change.
  m.sws = sws_getCachedContext(m.sws, m.frame->width, m.frame->height, AVPixelFormat(m.frame->format), kFrameWidth,
                               kFrameHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!m.sws) {
    av_frame_unref(m.frame);
    return kErrDecode;
  }
  uint8_t* dst[4] = {out, nullptr, nullptr, nullptr};
  // Rows start 512 * 4 = 2048 bytes apart, while the 480 pixels of a picture row take 1920.
  int dstStride[4] = {kFrameStride * 4, 0, 0, 0};
  sws_scale(m.sws, m.frame->data, m.frame->linesize, 0, m.frame->height, dst, dstStride);
  av_frame_unref(m.frame);
  *picture = true;
  return 0;
}

int32_t MpegService::AvcDecode(const AccessUnit& au, uint8_t* frame, bool* picture) {
  std::lock_guard<std::mutex> g(impl_->lock);
  Impl& m = *impl_;
  *picture = false;
  if (!ok()) return kErrDecode;
  // The copy gives the data the zeroed padding that libavcodec's parsers may read past its end.
  if (av_new_packet(m.pkt, int(au.bytes.size())) < 0) return kErrNoMemory;
  if (!au.bytes.empty()) std::memcpy(m.pkt->data, au.bytes.data(), au.bytes.size());
  m.pkt->pts = au.pts;
  m.pkt->dts = au.dts;
  const int e = avcodec_send_packet(m.ctx, m.pkt);
  av_packet_unref(m.pkt);
  // A damaged unit is dropped; the pictures after it still come.
  if (e < 0 && e != AVERROR_INVALIDDATA) return kErrDecode;
  return Convert(frame, picture);
}

// Empties the ring, decodes what the stream still holds, then drains the decoder. Each picture
// overwrites the one before in the frame, so the last remains.
int32_t MpegService::AvcDecodeStop(uint8_t* frame, bool* picture, int streamId) {
  *picture = false;
  std::deque<AccessUnit> rest;
  {
    std::lock_guard<std::mutex> g(impl_->lock);
    Impl& m = *impl_;
    while (ConsumePacket()) {
    }
    // One stream's units: the players decode one stream at a time.
    auto it = streamId < 0 ? m.video.begin() : m.video.find(uint8_t(streamId));
    if (it != m.video.end()) {
      Impl::Stream& st = it->second;
      rest.swap(st.units);
      // No later time stamp will complete this unit, so it is queued by hand, after the complete
      // ones to keep decoding order.
      if (st.has) rest.push_back(std::move(st.pending));
      st.has = false;
    }
  }
  // Runs without the lock, since AvcDecode takes it itself and std::mutex is not recursive.
  for (const AccessUnit& au : rest) {
    bool got = false;
    const int32_t e = AvcDecode(au, frame, &got);
    if (e < 0) return e;
    *picture = *picture || got;
  }
  std::lock_guard<std::mutex> g(impl_->lock);
  Impl& m = *impl_;
  if (!ok()) return kErrDecode;
  // A null packet tells libavcodec that the input has ended, so it releases the pictures it still
  // holds.
  avcodec_send_packet(m.ctx, nullptr);
  for (;;) {
    bool got = false;
    const int32_t e = Convert(frame, &got);
    if (e < 0) return e;
    if (!got) return 0;
    *picture = true;
  }
}

// Pending units go too, so bytes read after a skip are not appended to a unit from before it. The
// skip sets are kept.
void MpegService::FlushAll() {
  std::lock_guard<std::mutex> g(impl_->lock);
  Impl& m = *impl_;
  m.head = m.count = 0;
  m.video.clear();
  m.audio.clear();
  if (m.ctx) avcodec_flush_buffers(m.ctx);
}

}  // namespace mpeg
