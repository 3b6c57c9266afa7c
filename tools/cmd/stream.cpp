// vosktool stream: stream headers (".wfh") and bodies (".wfb") from ATRAC3 or
// ATRAC3plus RIFF WAVE files, one format-4 wave per line, and their listing.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/atrac/Atrac.h"
#include "sound/wfz/WfzResFormat.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/WfzBankWriter.h"

namespace {

const char kHelp[] =
    "usage: vosktool stream build OUTDIR BASE LINE0.wav [LINE1.wav ...]\n"
    "       vosktool stream dump BASE.wfh\n"
    "build: writes OUTDIR/BASE.wfh, a header with one ATRAC3 wave per line\n"
    "  (named BASE_000, BASE_001, ...; wave n is line n), and OUTDIR/BASE.wfb,\n"
    "  the RIFF files back to back. Inputs must be RIFF WAVE files holding\n"
    "  ATRAC3 (66, 105, 132 kbit/s) or ATRAC3plus (32, 48, 64, 96, 128, 192,\n"
    "  256 kbit/s) data; the loop start comes from their \"smpl\" chunk. A header\n"
    "  over 10240 bytes is refused.\n"
    "dump: one line per wave: \"N NAME CHANNELS RATE KBPS OFFSET SIZE LOOP\"\n"
    "  (OFFSET and SIZE in the body, LOOP the loop start sample or -1).\n";

// Build compares the finished header with this, so exactly 10240 bytes still pass.
constexpr size_t kMaxHeader = 10240;

int Fail(const std::string& msg) { return vosktool::Fail("stream", msg); }

// Works in memory first: every input is parsed and the header is built, measured and patched
// before either output file is written, so a bad input leaves no files behind.
int Build(const std::vector<std::string>& args) {
  if (args.size() < 4) return vosktool::UsageError(kHelp);
  const std::filesystem::path dir = args[1];
  const std::string& base = args[2];
  // BASE names both output files and prefixes every wave name; a slash would let the path leave
  // OUTDIR.
  if (base.empty() || base.find('/') != std::string::npos) return Fail("BASE must be a plain file name");
  writers::WfzBank bank;
  // An alignment of 1 leaves no gaps, so each RIFF file starts where the one before it ends.
  bank.bodyAlign = 1;
  for (size_t i = 3; i < args.size(); ++i) {
    std::vector<uint8_t> file;
    std::string err;
    if (!writers::ReadWholeFile(args[i], &file, &err)) return Fail(err);
    // Keeps the size within what the 32-bit cast for ParseRiff can hold.
    if (file.size() > 0x7FFFFFFF) return Fail("'" + args[i] + "' is larger than 2 GB");
    atrac::RiffInfo info;
    const char* why = nullptr;
    if (atrac::ParseRiff(file.data(), static_cast<uint32_t>(file.size()), &info, &why) < 0) {
      if (why == std::string(atrac::kNotAtrac))
        return Fail("'" + args[i] +
                    "' needs ATRAC3 or ATRAC3plus data (no encoder exists here; for PCM use `vosktool bank build`)");
      return Fail("'" + args[i] + "': " + (why ? why : "not a usable RIFF WAVE file"));
    }
    // The sum is taken in 64 bits because both fields come from the file: 0xFFFFFFF0 + 0x20 would
    // wrap to 0x10 in 32 bits and pass.
    if (uint64_t{info.dataOffset} + info.dataSize > file.size())
      return Fail("'" + args[i] + "': data chunk past the end of the file");
    writers::WfzBankWave w;
    char name[32];
    std::snprintf(name, sizeof name, "_%03zu", i - 3);
    w.name = base + name;
    w.format = 4;
    w.rate = info.rate;
    // For format 4 the parameter carries the bit rate, which Dump prints as KBPS.
    w.param = info.kbps;
    // Moves the bytes out, so `file` must not be read past this point; the channel count loop
    // below parses them again from the bank.
    w.channels.push_back(std::move(file));
    // -1 stands for no loop, because 0 is a valid loop start at the first sample.
    w.loopStartSample = info.hasLoop ? int64_t{info.loopStart} : -1;
    bank.waves.push_back(std::move(w));
  }
  std::vector<uint8_t> header, body;
  std::string err;
  if (!writers::BuildWfzBank(bank, false, &header, &body, &err)) return Fail(err);
  if (header.size() > kMaxHeader)
    return Fail("header of " + std::to_string(header.size()) + " bytes is over the sound core's 10240");
  // The whole RIFF file is the one channel a voice plays; the record's
  // channel count is the stream's own.
  for (size_t i = 0; i < bank.waves.size(); ++i) {
    atrac::RiffInfo info;
    const auto& f = bank.waves[i].channels[0];
    // The result needs no check: the same bytes already parsed in the first loop.
    atrac::ParseRiff(f.data(), static_cast<uint32_t>(f.size()), &info);
    // Records start after 16 + 8 + 8 bytes and the channel count is byte 9 of each, so wave 0 is
    // patched at offset 41 and each later wave one record size further. The header keeps its
    // length, so the size check above still holds.
    header[16 + 8 + 8 + kWfzWaveRecordSize * i + 9] = static_cast<uint8_t>(info.channels);
  }
  if (!writers::WriteWholeFile((dir / (base + ".wfh")).string(), header, &err)) return Fail(err);
  if (!writers::WriteWholeFile((dir / (base + ".wfb")).string(), body, &err)) return Fail(err);
  return 0;
}

int Dump(const std::vector<std::string>& args) {
  if (args.size() != 2) return vosktool::UsageError(kHelp);
  std::vector<uint8_t> img;
  std::string err;
  if (!writers::ReadWholeFile(args[1], &img, &err)) return Fail(err);
  if (img.size() > 0x7FFFFFFF) return Fail("'" + args[1] + "' is too large");
  const uint32_t size = static_cast<uint32_t>(img.size());
  WfzResProblem problem{};
  // Must come before the chunk lookup and record reads, which take their offsets from the image
  // itself.
  if (!wfzResCheckImage(img.data(), size, &problem)) return Fail("'" + args[1] + "' is not a sound header");
  // The chunk opens with 8 bytes before its records, the wave count in the last four of them; a
  // shorter one has no count to read.
  uint32_t at = 0, len = 0;
  if (!wfzResFindChunk(img.data(), size, "WAVE", &at, &len) || len < 8)
    return Fail("'" + args[1] + "' has no wave chunk");
  const uint32_t count = wfzLe32(img.data() + at + 4);
  // Dividing the space avoids the overflow that count * record size could hit with a huge count,
  // and len >= 8 keeps the subtraction from wrapping.
  if (count > (len - 8) / kWfzWaveRecordSize) return Fail("wave count past its chunk");
  for (uint32_t i = 0; i < count; ++i) {
    const WfzWave w = wfzReadWave(img.data() + at + 8 + kWfzWaveRecordSize * i);
    std::string name = "-";
    // Name offsets count from the start of the image. A zero or out-of-range one prints "-", which
    // keeps the number of columns fixed.
    if (w.nameOfs && w.nameOfs < size) {
      name.clear();
      // Stops at the terminator, the image end or 256 characters, so an unterminated name cannot
      // run past the buffer.
      for (uint32_t k = w.nameOfs; k < size && img[k] && name.size() < 256; ++k) name += static_cast<char>(img[k]);
    }
    std::printf("%u %s %u %u %u %u %u %d\n", i, name.c_str(), w.channels, w.rate, w.param, w.dataStart, w.dataSize,
                w.format == 4 ? w.loopStart : -1);
  }
  return 0;
}

int Run(const std::vector<std::string>& args) {
  // The handlers get the list with the subcommand still at args[0], which is why their own
  // arguments start at args[1].
  return vosktool::RunSubcommand(args, kHelp, {{"build", Build}, {"dump", Dump}});
}

}  // namespace

VOSKTOOL_COMMAND("stream", "build or list ATRAC3 stream headers and bodies", Run);
