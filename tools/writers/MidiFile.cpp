// The Standard MIDI File reader: every length and count is checked against
// the bytes that remain, so a damaged file is refused with a reason.
#include "tools/writers/MidiFile.h"

#include <algorithm>
#include <cstdlib>

namespace writers {
namespace {

// `order` is the length of the shared event list when the event is added, so it rises through a
// track and keeps that track's events of equal tick in file order.
struct Event {
  uint64_t tick;
  uint32_t track;
  uint32_t order;
  std::vector<uint8_t> bytes;  // status and data
};

constexpr uint32_t kMaxDelta = 0x0FFFFFFF;  // four bytes of a variable-length quantity

// `at` never passes `size`, so `size - at` cannot wrap. Has compares against the remainder because
// `at + n` could overflow for a large length read from the file.
struct Cursor {
  const uint8_t* p;
  size_t size;
  size_t at = 0;
  bool Has(size_t n) const { return n <= size - at; }
  // Seven bits a byte, most significant first, with the high bit set on all but the last byte:
  // 0x81 0x48 gives 1 << 7 | 0x48 = 200. It fails when the bytes run out or a fourth byte still
  // asks for another.
  bool Vlq(uint32_t* out) {
    uint32_t v = 0;
    for (int n = 0; n < 4; ++n) {
      if (!Has(1)) return false;
      const uint8_t b = p[at++];
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) {
        *out = v;
        return true;
      }
    }
    return false;
  }
};

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The inverse of Cursor::Vlq. Groups are collected lowest first and written in reverse, so 200 is
// held as 0x48, 0x01 and goes out as 0x81 0x48. The do loop makes 0 one byte. Bits above the 28th
// would be lost, so the caller must keep `v` within kMaxDelta.
void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t tmp[4];
  int n = 0;
  do {
    tmp[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v && n < 4);
  while (n > 1) out.push_back(static_cast<uint8_t>(tmp[--n] | 0x80));
  out.push_back(tmp[0]);
}

bool ReadTrack(const uint8_t* p, size_t size, uint32_t track, std::vector<Event>* events, std::string* error) {
  Cursor c{p, size};
  uint64_t tick = 0;
  uint8_t running = 0;
  const std::string where = "track " + std::to_string(track) + ": ";
  while (c.Has(1)) {
    uint32_t delta;
    if (!c.Vlq(&delta)) {
      *error = where + "a delta time is cut short or longer than 4 bytes";
      return false;
    }
    // Dropped events still move the clock, so the events kept after them stay at their true time.
    // The 64-bit sum leaves room for many 28-bit deltas.
    tick += delta;
    if (!c.Has(1)) {
      *error = where + "an event is missing after its delta time";
      return false;
    }
    uint8_t status = c.p[c.at];
    // A byte below 0x80 is already the first data byte under running status. It is not consumed
    // here, so the channel branch below reads it again as data.
    if (status & 0x80) {
      ++c.at;
    } else if (running) {
      status = running;
    } else {
      *error = where + "a data byte with no status before it";
      return false;
    }
    if (status == 0xFF) {
      // Meta and system-exclusive events cancel running status; a data byte straight after one is
      // refused.
      running = 0;
      uint32_t length;
      if (!c.Has(1)) {
        *error = where + "a meta event is cut short";
        return false;
      }
      const uint8_t type = c.p[c.at++];
      if (!c.Vlq(&length) || !c.Has(length)) {
        *error = where + "a meta event is cut short";
        return false;
      }
      // Whatever follows in the chunk is ignored; the caller steps on by the chunk's own length.
      // The delta before this event is not carried into the merged track.
      if (type == 0x2F) return true;
      if (type == 0x51 && length == 3) {
        const uint8_t* d = c.p + c.at;
        events->push_back({tick, track, static_cast<uint32_t>(events->size()), {0xFF, 0x51, 0x03, d[0], d[1], d[2]}});
      }
      c.at += length;
    } else if (status == 0xF0 || status == 0xF7) {
      running = 0;
      uint32_t length;
      if (!c.Vlq(&length) || !c.Has(length)) {
        *error = where + "a system-exclusive event is cut short";
        return false;
      }
      c.at += length;
    } else if (status >= 0xF1) {
      *error = where + "system message " + std::to_string(status) + " has no place in a file";
      return false;
    } else {
      running = status;
      // Program change (0xCn) and channel pressure (0xDn) carry one data byte, the other channel
      // messages two.
      const size_t n = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
      if (!c.Has(n)) {
        *error = where + "a channel event is cut short";
        return false;
      }
      Event e{tick, track, static_cast<uint32_t>(events->size()), {status}};
      for (size_t i = 0; i < n; ++i) {
        const uint8_t d = c.p[c.at++];
        if (d & 0x80) {
          *error = where + "a data byte of 128 or more";
          return false;
        }
        e.bytes.push_back(d);
      }
      events->push_back(std::move(e));
    }
  }
  return true;  // a track may end without its end-of-track event
}

}  // namespace

