// Bound checks of bank images. Banks are disc data: before a slot trusts an
// image, every offset and count in it is checked against the image's size, so
// no later look-up can read outside it. Region and sequence walks share one
// budget, so an image whose sets all point at the same long list is refused
// instead of taking minutes.
#include <cstring>

#include "sound/wfz/WfzResFormat.h"

namespace {

// Proves a bank image from the outside in, then decodes its records. Run settles the header, the
// chain of chunks and the last zero byte first, because the table walks that follow rely on them.
// Each walk finds its chunk, bounds the table and follows the offsets in it, and the first failure
// stops everything and is handed to the caller. The record readers at the end do no checking, so
// they need an address that has already passed.
constexpr uint64_t kWalkBudget = 1u << 24;

struct Checker {
  const uint8_t* img;
  uint32_t size;
  // While this is -1 every nonzero name offset fails, so the walks must run after Run has searched
  // for the zero.
  int64_t lastZero = -1;  // a name at or before it ends inside the image
  uint64_t walked = 0;
  WfzResProblem problem{nullptr, 0};

  bool Fail(const char* what, uint32_t at) {
    problem = {what, at};
    return false;
  }
  // Subtracting instead of adding at + n keeps a huge n from wrapping; the 64-bit arguments let
  // callers pass sums past 32 bits.
  bool Fits(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
  // Offset 0 means no name. With the last zero at 95, offset 95 is an empty string and passes,
  // while 96 would run off the end.
  bool Name(uint32_t ofs, uint32_t fieldAt, bool required) {
    if (ofs == 0 && !required) return true;
    if (ofs == 0 || ofs >= size || static_cast<int64_t>(ofs) > lastZero)
      return Fail("name offset not on a string inside the image", fieldAt);
    return true;
  }
  bool Spend(uint32_t at) {
    // Counting comes before comparing, so exactly 16777216 records pass and the next is refused.
    // The count is never reset between walks.
    if (++walked > kWalkBudget) return Fail("too many records to walk", at);
    return true;
  }

  bool Chunk(const char* tag, uint32_t* ofs, uint32_t* len) { return wfzResFindChunk(img, size, tag, ofs, len); }
  // The table of a chunk: a count at +4, then that many entries of entrySize
  // bytes from *first. No chunk is an empty table.
  bool Table(const char* tag, uint32_t entrySize, const char* shorter, const char* beyond, uint32_t* first,
             uint32_t* n) {
    uint32_t c, len;
    *first = *n = 0;
    if (!Chunk(tag, &c, &len)) return true;
    // The count at +4 is readable only once the chunk has 8 bytes.
    if (len < 8) return Fail(shorter, c);
    *n = wfzLe32(img + c + 4);
    // In 32 bits a count of 0x20000000 with 8-byte entries would wrap to 0 and pass.
    if (uint64_t{*n} * entrySize > len - 8) return Fail(beyond, c + 4);
    *first = c + 8;
    return true;
  }
  bool NamedEntries(const char* tag, uint32_t entrySize, const char* shorter, const char* beyond, bool required);
  bool Waves();
  bool Regions();
  bool Sequences();
  bool Names();
  bool Run();
};

// A table whose entries name themselves at +4.
bool Checker::NamedEntries(const char* tag, uint32_t entrySize, const char* shorter, const char* beyond,
                           bool required) {
  uint32_t first, n;
  if (!Table(tag, entrySize, shorter, beyond, &first, &n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = first + i * entrySize;
    if (!Name(wfzLe32(img + e + 4), e + 4, required)) return false;
  }
  return true;
}

bool Checker::Waves() {
  return NamedEntries("WAVE", kWfzWaveRecordSize, "WAVE chunk shorter than its counts",
                      "wave count beyond the WAVE chunk", false);
}

bool Checker::Regions() {
  uint32_t first, sets;
  if (!Table("RGND", 8, "RGND chunk shorter than its counts", "region-set count beyond the RGND chunk", &first, &sets))
    return false;
  for (uint32_t i = 0; i < sets; ++i) {
    const uint32_t entry = first + i * 8;
    const auto count = static_cast<int32_t>(wfzLe32(img + entry));
    uint32_t rec = wfzLe32(img + entry + 4);
    // The count is signed, so 0x80000000 and above also read as an empty set.
    if (count < 1 || rec < 1) continue;  // look-ups give null for such a set
    for (int32_t j = 0; j < count; ++j) {
      if (!Spend(entry)) return false;
      // The first 56 bytes must fit before the size at +8 can be read. A bad first record is
      // blamed on the set's offset field, a later one on the position reached by adding sizes.
      if (!Fits(rec, kWfzRegionMinSize)) return Fail("region record outside the image", j ? rec : entry + 4);
      const uint32_t recSize = wfzLe32(img + rec + 8);
      // The minimum also makes the walk advance: a size of 0 would revisit the same record.
      if (recSize < kWfzRegionMinSize) return Fail("region record smaller than 56 bytes", rec + 8);
      if (!Fits(rec, recSize)) return Fail("region record outside the image", rec + 8);
      if (!Name(wfzLe32(img + rec + 4), rec + 4, false)) return false;
      // Cannot wrap, as the record was just shown to end within the image.
      rec += recSize;
    }
  }
  return true;
}

bool Checker::Sequences() {
  uint32_t first, groups;
  if (!Table("SEQD", 4, "SEQD chunk shorter than its counts", "group count beyond the SEQD chunk", &first, &groups))
    return false;
  for (uint32_t i = 0; i < groups; ++i) {
    const uint32_t at = first + i * 4;
    const uint32_t g = wfzLe32(img + at);
    if (g == 0) continue;
    if (!Fits(g, 8)) return Fail("sequence group outside the image", at);
    const uint32_t n = wfzLe32(img + g + 4);
    if (!Fits(uint64_t{g} + 8, uint64_t{n} * 4)) return Fail("sequence count beyond the image", g + 4);
    for (uint32_t j = 0; j < n; ++j) {
      // Spent before the zero test, so empty slots use up the budget too.
      if (!Spend(at)) return false;
      const uint32_t sat = g + 8 + j * 4;
      const uint32_t s = wfzLe32(img + sat);
      if (s == 0) continue;
      if (!Fits(s, kWfzSeqHeaderSize)) return Fail("sequence outside the image", sat);
      // The data length sits at +16, inside the 20-byte header proved just above; the data follows
      // that header directly.
      if (!Fits(uint64_t{s} + kWfzSeqHeaderSize, wfzLe32(img + s + 16)))
        return Fail("sequence data beyond the image", s + 16);
      if (!Name(wfzLe32(img + s + 4), s + 4, false)) return false;
    }
  }
  return true;
}

// Unlike waves, regions and sequences, an entry here must have a name, so offset 0 is refused.
bool Checker::Names() {
  return NamedEntries("NAME", kWfzNameEntrySize, "NAME chunk shorter than its counts",
                      "name count beyond the NAME chunk", true);
}

bool Checker::Run() {
  if (!img || size < kWfzHeaderBytes || std::memcmp(img, kWfzBankMagic, 4) != 0) return Fail("not a bank (magic)", 0);
  const uint32_t h = wfzLe32(img + 8);
  if (h < kWfzHeaderBytes || h > size) return Fail("header size outside the image", 8);
  const uint32_t body = wfzLe32(img + 12);
  // The top bit is a flag and the rest a length: 0x80000400 asks for 1024 bytes from the header
  // size on.
  if ((body & kWfzBodyInline) && !Fits(h, body & ~kWfzBodyInline)) return Fail("inline body beyond the image", 12);
  // Chunks must fill the header exactly. With h = 36, a first chunk at 16 may hold at most 36 - 16
  // - 8 = 12 bytes; a remainder of 1 to 7 bytes is refused.
  for (uint32_t ofs = kWfzHeaderBytes; ofs < h;) {
    if (h - ofs < 8) return Fail("chunk header beyond the header size", ofs);
    const uint32_t len = wfzLe32(img + ofs + 4);
    if (len > h - ofs - 8) return Fail("chunk beyond the header size", ofs + 4);
    ofs += 8 + len;
  }
  // Searching backwards from the image's end stops at the last zero, and one pass then serves
  // every name check.
  for (uint32_t i = size; i > 0; --i) {
    if (img[i - 1] == 0) {
      lastZero = i - 1;
      break;
    }
  }
  return Waves() && Regions() && Sequences() && Names();
}

}  // namespace

// Keeps its own bounds, so a header size beyond the image is cut to it. The first match wins, and
// the outputs are left untouched when the result is false.
bool wfzResFindChunk(const uint8_t* image, uint32_t size, const char tag[4], uint32_t* dataOfs, uint32_t* dataSize) {
  if (!image || size < kWfzHeaderBytes) return false;
  uint32_t h = wfzLe32(image + 8);
  if (h > size) h = size;
  for (uint32_t ofs = kWfzHeaderBytes; ofs < h && h - ofs >= 8;) {
    const uint32_t len = wfzLe32(image + ofs + 4);
    if (len > h - ofs - 8) return false;
    if (std::memcmp(image + ofs, tag, 4) == 0) {
      *dataOfs = ofs + 8;
      *dataSize = len;
      return true;
    }
    ofs += 8 + len;
  }
  return false;
}

bool wfzResCheckImage(const void* image, uint32_t size, WfzResProblem* problem) {
  Checker c{static_cast<const uint8_t*>(image), size};
  const bool ok = c.Run();
  // Written only on failure, and the caller may pass null.
  if (!ok && problem) *problem = c.problem;
  return ok;
}

// Needs 56 readable bytes.
WfzWave wfzReadWave(const uint8_t* r) {
  WfzWave w{};
  w.flags = wfzLe32(r);
  w.nameOfs = wfzLe32(r + 4);
  w.format = r[8];
  w.channels = r[9];
  w.rate = wfzLe32(r + 12);
  w.param = wfzLe32(r + 16);
  w.dataSize = wfzLe32(r + 20);
  w.leftGain = static_cast<int16_t>(wfzLe16(r + 24));
  w.rightGain = static_cast<int16_t>(wfzLe16(r + 26));
  w.dataStart = wfzLe32(r + 28);
  w.dataEnd = wfzLe32(r + 32);
  // The cast turns 0xFFFFFFFF into -1, the mark for no loop.
  w.loopStart = static_cast<int32_t>(wfzLe32(r + 36));
  w.loopEnd = wfzLe32(r + 40);
  w.channelSize = wfzLe32(r + 44);
  w.channelOfs[0] = wfzLe32(r + 48);
  w.channelOfs[1] = wfzLe32(r + 52);
  return w;
}

// Reads the fixed 56 bytes only; a longer record is stepped over by its size field.
WfzRegion wfzReadRegion(const uint8_t* r) {
  WfzRegion g{};
  g.flags = wfzLe32(r);
  g.nameOfs = wfzLe32(r + 4);
  g.size = wfzLe32(r + 8);
  g.priority = static_cast<int8_t>(r[12]);
  g.exclusive = static_cast<int8_t>(r[13]);
  g.lowKey = static_cast<int8_t>(r[24]);
  g.highKey = static_cast<int8_t>(r[25]);
  g.rootKey = r[28];
  g.fineTune = static_cast<int8_t>(r[29]);
  g.pitchScale = static_cast<int16_t>(wfzLe16(r + 30));
  g.level = static_cast<int16_t>(wfzLe16(r + 32));
  g.pan = static_cast<int16_t>(wfzLe16(r + 34));
  g.dry = static_cast<int16_t>(wfzLe16(r + 36));
  g.wet = static_cast<int16_t>(wfzLe16(r + 38));
  g.envelope1 = wfzLe32(r + 40);
  g.envelope2 = wfzLe32(r + 44);
  g.levelCurve = r[48];
  g.panLaw = r[49];
  g.bendDown = r[50];
  g.bendUp = r[51];
  g.wave = wfzLe32(r + 52);
  return g;
}

WfzSeq wfzReadSeq(const uint8_t* r) {
  WfzSeq s{};
  s.nameOfs = wfzLe32(r + 4);
  s.format = static_cast<int16_t>(wfzLe16(r + 8));
  s.timeBase = static_cast<int16_t>(wfzLe16(r + 10));
  s.dataSize = wfzLe32(r + 16);
  // Points into the image rather than copying, so the result is good only while the image lives.
  s.data = r + kWfzSeqHeaderSize;
  return s;
}
