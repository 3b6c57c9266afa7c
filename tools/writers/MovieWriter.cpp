/*
 * Interleaves video and audio units into an MPEG program stream and puts a PSMF header in front.
 * Units from all streams are sorted by decode time, then each is cut into packets, one to a pack,
 * with the unused room filled so that packs keep one size. The running pack number drives both the
 * clock in each pack header and the entry points noted for IDR units. The header is built last,
 * because it needs the finished stream's size and those entries.
 */
#include "tools/writers/MovieWriter.h"

#include <algorithm>
#include <cstring>

namespace writers {
namespace {

// Must equal what PutPackHeader writes, because the room for payload is worked out from it.
constexpr uint32_t kPackHeaderBytes = 14;
// 40,000 x 50 is 2,000,000 bytes a second.
constexpr uint32_t kMuxRate = 40000;  // x 50 bytes a second

// Spreads 33 bits over five bytes as 3, 8, 7, 8 and 7, with a marker bit ending the first, third
// and fifth. With prefix 2, 90000 gives 21 00 05 BF 21 in hex.
void PutStamp(std::vector<uint8_t>& o, uint8_t prefix, int64_t t) {
  const uint64_t v = uint64_t(t) & 0x1FFFFFFFFull;
  o.push_back(uint8_t(prefix << 4 | (v >> 29 & 0x0E) | 1));
  o.push_back(uint8_t(v >> 22));
  o.push_back(uint8_t((v >> 14 & 0xFE) | 1));
  o.push_back(uint8_t(v >> 7));
  o.push_back(uint8_t((v << 1 & 0xFE) | 1));
}

void PutPackHeader(std::vector<uint8_t>& o, uint64_t scr) {
  const uint8_t start[] = {0, 0, 1, 0xBA};
  o.insert(o.end(), start, start + 4);
  o.push_back(uint8_t(0x44 | (scr >> 27 & 0x38) | (scr >> 28 & 0x03)));
  o.push_back(uint8_t(scr >> 20));
  o.push_back(uint8_t((scr >> 12 & 0xF8) | 0x04 | (scr >> 13 & 0x03)));
  o.push_back(uint8_t(scr >> 5));
  o.push_back(uint8_t((scr << 3 & 0xF8) | 0x04));  // extension 0
  o.push_back(0x01);
  o.push_back(uint8_t(kMuxRate >> 14));
  o.push_back(uint8_t(kMuxRate >> 6));
  o.push_back(uint8_t(kMuxRate << 2 | 3));
  o.push_back(0xF8);
}

// Points into the caller's MovieInput, so sorting moves no unit data; the input must outlive the
// list.
struct Unit {
  const MovieUnit* unit;
  uint8_t streamId, subId;
  bool video;
  size_t stream;  // index among the streams of its kind
};

}  // namespace

std::vector<uint8_t> BuildMovie(const MovieInput& in) {
  std::vector<const std::vector<MovieUnit>*> videos{&in.video}, audios;
  for (const auto& v : in.moreVideo) videos.push_back(&v);
  if (!in.audio.empty()) audios.push_back(&in.audio);
  for (const auto& a : in.moreAudio) audios.push_back(&a);
  // Each kind of audio numbers its own sub ids.
  std::vector<uint8_t> subIds, channels;
  // atracChannels is indexed by place in `audios`, which leaves out an empty in.audio. A missing
  // or zero entry means ADPCM.
  for (size_t s = 0, adpcm = 0, atrac = 0; s < audios.size(); ++s) {
    const uint8_t c = s < in.atracChannels.size() ? in.atracChannels[s] : 0;
    channels.push_back(c);
    subIds.push_back(c ? uint8_t(mpeg::kAtracSubIdBase + atrac++) : uint8_t(mpeg::kAdpcmSubIdBase + adpcm++));
  }
  std::vector<Unit> order;
  for (size_t s = 0; s < videos.size(); ++s)
    for (const MovieUnit& u : *videos[s]) order.push_back({&u, uint8_t(mpeg::kVideoStreamId + s), 0, true, s});
  for (size_t s = 0; s < audios.size(); ++s)
    for (const MovieUnit& u : *audios[s]) order.push_back({&u, mpeg::kPrivateStream1, subIds[s], false, s});
  // Stable, so at equal times video goes before audio and streams keep their order.
  std::stable_sort(order.begin(), order.end(), [](const Unit& a, const Unit& b) { return a.unit->dts < b.unit->dts; });

  std::vector<uint8_t> stream;
  std::vector<std::vector<mpeg::PsmfEntry>> entries(videos.size());
  uint64_t pack = 0;
  for (const Unit& u : order) {
    const std::vector<uint8_t>& b = u.unit->bytes;
    // Noted before any packet is written, so the entry names the pack in which the unit starts.
    if (u.video && u.unit->idr) entries[u.stream].push_back({uint32_t(u.unit->pts), uint32_t(pack)});
    size_t done = 0;
    bool first = true;
    // `first` gives even an empty unit one pack with its time stamps.
    while (first || done < b.size()) {
      PutPackHeader(stream, pack * mpeg::kPacketBytes * 90000 / (kMuxRate * 50ull));
      const bool stamps = first;
      const uint32_t stampBytes = stamps ? (u.video ? 10 : 5) : 0;
      // 9 is the start code with stream id (4), the length (2), the flags (2) and the header
      // length (1). Private streams add a byte for the sub id.
      const uint32_t fixed = 9 + stampBytes + (u.video ? 0 : 1);
      const uint32_t capacity = mpeg::kPacketBytes - kPackHeaderBytes - fixed;
      const uint32_t take = uint32_t(std::min<size_t>(capacity, b.size() - done));
      uint32_t gap = capacity - take;
      // A padding packet needs 6 bytes for its own head, so a smaller gap is filled inside the
      // packet header. A gap of 4 becomes four stuffing bytes; a gap of 20 becomes a padding
      // packet of length 14.
      const uint32_t stuffing = gap < 6 ? gap : 0;
      if (stuffing) gap = 0;
      // Counts what follows the length field: two flag bytes and the header length byte make the
      // 3.
      const uint32_t pesLength = 3 + stampBytes + stuffing + (u.video ? 0 : 1) + take;
      const uint8_t head[] = {0,
                              0,
                              1,
                              u.streamId,
                              uint8_t(pesLength >> 8),
                              uint8_t(pesLength),
                              0x81,
                              uint8_t(stamps ? (u.video ? 0xC0 : 0x80) : 0),
                              uint8_t(stampBytes + stuffing)};
      stream.insert(stream.end(), head, head + sizeof(head));
      if (stamps && u.video) {
        PutStamp(stream, 3, u.unit->pts);
        PutStamp(stream, 1, u.unit->dts);
      } else if (stamps) {
        PutStamp(stream, 2, u.unit->pts);
      }
      stream.insert(stream.end(), stuffing, 0xFF);
      if (!u.video) stream.push_back(u.subId);
      stream.insert(stream.end(), b.begin() + long(done), b.begin() + long(done + take));
      if (gap) {
        const uint32_t padLength = gap - 6;
        const uint8_t pad[] = {0, 0, 1, 0xBE, uint8_t(padLength >> 8), uint8_t(padLength)};
        stream.insert(stream.end(), pad, pad + 6);
        stream.insert(stream.end(), padLength, 0xFF);
      }
      done += take;
      first = false;
      ++pack;
    }
  }

  mpeg::PsmfHeader h;
  h.streamSize = uint32_t(stream.size());
  h.firstTimeStamp = in.video.empty() ? 0 : uint32_t(in.video.front().pts);
  h.duration = uint32_t(in.video.size() * mpeg::kFrameTicks);
  for (size_t s = 0; s < videos.size(); ++s) {
    mpeg::PsmfStream v;
    v.streamId = uint8_t(mpeg::kVideoStreamId + s);
    v.kind = mpeg::StreamKind::kAvc;
    v.width = in.width;
    v.height = in.height;
    v.frames = uint32_t(videos[s]->size());
    // Entries of all streams lie in one list, so the start is read before this stream's own are
    // appended.
    v.firstEntry = uint16_t(h.entries.size());
    v.entryCount = uint16_t(entries[s].size());
    h.streams.push_back(v);
    h.entries.insert(h.entries.end(), entries[s].begin(), entries[s].end());
  }
  for (size_t s = 0; s < audios.size(); ++s) {
    mpeg::PsmfStream a;
    a.streamId = mpeg::kPrivateStream1;
    a.subId = subIds[s];
    a.kind = channels[s] ? mpeg::StreamKind::kAtrac : mpeg::StreamKind::kAdpcm;
    a.channels = channels[s] ? channels[s] : 1;
    a.frames = mpeg::kAdpcmRate;
    h.streams.push_back(a);
  }
  std::vector<uint8_t> out = mpeg::BuildPsmf(h);
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

}  // namespace writers
