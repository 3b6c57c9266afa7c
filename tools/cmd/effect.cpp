// vosktool effect: an emitter record decoded as the emitter builds it, the
// effect script database's build from text and its listing, and a run of
// one effect kind over a small field of the tool's own.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "effects/CMEffectScriptImp.h"
#include "particles/CTEffectEmitter.h"
#include "particles/EmitterRecord.h"
#include "particles/ParticleLog.h"
#include "platform/AtomicFile.h"
#include "tools/Command.h"
#include "tools/cmd/EffectRun.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/EffectScriptWriter.h"

namespace {

// Reads and writes effect data in three ways and starts a fourth job elsewhere. Run picks the job
// from the first words and the argument count. DecodeEmitter parses one emitter record, builds a
// real CTEffectEmitter from it and prints what the emitter made of its keys. Build turns text into
// a script database image and List walks such a database through CMEffectScriptImp, both under the
// same size cap. The "run" form is passed on to RunEffect. Listings go to stdout, while most
// complaints go to stderr with a result of 1.
const char kHelp[] =
    "usage: vosktool effect emitter FILE\n"
    "       vosktool effect script build SRC OUT.dat\n"
    "       vosktool effect script list FILE\n"
    "       vosktool effect run DB KIND [--frames N] [--seed S] [--at X,Y,Z]\n"
    "                               [--png-at F1,F2,... DIR]\n"
    "       vosktool effect run DB map N AREA [--frames N] [--seed S]\n"
    "emitter: decodes the emitter record at the start of FILE (the 96-byte\n"
    "  header, a u16 key count and the keys) and prints:\n"
    "  header NAME VALUE...            each header field as stored (lifetimes in\n"
    "                                  half frames, as in the file)\n"
    "  set NAME VALUE...               each key that sets an emitter field\n"
    "  cmd TRACK INDEX NAME DURATION ARG...\n"
    "                                  each recorded command after the key's\n"
    "                                  conversions (frames, doubled rates,\n"
    "                                  radians); instant commands show 0\n"
    "  log TEXT                        each limit the record breaks (the excess\n"
    "                                  is dropped)\n"
    "A record that runs past the end of the file prints 'error OFFSET ...' with\n"
    "the offset of the field that does not fit, and exits 1.\n"
    "script build: writes the effect script database from a text file, one\n"
    "  'record KIND' line per record, then its header fields by name (flags,\n"
    "  rate, interval, scale, rise, velocity_factor, radius, spread, extent X Y Z,\n"
    "  emitter_lifetime, particle_lifetime, texture_set, position X Y Z W,\n"
    "  direction X Y Z W) and its keys ('key TAG [up to 8 data words]');\n"
    "  '#' starts a comment. OUT is replaced whole or not at all.\n"
    "script list: one line per index entry:\n"
    "  kind K offset O keys N\n"
    "  error K                (the entry's record does not fit the file)\n"
    "  exits 0 for a readable index, 1 when the file cannot be read.\n"
    "run: creates effect KIND through the effect manager over the database DB\n"
    "  at the origin (or --at) and runs one logic step per frame (60 frames by\n"
    "  default); the kinds the manager makes elsewhere (0 among them) run as\n"
    "  the plain script effect of their record. Output lines:\n"
    "  frame F effects N particles M\n"
    "  ret F KIND R           each Update result of the effect\n"
    "  end F KIND             the effect ended\n"
    "  create F KIND | notify F X Y Z R P | pause F | filter F MODE T R\n"
    "  tint F R G B A | filterlevel F L | shake F AMPLITUDE PHASE SPEED\n"
    "  (kinds 34 to 48, the spells, are cast from a matrix at the point)\n"
    "  sound F ID ...         what the effects asked of the rest of the game\n"
    "  log F TEXT\n"
    "  --png-at draws those frames (as vosktool particle run does) into\n"
    "  DIR/frame-F.png.\n"
    "run map: sets up map N's standing environment for area id AREA as the\n"
    "  field does on entering it, and prints its create and sound lines (no\n"
    "  frames unless --frames is given).\n";

// Handed to SetParticleLogSink while the emitter is built, so its lines come out between the
// header lines and the set and cmd lines.
void Log(const char* text) { std::printf("log %s\n", text); }

// Values are printed as stored, with no conversion, so they can differ in unit from the cmd lines.
// keys comes in separately because it is the size of the decoded key vector, not a header field.
void PrintHeader(const CTEmitterHeader& h, size_t keys) {
  auto v4 = [](const char* name, const VtgVector& v) {
    std::printf("header %s %g %g %g %g\n", name, double(v.x), double(v.y), double(v.z), double(v.w));
  };
  std::printf("header flags 0x%08x\n", h.flags);
  std::printf("header rate %g\n", double(h.rate));
  std::printf("header interval %g\n", double(h.interval));
  std::printf("header scale %g\n", double(h.scale));
  std::printf("header rise %g\n", double(h.rise));
  std::printf("header velocityFactor %g\n", double(h.velocityFactor));
  std::printf("header radius %g\n", double(h.radius));
  std::printf("header spread %g\n", double(h.spread));
  std::printf("header extent %g %g %g\n", double(h.extent[0]), double(h.extent[1]), double(h.extent[2]));
  std::printf("header emitterLifetime %u\n", h.emitterLifetime);
  std::printf("header particleLifetime %u\n", h.particleLifetime);
  std::printf("header textureSet %u\n", unsigned(h.textureSet));
  v4("position", h.position);
  v4("direction", h.direction);
  std::printf("header keys %zu\n", keys);
}

// Prints in a fixed order: header lines, log lines, set lines, then cmd lines. The record is read
// from offset 0, and a record that does not fit gives one error line and a result of 1 before
// anything else is printed.
int DecodeEmitter(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string err;
  if (!writers::ReadRegularFile(path, writers::kMaxEffectScriptBytes, &bytes, &err))
    return vosktool::Fail("effect", err);
  CTEmitterRecord record;
  size_t error = 0;
  if (!ReadEmitterRecord(bytes.data(), bytes.size(), 0, &record, &error)) {
    // error holds the offset filled in by ReadEmitterRecord. The line goes to stdout as part of
    // the listing, unlike the file errors above, which go through Fail.
    std::printf("error %zu the record runs past the end of the file\n", error);
    return 1;
  }
  PrintHeader(record.header, record.keys.size());
  // The sink is in place only around the constructor, which is where the record's keys are taken
  // in. Clearing it straight after keeps the one-key emitters below from logging a second time for
  // the same keys.
  SetParticleLogSink(Log);
  const CTEffectEmitter emitter(record.header, record.keys);
  SetParticleLogSink(nullptr);
  for (const CTEmitterKey& key : record.keys) {
    // Tags 27 and 28 are reported as field settings. Keys with other tags are passed over here and
    // show up, if at all, through the sequencer's tracks below.
    if (key.tag != 27 && key.tag != 28) continue;
    // A fresh emitter decodes each such key alone. The full emitter has a single offset and a
    // single tilt, so with two tag 27 keys it could not show both values; this way each key gets
    // its own set line.
    CTEffectEmitter one;
    one.DecodeCommand(key.tag, key.data);
    const VtgVector& o = one.m_vParticleOffset;
    std::printf("set particleOffset %g %g %g\n", double(o.x), double(o.y), double(o.z));
    // The leading | marks a bit that is OR-ed into the flags. The constant itself is printed, not
    // the flags word of the emitter.
    std::printf("set flags |0x%06x\n", unsigned(EMF_FACETARGET));
    if (key.tag == 28) {
      const VtgVector& t = one.m_vParticleTilt;
      std::printf("set particleTilt %g %g %g\n", double(t.x), double(t.y), double(t.z));
    }
  }
  // Commands come out grouped by track and then by position in the track, which need not be the
  // order of the keys in the file.
  for (int32_t t = 0; t < CTEmitterSequencer::kTracks; ++t)
    for (int32_t i = 0; i < emitter.m_cSequencer.TrackLength(t); ++i)
      std::printf("cmd %d %d %s\n", t, i, emitter.m_cSequencer.Describe(t, i).c_str());
  return 0;
}

// Parses, serialises and checks the size in memory first. The output path is touched only by the
// last step, so a bad source or an oversized database leaves an existing OUT as it was.
int Build(const std::string& src, const std::string& outPath) {
  std::string text, err;
  if (!writers::ReadRegularFile(src, writers::kMaxEffectScriptTextBytes, &text, &err))
    return vosktool::Fail("effect", err);
  std::vector<writers::EffectScriptEntry> entries;
  // The parser is given only the text and not its path, so the file name is put in front of its
  // message here.
  if (!writers::ParseEffectScriptText(text, &entries, &err)) return vosktool::Fail("effect", src + ": " + err);
  const std::vector<uint8_t> image = writers::WriteEffectScript(entries);
  // This is the same constant that List passes as its read limit. An image of exactly that size is
  // still accepted.
  if (image.size() > writers::kMaxEffectScriptBytes) {
    std::fprintf(stderr, "vosktool effect: %s: the database would take %zu bytes, more than the %llu the game loads\n",
                 src.c_str(), image.size(), static_cast<unsigned long long>(writers::kMaxEffectScriptBytes));
    return 1;
  }
  if (!hostfs::WriteFileAtomic(outPath, image, &err)) return vosktool::Fail("effect", outPath + ": " + err);
  return 0;
}

// Lists what can be read even when something is wrong: a short index or a misfit record sets rc to
// 1, but the loop still goes through every entry that GetCount reports.
int List(const std::string& path) {
  std::string bytes, err;
  if (!writers::ReadRegularFile(path, writers::kMaxEffectScriptBytes, &bytes, &err))
    return vosktool::Fail("effect", err);
  // A file of zero or one byte is turned away before a database object is built over it.
  if (bytes.size() < 2) {
    std::fprintf(stderr, "vosktool effect: %s: no index\n", path.c_str());
    return 1;
  }
  // bytes is declared before db and left unchanged afterwards, so the pointer stays valid for as
  // long as db lives.
  CMEffectScriptImp db(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  int rc = 0;
  // The declared count is what the file claims, the other what can be used. If 10 are declared and
  // 7 usable, the message names both, the 7 are listed and the result is 1.
  if (db.GetCount() != db.GetDeclaredCount()) {
    std::fprintf(stderr, "vosktool effect: %s: the index of %u entries passes the end; %u listed\n", path.c_str(),
                 db.GetDeclaredCount(), db.GetCount());
    rc = 1;
  }
  uint32_t broken = 0;
  for (uint32_t i = 0; i < db.GetCount(); ++i) {
    EffectScriptRecord r;
    bool fits = false;
    // kind is printed whether or not the record fits, so it must be filled in either way; offset
    // and keyCount are used only when fits is true.
    db.ReadEntry(i, &r, &fits);
    if (fits) {
      std::printf("kind %d offset %u keys %u\n", r.kind, r.offset, r.keyCount);
    } else {
      std::printf("error %d\n", r.kind);
      ++broken;
    }
  }
  if (broken) {
    std::fprintf(stderr, "vosktool effect: %s: %u record(s) do not fit the file\n", path.c_str(), broken);
    rc = 1;
  }
  return rc;
}

// The emitter and script forms need an exact word count, so "emitter" without a file falls through
// to the usage error. "run" takes any number of words and leaves their checking to RunEffect.
int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  if (args.size() == 2 && args[0] == "emitter") return DecodeEmitter(args[1]);
  if (args.size() == 4 && args[0] == "script" && args[1] == "build") return Build(args[2], args[3]);
  if (args.size() == 3 && args[0] == "script" && args[1] == "list") return List(args[2]);
  if (!args.empty() && args[0] == "run") {
    // The word "run" is dropped, so RunEffect sees the database path as its first argument.
    int rc = RunEffect(std::vector<std::string>(args.begin() + 1, args.end()));
    // A result of 2 is taken as a usage mistake: the help is added on stderr and the 2 is still
    // returned.
    if (rc == 2) std::fputs(kHelp, stderr);
    return rc;
  }
  return vosktool::UsageError(kHelp);
}

}  // namespace

VOSKTOOL_COMMAND("effect", "decode an emitter record, build or list the effect script database, or run one kind", Run);
