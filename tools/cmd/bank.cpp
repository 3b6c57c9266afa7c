// vosktool bank: what a sound bank (".wfd", ".wfh") holds, then the first
// problem the bound checks find. Every read is bounded here as well, so a
// damaged bank shows as far as it can be read.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "sound/wfz/WfzResFormat.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"

namespace {

const char kHelp[] =
    "usage: vosktool bank dump FILE\n"
    "Prints a sound bank's header, chunks, waves, region sets, sequence groups\n"
    "and names, then \"check: ok\" or the first problem with its offset.\n"
    "Exits 1 for a bank the library refuses.\n";

// Four bytes of a tag or magic, with anything unprintable shown as '.'.
std::string Tag(const uint8_t* p) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += (p[i] >= 0x20 && p[i] < 0x7F) ? static_cast<char>(p[i]) : '.';
  return s;
}

struct View {
  const uint8_t* p;
  uint32_t size;
  bool Has(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
  uint32_t U32(uint32_t at) const { return wfzLe32(p + at); }
  // A name as text, or a note why it cannot be read.
  std::string Name(uint32_t ofs) const {
    if (ofs == 0) return "(no name)";
    if (ofs >= size) return "(name outside the file)";
    std::string s = "\"";
    for (uint32_t i = ofs; i < size; ++i) {
      if (!p[i]) return s + "\"";
      s += (p[i] >= 0x20 && p[i] != 0x7F) ? static_cast<char>(p[i]) : '.';
      if (s.size() > 200) break;
    }
    return "(name not terminated)";
  }
};

void Waves(const View& v, uint32_t c, uint32_t len) {
  if (len < 8) return;
  const uint32_t n = v.U32(c + 4);
  std::printf("waves: %u\n", n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t rec = uint64_t{c} + 8 + uint64_t{i} * kWfzWaveRecordSize;
    if (rec + kWfzWaveRecordSize > uint64_t{c} + len) {
      std::printf("  (wave %u lies outside the chunk)\n", i);
      return;
    }
    const WfzWave w = wfzReadWave(v.p + rec);
    std::printf("  wave %u %s: format %u, %u channel(s), %u Hz, flags 0x%X, data %u..%u (%u bytes), ", i,
                v.Name(w.nameOfs).c_str(), w.format, w.channels, w.rate, w.flags, w.dataStart, w.dataEnd, w.dataSize);
    if (w.loopStart >= 0)
      std::printf("loop %d..%u, ", w.loopStart, w.loopEnd);
    else
      std::printf("no loop, ");
    std::printf("channel %u bytes at %u, %u, param %u, gains %d %d\n", w.channelSize, w.channelOfs[0], w.channelOfs[1],
                w.param, w.leftGain, w.rightGain);
  }
}

void Regions(const View& v, uint32_t c, uint32_t len) {
  if (len < 8) return;
  const uint32_t sets = v.U32(c + 4);
  std::printf("region sets: %u\n", sets);
  uint64_t budget = 1u << 20;
  for (uint32_t s = 0; s < sets; ++s) {
    const uint64_t e = uint64_t{c} + 8 + uint64_t{s} * 8;
    if (e + 8 > uint64_t{c} + len) {
      std::printf("  (set %u lies outside the chunk)\n", s);
      return;
    }
    const auto count = static_cast<int32_t>(v.U32(static_cast<uint32_t>(e)));
    uint32_t rec = v.U32(static_cast<uint32_t>(e + 4));
    std::printf("  set %u: %d region(s) at 0x%X\n", s, count, rec);
    if (rec == 0) continue;
    for (int32_t j = 0; j < count; ++j) {
      if (!v.Has(rec, kWfzRegionMinSize) || !budget--) {
        std::printf("    (region %d lies outside the file)\n", j);
        break;
      }
      const WfzRegion g = wfzReadRegion(v.p + rec);
      std::printf("    region %d %s: keys %d..%d, root %u, fine %d, wave %u, flags 0x%X, priority %d, exclusive %d, "
                  "level %d, pan %d, dry %d, wet %d, size %u\n",
                  j, v.Name(g.nameOfs).c_str(), g.lowKey, g.highKey, g.rootKey, g.fineTune, g.wave, g.flags,
                  g.priority, g.exclusive, g.level, g.pan, g.dry, g.wet, g.size);
      if (g.size < kWfzRegionMinSize) break;
      rec += g.size;
    }
  }
}

void Sequences(const View& v, uint32_t c, uint32_t len) {
  if (len < 8) return;
  const uint32_t groups = v.U32(c + 4);
  std::printf("sequence groups: %u\n", groups);
  uint64_t budget = 1u << 20;
  for (uint32_t i = 0; i < groups; ++i) {
    const uint64_t at = uint64_t{c} + 8 + uint64_t{i} * 4;
    if (at + 4 > uint64_t{c} + len) {
      std::printf("  (group %u lies outside the chunk)\n", i);
      return;
    }
    const uint32_t g = v.U32(static_cast<uint32_t>(at));
    if (g == 0 || !v.Has(g, 8)) {
      std::printf("  group %u at 0x%X: %s\n", i, g, g ? "(outside the file)" : "(none)");
      continue;
    }
    const uint32_t n = v.U32(g + 4);
    std::printf("  group %u at 0x%X: %u sequence(s)\n", i, g, n);
    for (uint32_t m = 0; m < n; ++m) {
      const uint64_t sat = uint64_t{g} + 8 + uint64_t{m} * 4;
      if (!v.Has(sat, 4) || !budget--) {
        std::printf("    (sequence %u lies outside the file)\n", m);
        break;
      }
      const uint32_t q = v.U32(static_cast<uint32_t>(sat));
      if (q == 0 || !v.Has(q, kWfzSeqHeaderSize)) {
        std::printf("    sequence %u at 0x%X: %s\n", m, q, q ? "(outside the file)" : "(none)");
        continue;
      }
      const WfzSeq s = wfzReadSeq(v.p + q);
      std::printf("    sequence %u %s: format %d, time base %d, %u bytes\n", m, v.Name(s.nameOfs).c_str(), s.format,
                  s.timeBase, s.dataSize);
    }
  }
}

void Names(const View& v, uint32_t c, uint32_t len) {
  if (len < 8) return;
  const uint32_t n = v.U32(c + 4);
  std::printf("names: %u\n", n);
  static const char* kinds[] = {"kind 0", "region set", "sequence group", "wave"};
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t e = uint64_t{c} + 8 + uint64_t{i} * kWfzNameEntrySize;
    if (e + 8 > uint64_t{c} + len) {
      std::printf("  (entry %u lies outside the chunk)\n", i);
      return;
    }
    const uint32_t key = v.U32(static_cast<uint32_t>(e));
    const uint32_t kind = key >> 28;
    std::printf("  %s: %s %u", v.Name(v.U32(static_cast<uint32_t>(e + 4))).c_str(),
                kind < 4 ? kinds[kind] : "unknown kind", (key >> 16) & 0xFFF);
    if (kind == kWfzNameRegion) std::printf(" key %u", key & 0xFFFF);
    if (kind == kWfzNameSequence) std::printf(" sequence %u", key & 0xFFFF);
    std::printf("\n");
  }
}

