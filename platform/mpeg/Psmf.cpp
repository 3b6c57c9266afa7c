/*
 * Converts the movie header between its big-endian bytes and PsmfHeader. The layout is a fixed
 * part, then the stream records, then the entry points, and both directions find the tables by the
 * same sizes. Parsing checks each count and offset before it is used to index the data, whereas
 * building trusts its input apart from raising a stream offset that is too small.
 */
#include "platform/mpeg/Psmf.h"

#include <cstring>

namespace mpeg {
namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

// Two streams and three entries take 32 + 2 * 16 + 3 * 8 = 88 bytes. The largest counts the parser
// lets through, 32 streams and 65535 entries, give 524824, far from overflow.
uint32_t TablesBytes(size_t streams, size_t entries) {
  return uint32_t(kPsmfFixedBytes + streams * kPsmfStreamBytes + entries * kPsmfEntryBytes);
}

}  // namespace

const char* PsmfErrorText(PsmfError e) {
  switch (e) {
    case PsmfError::kOk:
      return "ok";
    case PsmfError::kShort:
      return "header too short";
    case PsmfError::kMagic:
      return "not a movie header (no \"PSMF\")";
    case PsmfError::kVersion:
      return "unknown header version";
    case PsmfError::kOffset:
      return "stream offset or size out of range";
    case PsmfError::kCounts:
      return "stream or entry count out of range";
    case PsmfError::kStreams:
      return "bad stream record";
    case PsmfError::kEntries:
      return "entry points out of order or past the stream";
  }
  // Reached only by a value outside the enum. Without a default case, compilers can warn when a
  // new error has no text.
  return "?";
}

// Checks the magic but neither version nor ranges, so the values are raw until ParsePsmf has
// accepted the header. The outputs are untouched on false.
bool PsmfPeekOffsets(const uint8_t* data, size_t size, uint32_t* offset, uint32_t* streamSize) {
  if (size < 16 || std::memcmp(data, "PSMF", 4) != 0) return false;
  *offset = Be32(data + 8);
  *streamSize = Be32(data + 12);
  return true;
}

