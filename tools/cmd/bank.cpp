// vosktool bank: what a sound bank (".wfd", ".wfh") holds, then the first
// problem the bound checks find (every read is bounded here as well, so a
// damaged bank shows as far as it can be read); banks built from a manifest;
// and what the library sends the back end when a bank's sound plays.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sound/wfz/WfzRecorder.h"
#include "sound/wfz/WfzRes.h"
#include "sound/wfz/WfzResFormat.h"
#include "sound/wfz/WfzSnd.h"
#include "sound/wfz/WfzSys.h"
#include "tools/Command.h"
#include "tools/cmd/BankPlay.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/WfzManifest.h"

namespace {

const char kHelp[] =
    "usage: vosktool bank dump FILE\n"
    "       vosktool bank build MANIFEST OUT.wfd [--body OUT.wfb]\n"
    "       vosktool bank trace BANK.wfd SOUND [--key K] [--updates N] [--voices V]\n"
    "       vosktool bank play BANK.wfd NAME --wav OUT.wav [--seconds S] [--key K]\n"
    "dump: prints a sound bank's header, chunks, waves, region sets, sequence\n"
    "  groups and names, then \"check: ok\" or the first problem with its offset.\n"
    "  Exits 1 for a bank the library refuses.\n"
    "build: a bank from a manifest (docs/sound-banks.md); paths in it are\n"
    "  relative to it. A problem names its line and nothing is written. Lines:\n"
    "  wave, noise, region, and \"seq GROUP NUMBER NAME play WAVE [level L]\",\n"
    "  \"seq ... midi FILE.mid\", \"seq ... raw FILE [timebase T]\".\n"
    "  --body OUT.wfb  write the sample data apart (else it follows the header)\n"
    "trace: plays SOUND (a wave name, a region name for its whole set, or a\n"
    "  sequence name) on a recording back end and prints each call the library\n"
    "  makes, one a line:\n"
    "  \"U VOICE alloc\", free, key-on, key-off, stop, pause, resume,\n"
    "  \"level L R\", \"effect L R\", \"pitch P\", \"envelope W1 W2\" (U the update).\n"
    "  --key K      the key a region set plays at (default 60)\n"
    "  --updates N  updates of 1/30 s to run (default 60)\n"
    "  --voices V   voices of the back end (default 32)\n"
    "  A bank whose body lies apart plays without it (nothing is read from it).\n"
    "play: renders NAME (a wave, a region set at key K, default 60, or a sequence)\n"
    "  through the sound library into a 44.1 kHz 16-bit stereo WAV of S seconds\n"
    "  (default 1), offline. The body must be inline.\n";

// Four bytes of a tag or magic, with anything unprintable shown as '.'.
std::string Tag(const uint8_t* p) {
  std::string s;
  // p must have four readable bytes; no terminator is expected or looked for.
  for (int i = 0; i < 4; ++i) s += (p[i] >= 0x20 && p[i] < 0x7F) ? static_cast<char>(p[i]) : '.';
  return s;
}

// A bounded look at the bank's bytes. It borrows p and must not outlive the buffer behind it.
// Offsets passed to it count from the start of the file, not from a chunk.
struct View {
  const uint8_t* p;
  uint32_t size;
  // Written with a subtraction so that at + n cannot wrap. With size 100, at 98 and n 4, the first
  // test passes, but only 2 bytes remain and the answer is false.
  bool Has(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
  // Does no bounds check of its own: the caller must already know that the four bytes at this
  // offset lie inside the file.
  uint32_t U32(uint32_t at) const { return wfzLe32(p + at); }
  // A name as text, or a note why it cannot be read.
  std::string Name(uint32_t ofs) const {
    if (ofs == 0) return "(no name)";
    if (ofs >= size) return "(name outside the file)";
    std::string s = "\"";
    // Ends at the zero byte, at the end of the file or at the length limit; the last two both give
    // the "not terminated" note. The limit counts the opening quote, so the longest name shown has
    // 199 characters.
    for (uint32_t i = ofs; i < size; ++i) {
      if (!p[i]) return s + "\"";
      // Bytes from 0x80 up are kept here, unlike in Tag, so names in a multi-byte encoding come
      // through as they are.
      s += (p[i] >= 0x20 && p[i] != 0x7F) ? static_cast<char>(p[i]) : '.';
      if (s.size() > 200) break;
    }
    return "(name not terminated)";
  }
};

// A chunk's table: its count at +4 and the entries, size bytes each, from +8.
// The walk stops at the first entry that does not fit in the chunk.
template <class Each>
void ForEachEntry(const View& v, uint32_t c, uint32_t len, uint32_t size, const char* title, const char* entry,
                  Each each) {
  // The count takes bytes 4 to 7, so a shorter chunk has no table and prints nothing.
  if (len < 8) return;
  const uint32_t n = v.U32(c + 4);
  std::printf("%s: %u\n", title, n);
  // n is read from the file and may be far too large; the fit test inside the loop is what ends
  // the walk in that case.
  for (uint32_t i = 0; i < n; ++i) {
    // 64-bit sums keep a huge index from wrapping back into the chunk. With c 100, len 24 and size
    // 8, entries 0 and 1 start at 108 and 116, and entry 2 at 124 is the first that does not fit.
    const uint64_t at = uint64_t{c} + 8 + uint64_t{i} * size;
    if (at + size > uint64_t{c} + len) {
      std::printf("  (%s %u lies outside the chunk)\n", entry, i);
      return;
    }
    each(i, static_cast<uint32_t>(at));
  }
}

void Waves(const View& v, uint32_t c, uint32_t len) {
  ForEachEntry(v, c, len, kWfzWaveRecordSize, "waves", "wave", [&](uint32_t i, uint32_t rec) {
    const WfzWave w = wfzReadWave(v.p + rec);
    std::printf("  wave %u %s: format %u, %u channel(s), %u Hz, flags 0x%X, data %u..%u (%u bytes), ", i,
                v.Name(w.nameOfs).c_str(), w.format, w.channels, w.rate, w.flags, w.dataStart, w.dataEnd, w.dataSize);
    // loopStart is signed and a negative value means no loop, so 0 is a real loop from the first
    // position.
    if (w.loopStart >= 0)
      std::printf("loop %d..%u, ", w.loopStart, w.loopEnd);
    else
      std::printf("no loop, ");
    std::printf("channel %u bytes at %u, %u, param %u, gains %d %d\n", w.channelSize, w.channelOfs[0], w.channelOfs[1],
                w.param, w.leftGain, w.rightGain);
  });
}

// Each 8-byte table entry holds a region count and the file offset of the set's first region. The
// regions lie outside the table and vary in length: each one gives its own size, which leads to
// the next.
void Regions(const View& v, uint32_t c, uint32_t len) {
  uint64_t budget = 1u << 20;
  ForEachEntry(v, c, len, 8, "region sets", "set", [&](uint32_t s, uint32_t e) {
    // Read as signed, so a negative count is printed as such and the loop below then runs zero
    // times.
    const auto count = static_cast<int32_t>(v.U32(e));
    uint32_t rec = v.U32(e + 4);
    std::printf("  set %u: %d region(s) at 0x%X\n", s, count, rec);
    // Offset 0 means the set has no region records, whatever its count says.
    if (rec == 0) return;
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
      // A size below the minimum cannot lead to a next record, and with 0 the same region would be
      // printed again and again. The region itself has been shown by then.
      if (g.size < kWfzRegionMinSize) break;
      rec += g.size;
    }
  });
}

// Two levels of file offsets: each 4-byte entry leads to a group, which has its count at +4 and,
// from +8, one 4-byte offset per sequence header.
void Sequences(const View& v, uint32_t c, uint32_t len) {
  uint64_t budget = 1u << 20;
  ForEachEntry(v, c, len, 4, "sequence groups", "group", [&](uint32_t i, uint32_t at) {
    const uint32_t g = v.U32(at);
    // Eight bytes cover the count at g + 4 that is read next; the offsets after it are checked one
    // by one in the loop.
    if (g == 0 || !v.Has(g, 8)) {
      std::printf("  group %u at 0x%X: %s\n", i, g, g ? "(outside the file)" : "(none)");
      return;
    }
    const uint32_t n = v.U32(g + 4);
    std::printf("  group %u at 0x%X: %u sequence(s)\n", i, g, n);
    for (uint32_t m = 0; m < n; ++m) {
      // Slot 3 of a group at 0x100 lies at 0x100 + 8 + 12 = 0x114. The sum is 64-bit because the
      // count, and so m, comes from the file.
      const uint64_t sat = uint64_t{g} + 8 + uint64_t{m} * 4;
      if (!v.Has(sat, 4) || !budget--) {
        std::printf("    (sequence %u lies outside the file)\n", m);
        break;
      }
      const uint32_t q = v.U32(static_cast<uint32_t>(sat));
      // An empty slot or a bad offset skips just this sequence, as later slots may still be good.
      // A slot that itself lies outside the file ends the group, since those after it lie further
      // out still.
      if (q == 0 || !v.Has(q, kWfzSeqHeaderSize)) {
        std::printf("    sequence %u at 0x%X: %s\n", m, q, q ? "(outside the file)" : "(none)");
        continue;
      }
      const WfzSeq s = wfzReadSeq(v.p + q);
      std::printf("    sequence %u %s: format %d, time base %d, %u bytes\n", m, v.Name(s.nameOfs).c_str(), s.format,
                  s.timeBase, s.dataSize);
    }
  });
}

void Names(const View& v, uint32_t c, uint32_t len) {
  static const char* kinds[] = {"kind 0", "region set", "sequence group", "wave"};
  ForEachEntry(v, c, len, kWfzNameEntrySize, "names", "entry", [&](uint32_t, uint32_t e) {
    const uint32_t key = v.U32(e);
    // The key packs three fields: the kind in the top 4 bits, a 12-bit number below it and a
    // 16-bit value at the bottom. 0x20030005 is kind 2, "sequence group", number 3, low value 5.
    // Four bits can hold up to 15, hence the test against 4 before kinds is indexed.
    const uint32_t kind = key >> 28;
    std::printf("  %s: %s %u", v.Name(v.U32(e + 4)).c_str(),
                kind < 4 ? kinds[kind] : "unknown kind", (key >> 16) & 0xFFF);
    // What the low 16 bits mean depends on the kind: a key for a region, a sequence's place in its
    // group for a sequence. Other kinds leave them unprinted.
    if (kind == kWfzNameRegion) std::printf(" key %u", key & 0xFFFF);
    if (kind == kWfzNameSequence) std::printf(" sequence %u", key & 0xFFFF);
    std::printf("\n");
  });
}

int Dump(const std::string& path) {
  std::vector<uint8_t> data;
  std::string err;
  if (!writers::ReadWholeFile(path, &data, &err)) return vosktool::Fail("bank", err);
  // Offsets and View.size are 32 bits wide, so a larger file would be cut down by the cast below.
  if (data.size() > UINT32_MAX) {
    std::fprintf(stderr, "vosktool bank: '%s' is too large\n", path.c_str());
    return 1;
  }
  const View v{data.data(), static_cast<uint32_t>(data.size())};
  std::printf("bank %s: %u bytes\n", path.c_str(), v.size);
  // A file too short for the header skips the listing and goes straight to the check, which still
  // gives its verdict.
  if (v.size >= kWfzHeaderBytes) {
    // This word holds two things: the body's size and, as a flag, whether the body follows inline.
    // The flag is masked off before the size is printed.
    const uint32_t body = v.U32(12);
    std::printf("header: magic %s, header size %u, body %u bytes %s\n", Tag(v.p).c_str(), v.U32(8),
                body & ~kWfzBodyInline, (body & kWfzBodyInline) ? "inline" : "apart");
    // The header size is the file's own claim; capping it at the real size keeps the chunk walk
    // inside the data.
    const uint32_t h = v.U32(8) < v.size ? v.U32(8) : v.size;
    // ofs < h comes first so that h - ofs cannot wrap. Eight bytes are the least a chunk needs,
    // for its tag and its length.
    for (uint32_t ofs = kWfzHeaderBytes; ofs < h && h - ofs >= 8;) {
      const uint32_t len = v.U32(ofs + 4);
      std::printf("chunk %s at 0x%X: %u bytes\n", Tag(v.p + ofs).c_str(), ofs, len);
      // Compared with what is left, because ofs + 8 + len could wrap. With h 100 and ofs 80, 12
      // bytes remain after the chunk's head, so a length of 20 stops the walk. The chunk was
      // printed first, so the bad length can be seen.
      if (len > h - ofs - 8) break;
      ofs += 8 + len;
    }
    // The sections print in this table's order, whatever order the chunks have in the file, and a
    // tag that is not found is left out. A new section needs a function of the same signature and
    // a row here.
    struct Section {
      const char* tag;
      void (*show)(const View&, uint32_t, uint32_t);
    } sections[] = {{"WAVE", Waves}, {"RGND", Regions}, {"SEQD", Sequences}, {"NAME", Names}};
    for (const Section& s : sections) {
      uint32_t c, len;
      if (wfzResFindChunk(v.p, v.size, s.tag, &c, &len)) s.show(v, c, len);
    }
  }
  // The library's check runs after the listing, so a refused bank has been shown as far as
  // possible before the exit code 1.
  WfzResProblem p{};
  if (!wfzResCheckImage(v.p, v.size, &p)) {
    std::printf("check: %s at offset 0x%X\n", p.what, p.offset);
    return 1;
  }
  std::printf("check: ok\n");
  return 0;
}

int Usage() {
  return vosktool::UsageError(kHelp);
}

// "--body" may stand anywhere among the arguments. The first two other words are the manifest and
// the output, in that order, and a third is a usage error.
int Build(const std::vector<std::string>& args) {
  std::string manifest, out, body;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--body") {
      // The increment steps onto the option's value, so the loop does not take it for a file name,
      // and finds out if it is absent.
      if (++i == args.size()) return Usage();
      body = args[i];
    } else if (manifest.empty()) {
      manifest = args[i];
    } else if (out.empty()) {
      out = args[i];
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();
  std::vector<uint8_t> text;
  std::string err;
  if (!writers::ReadWholeFile(manifest, &text, &err)) return vosktool::Fail("bank", err);
  const std::string dir = std::filesystem::path(manifest).parent_path().string();
  writers::WfzBank bank;
  // A wave or sequence never holds more than a bank's body, so a source past
  // that, or one with no end (a device, a FIFO), is refused unread.
  const auto source = [](const std::string& path, std::vector<uint8_t>* data, std::string* error) {
    return writers::ReadRegularFile(path, writers::kWfzMaxBodyBytes, data, error);
  };
  if (!writers::ReadWfzManifest(std::string(text.begin(), text.end()), dir, source, &bank, &err))
    return vosktool::Fail("bank", manifest + ": " + err);
  std::vector<uint8_t> image, apart;
  // Without --body the flag is true and the sample data goes into image; with it the data goes to
  // apart. Nothing has been written up to here, so a manifest error leaves existing output files
  // as they were.
  if (!writers::BuildWfzBank(bank, body.empty(), &image, &apart, &err))
    return vosktool::Fail("bank", manifest + ": " + err);
  // The bank goes first and the body second. If either write fails, the bank is taken back, so
  // that no header is left without its body.
  if (!writers::WriteWholeFile(out, image, &err) || (!body.empty() && !writers::WriteWholeFile(body, apart, &err))) {
    // Only a regular file half of a pair is taken back; a device or link stays.
    std::error_code ec;
    // symlink_status looks at the link itself, so an output that is a link to a regular file does
    // not count as regular and is kept. The error_code forms report trouble without throwing.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(out, ec))) std::filesystem::remove(out, ec);
    return vosktool::Fail("bank", err);
  }
  size_t sequences = 0;
  // Gaps hold a number in a group but no data, so they are not counted: a sequence, a gap and a
  // sequence add 2.
  for (const auto& g : bank.groups)
    for (const auto& q : g) sequences += !q.gap;
  std::printf("%s: %zu wave(s), %zu region set(s), %zu sequence(s), %zu bytes", out.c_str(), bank.waves.size(),
              bank.regionSets.size(), sequences, image.size());
  if (!body.empty()) std::printf(", body %s: %zu bytes", body.c_str(), apart.size());
  std::printf("\n");
  return 0;
}

// errno is cleared first because strtol sets it on overflow but does not reset it on success. out
// is written even when the number is refused, so callers must not go on with it after false.
bool Number(const std::string& s, long lo, long hi, long* out) {
  char* end = nullptr;
  errno = 0;
  *out = std::strtol(s.c_str(), &end, 10);
  return !s.empty() && *end == '\0' && errno == 0 && *out >= lo && *out <= hi;
}

int Trace(const std::vector<std::string>& args) {
  if (args.size() < 3) return Usage();
  long key = 60, updates = 60, voices = 32;
  for (size_t i = 3; i < args.size(); i += 2) {
    // target points at the variable the option sets and also picks its range below. An unknown
    // option leaves it null, which the usage test catches before the pointer is used.
    long* target = args[i] == "--key" ? &key : args[i] == "--updates" ? &updates : args[i] == "--voices" ? &voices : nullptr;
    // voices must be at least 1; the key and the number of updates may be 0.
    const long lo = target == &key ? 0 : target == &voices ? 1 : 0;
    const long hi = target == &key ? 127 : target == &voices ? 127 : 1000000;
    if (!target || i + 1 == args.size()) return Usage();
    if (!Number(args[i + 1], lo, hi, target)) {
      std::fprintf(stderr, "vosktool bank: %s wants a number in %ld..%ld, not '%s'\n", args[i].c_str(), lo, hi,
                   args[i + 1].c_str());
      // A bad value exits with 2, while a library that does not start or a sound that does not
      // play gives 1.
      return 2;
    }
  }
  std::vector<uint8_t> data;
  std::string err;
  if (!writers::ReadWholeFile(args[1], &data, &err)) return vosktool::Fail("bank", err);
  // Library messages go to standard error; the trace alone to the output.
  vosktool::LibraryMessagesToStderr();
  if (data.size() > UINT32_MAX || !wfzSysInit(nullptr) || !wfzRecOpen(static_cast<int32_t>(voices))) {
    std::fprintf(stderr, "vosktool bank: the sound library did not start\n");
    return 1;
  }
  int status = 0;
  vosktool::NamedPlay play;
  // A failure from here on only sets status, so that the recorder and the library are still shut
  // down below.
  if (!vosktool::OpenNamedPlay(data.data(), static_cast<uint32_t>(data.size()), args[1], args[2], &play)) {
    status = 1;
  } else {
    // A body kept apart is never read by the recording back end.
    if (const void* inline_ = wfzResGetInlineBody(data.data(), static_cast<uint32_t>(data.size())); !inline_)
      wfzResAttachBody(play.res, data.data());
    // The sound starts before the first update, and the log is not cleared in between: calls
    // recorded by the start itself print together with those of update one.
    const int32_t id = vosktool::StartNamedPlay(play, static_cast<int32_t>(key));
    if (id < 0) status = 1;
    // Testing id here skips the loop when the sound did not start. With "--updates 0" the sound
    // starts but nothing is printed.
    for (long u = 0; u < updates && id >= 0; ++u) {
      // Each pass moves the library on by 1/30 s, so the default 60 updates cover two seconds.
      wfzSysUpdate(1.0f / 30.0f);
      for (const WfzRecCall& c : wfzRecCalls()) std::printf("%s\n", wfzRecFormat(c).c_str());
      // Without this the next pass would print the same calls again.
      wfzRecClear();
    }
  }
  // Taken down in the reverse of the order in which they were started.
  wfzRecClose();
  wfzSysTerm();
  return status;
}

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  if (args.empty()) return Usage();
  // Only dump has its argument count checked here; build, trace and play check their own, since
  // they take options. A dump with the wrong count falls through to the usage text.
  if (args[0] == "dump" && args.size() == 2) return Dump(args[1]);
  if (args[0] == "build") return Build(args);
  if (args[0] == "trace") return Trace(args);
  if (args[0] == "play") return vosktool::BankPlay(args);
  return Usage();
}

}  // namespace

VOSKTOOL_COMMAND("bank", "show, check, build, trace and play sound banks", Run);