int Dump(const std::string& path) {
  std::vector<uint8_t> data;
  std::string err;
  if (!writers::ReadWholeFile(path, &data, &err)) {
    std::fprintf(stderr, "vosktool bank: %s\n", err.c_str());
    return 1;
  }
  if (data.size() > UINT32_MAX) {
    std::fprintf(stderr, "vosktool bank: '%s' is too large\n", path.c_str());
    return 1;
  }
  const View v{data.data(), static_cast<uint32_t>(data.size())};
  std::printf("bank %s: %u bytes\n", path.c_str(), v.size);
  if (v.size >= kWfzHeaderBytes) {
    const uint32_t body = v.U32(12);
    std::printf("header: magic %s, header size %u, body %u bytes %s\n", Tag(v.p).c_str(), v.U32(8),
                body & ~kWfzBodyInline, (body & kWfzBodyInline) ? "inline" : "apart");
    const uint32_t h = v.U32(8) < v.size ? v.U32(8) : v.size;
    for (uint32_t ofs = kWfzHeaderBytes; ofs < h && h - ofs >= 8;) {
      const uint32_t len = v.U32(ofs + 4);
      std::printf("chunk %s at 0x%X: %u bytes\n", Tag(v.p + ofs).c_str(), ofs, len);
      if (len > h - ofs - 8) break;
      ofs += 8 + len;
    }
    struct Section {
      const char* tag;
      void (*show)(const View&, uint32_t, uint32_t);
    } sections[] = {{"WAVE", Waves}, {"RGND", Regions}, {"SEQD", Sequences}, {"NAME", Names}};
    for (const Section& s : sections) {
      uint32_t c, len;
      if (wfzResFindChunk(v.p, v.size, s.tag, &c, &len)) s.show(v, c, len);
    }
  }
  WfzResProblem p{};
  if (!wfzResCheckImage(v.p, v.size, &p)) {
    std::printf("check: %s at offset 0x%X\n", p.what, p.offset);
    return 1;
  }
  std::printf("check: ok\n");
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (vosktool::WantsHelp(args)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (args.size() != 2 || args[0] != "dump") {
    std::fputs(kHelp, stderr);
    return 2;
  }
  return Dump(args[1]);
}

}  // namespace

VOSKTOOL_COMMAND("bank", "show what a sound bank holds and check it", Run);