PsmfError ParsePsmf(const uint8_t* data, size_t size, PsmfHeader* out) {
  if (size < kPsmfFixedBytes) return PsmfError::kShort;
  if (std::memcmp(data, "PSMF", 4) != 0) return PsmfError::kMagic;
  if (std::memcmp(data + 4, "0015", 4) != 0) return PsmfError::kVersion;
  // Filled locally and moved out at the end, so a failed parse leaves *out as it was.
  PsmfHeader h;
  h.streamOffset = Be32(data + 8);
  h.streamSize = Be32(data + 12);
  h.firstTimeStamp = Be32(data + 16);
  h.duration = Be32(data + 20);
  const uint32_t streams = Be16(data + 24), entries = Be16(data + 26);
  // The stream starts on a packet boundary, from 2048 bytes up to 1 MiB, and its size is a whole
  // number of packets; zero is allowed.
  if (h.streamOffset < kPacketBytes || h.streamOffset > kPsmfMaxHeaderBytes || h.streamOffset % kPacketBytes ||
      h.streamSize % kPacketBytes)
    return PsmfError::kOffset;
  // Tables that do not fit before the stream are a bad header; tables that fit there but not in
  // the given data are only short input, tested next.
  if (streams == 0 || streams > kPsmfMaxStreams || TablesBytes(streams, entries) > h.streamOffset)
    return PsmfError::kCounts;
  if (TablesBytes(streams, entries) > size) return PsmfError::kShort;
  const uint32_t packets = h.streamSize / kPacketBytes;
  for (uint32_t i = 0; i < streams; ++i) {
    const uint8_t* r = data + kPsmfFixedBytes + i * kPsmfStreamBytes;
    PsmfStream s;
    s.streamId = r[0];
    s.subId = r[1];
    // Any byte can land in the enum; an unknown kind matches neither test below and is refused.
    s.kind = StreamKind(r[2]);
    s.channels = r[3];
    s.width = Be16(r + 4);
    s.height = Be16(r + 6);
    s.frames = Be32(r + 8);
    s.firstEntry = Be16(r + 12);
    s.entryCount = Be16(r + 14);
    const bool video = s.kind == StreamKind::kAvc && (s.streamId & 0xF0) == kVideoStreamId && s.width && s.height &&
                       s.width <= 1024 && s.height <= 1024;
    const bool audio = (s.kind == StreamKind::kAtrac || s.kind == StreamKind::kAdpcm) &&
                       s.streamId == kPrivateStream1 && s.channels >= 1 && s.channels <= 2;
    if (!video && !audio) return PsmfError::kStreams;
    // Keeps the entry lookups of the last loop inside the table.
    if (uint32_t(s.firstEntry) + s.entryCount > entries) return PsmfError::kEntries;
    h.streams.push_back(s);
  }
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* r = data + kPsmfFixedBytes + streams * kPsmfStreamBytes + i * kPsmfEntryBytes;
    PsmfEntry e{Be32(r), Be32(r + 4)};
    // With a stream size of zero there are no packets, so any entry fails, but a header without
    // entries still passes.
    if (e.packet >= packets) return PsmfError::kEntries;
    h.entries.push_back(e);
  }
  // Order is checked within each stream's range, not across the table. Times must rise strictly,
  // while packets may repeat because two entry points can share one: (0, 0) then (3003, 0) passes,
  // (3003, 0) then (3003, 1) does not.
  for (const PsmfStream& s : h.streams)
    for (uint32_t i = 1; i < s.entryCount; ++i) {
      const PsmfEntry& a = h.entries[s.firstEntry + i - 1];
      const PsmfEntry& b = h.entries[s.firstEntry + i];
      if (b.timeStamp <= a.timeStamp || b.packet < a.packet) return PsmfError::kEntries;
    }
  *out = std::move(h);
  return PsmfError::kOk;
}

// Takes a copy, so raising the offset does not change the caller's header. A larger offset is kept
// as given and must be a multiple of 2048 for ParsePsmf to accept it.
std::vector<uint8_t> BuildPsmf(PsmfHeader h) {
  const uint32_t tables = TablesBytes(h.streams.size(), h.entries.size());
  // Rounds up to whole packets: 88 bytes of tables become 2135 / 2048 * 2048 = 2048.
  const uint32_t need = (tables + kPacketBytes - 1) / kPacketBytes * kPacketBytes;
  if (h.streamOffset < need) h.streamOffset = need;
  // Zero fill covers what is not written below: the end of the fixed part and the gap between the
  // tables and the stream.
  std::vector<uint8_t> out(h.streamOffset, 0);
  std::memcpy(out.data(), "PSMF0015", 8);
  Put32(&out[8], h.streamOffset);
  Put32(&out[12], h.streamSize);
  Put32(&out[16], h.firstTimeStamp);
  Put32(&out[20], h.duration);
  Put16(&out[24], uint16_t(h.streams.size()));
  Put16(&out[26], uint16_t(h.entries.size()));
  for (size_t i = 0; i < h.streams.size(); ++i) {
    uint8_t* r = &out[kPsmfFixedBytes + i * kPsmfStreamBytes];
    const PsmfStream& s = h.streams[i];
    r[0] = s.streamId;
    r[1] = s.subId;
    r[2] = uint8_t(s.kind);
    r[3] = s.channels;
    Put16(r + 4, s.width);
    Put16(r + 6, s.height);
    Put32(r + 8, s.frames);
    Put16(r + 12, s.firstEntry);
    Put16(r + 14, s.entryCount);
  }
  for (size_t i = 0; i < h.entries.size(); ++i) {
    uint8_t* r = &out[kPsmfFixedBytes + h.streams.size() * kPsmfStreamBytes + i * kPsmfEntryBytes];
    Put32(r, h.entries[i].timeStamp);
    Put32(r + 4, h.entries[i].packet);
  }
  return out;
}

}  // namespace mpeg
