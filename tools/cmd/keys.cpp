// vosktool keys: key recordings (the files of --record and --replay) from and
// to their text form.
#include <cstdio>
#include <string>

#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/KeyText.h"

namespace {

// Converts key recordings between their binary file and an editable text. Both directions pass
// through writers::KeyStreams, which holds the buttons and the two stick axes as separate streams:
// Build parses text into it and writes the file image, Dump reads a file into it and prints the
// text. Each step stops at the first error.
const char kHelp[] =
    "usage: vosktool keys build TEXT OUT\n"
    "       vosktool keys dump FILE\n"
    "build turns a walk written as text into the key file that vosk --replay\n"
    "reads; dump prints a key file in that text form. One line per held input:\n"
    "  40 START                 frame 40 (frames count from 1, as --trace does)\n"
    "  60-150 UP                frames 60 to 150\n"
    "  151-200 UP RIGHT         several buttons at once\n"
    "  201-260 stick 255 128    the analog stick, 0..255 each, 128 the centre\n"
    "  300- CONFIRM             from frame 300 on, for good (last line only)\n"
    "Frames no line names hold nothing; lines go forward in time; '#' starts a\n"
    "comment. Buttons: LEFT DOWN RIGHT UP SQUARE CANCEL CONFIRM TRIANGLE L R\n"
    "HOLD SELECT START.\n";

// The output is written only after the whole text has parsed, so a mistake in the text leaves an
// existing output file as it was.
int Build(const std::string& in, const std::string& outPath) {
  std::vector<uint8_t> bytes;
  std::string err;
  if (!writers::ReadWholeFile(in, &bytes, &err)) return vosktool::Fail("keys", err);
  writers::KeyStreams keys;
  // Parse errors get the input's path put in front, as the parser is handed only the text and
  // cannot name the file.
  if (!writers::ParseKeyText(std::string(bytes.begin(), bytes.end()), &keys, &err))
    return vosktool::Fail("keys", in + ": " + err);
  if (!writers::WriteWholeFile(outPath, writers::KeyFileImage(keys), &err)) return vosktool::Fail("keys", err);
  return 0;
}

int Dump(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string err;
  if (!writers::ReadWholeFile(path, &bytes, &err)) return vosktool::Fail("keys", err);
  writers::KeyStreams keys;
  if (!writers::ReadKeyFile(bytes.data(), bytes.size(), &keys, &err)) {
    std::fprintf(stderr, "vosktool keys: '%s' is not a key file: %s\n", path.c_str(), err.c_str());
    return 1;
  }
  // The summary starts with '#', a comment in the text form, so a dump saved to a file can go
  // straight back into build.
  std::printf("# runs: buttons %zu, stick x %zu, stick y %zu\n", keys.streams[writers::kKeyButtons].size(),
              keys.streams[writers::kKeyStickX].size(), keys.streams[writers::kKeyStickY].size());
  // Printed with fputs, so the text is never taken for a format string.
  std::fputs(writers::KeyText(keys).c_str(), stdout);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  // The argument count is part of each match, so a missing or extra path falls through to the
  // usage error.
  if (args.size() == 3 && args[0] == "build") return Build(args[1], args[2]);
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  return vosktool::UsageError(kHelp);
}

}  // namespace

VOSKTOOL_COMMAND("keys", "build key recordings from text, or dump them as text", Run);