bool MidiToSequence(const std::vector<uint8_t>& file, std::vector<uint8_t>* data, int16_t* timeBase,
                    std::string* error) {
  Cursor c{file.data(), file.size()};
  // The length test comes first because the comparison reads four bytes. 14 is the chunk's 8-byte
  // head and the 6 bytes of fields read below.
  if (!c.Has(14) || std::string(file.begin(), file.begin() + 4) != "MThd") {
    *error = "not a MIDI file (no MThd header)";
    return false;
  }
  const uint32_t headerLength = Be32(file.data() + 4);
  if (headerLength < 6 || !Cursor{file.data(), file.size(), 8}.Has(headerLength)) {
    *error = "the MThd header is cut short";
    return false;
  }
  const uint16_t type = Be16(file.data() + 8);
  const uint16_t tracks = Be16(file.data() + 10);
  const uint16_t division = Be16(file.data() + 12);
  if (type > 1) {
    *error = "a type " + std::to_string(type) + " file (type 0 or 1 only)";
    return false;
  }
  if (division & 0x8000) {
    *error = "an SMPTE division (ticks a quarter note only)";
    return false;
  }
  if (division == 0) {
    *error = "a division of 0 ticks a quarter note";
    return false;
  }
  // Steps by the stated length, not by 6, so a longer header is accepted and its extra bytes
  // skipped.
  c.at = 8 + headerLength;
  std::vector<Event> events;
  uint32_t found = 0;
  // Fewer than 8 bytes left cannot hold a chunk head and end the loop without an error.
  while (c.Has(8)) {
    const uint8_t* h = file.data() + c.at;
    const uint32_t length = Be32(h + 4);
    c.at += 8;
    if (!c.Has(length)) {
      *error = "chunk " + std::to_string(found) + " is cut short";
      return false;
    }
    if (std::string(h, h + 4) == "MTrk") {
      if (!ReadTrack(file.data() + c.at, length, found, &events, error)) return false;
      ++found;
    }
    c.at += length;
  }
  if (found == 0) {
    *error = "no MTrk track";
    return false;
  }
  if (found != tracks) {
    *error = "the header names " + std::to_string(tracks) + " track(s), the file holds " + std::to_string(found);
    return false;
  }
  // File order breaks ties within a track, so a note-off written before a note-on at the same tick
  // stays before it.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    return a.track != b.track ? a.track < b.track : a.order < b.order;
  });
  std::vector<uint8_t> out;
  uint64_t at = 0;
  for (const Event& e : events) {
    // Checked again although each delta read was in range: dropped events between two kept ones
    // add their deltas together.
    if (e.tick - at > kMaxDelta) {
      *error = "two events lie more than 268435455 ticks apart";
      return false;
    }
    PutVlq(out, static_cast<uint32_t>(e.tick - at));
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    at = e.tick;
    if (out.size() > 0x7FFFFFF0u) {
      *error = "the merged track is larger than 2 GB";
      return false;
    }
  }
  for (uint8_t b : {0x00, 0xFF, 0x2F, 0x00}) out.push_back(b);
  *data = std::move(out);
  *timeBase = static_cast<int16_t>(division);
  return true;
}

// Each decimal digit takes a nibble, padded to an even count: 500 becomes "0500" and gives 0x02
// 0x05 0x00, while -1234 gives 0x12 0x12 0x34. An int64_t has at most 19 digits, so the byte count
// is at most 10 and fits the low nibble.
std::vector<uint8_t> EncodeSeqValue(int64_t v) {
  if (v == 0) return {0x00};
  const bool negative = v < 0;
  // Negated as unsigned because the lowest int64_t has no positive counterpart.
  uint64_t m = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string digits = std::to_string(m);
  if (digits.size() % 2) digits.insert(digits.begin(), '0');
  std::vector<uint8_t> out{static_cast<uint8_t>((negative ? 0x10 : 0x00) | digits.size() / 2)};
  for (size_t i = 0; i < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>((digits[i] - '0') << 4 | (digits[i + 1] - '0')));
  return out;
}

}  // namespace writers
