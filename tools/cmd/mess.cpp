// vosktool mess: message files from UTF-8 text with group and entry markers,
// and back.
#include <cstdio>

#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/MessageWriter.h"

namespace {

// Converts message files to marked-up text and back. Either way the input is first parsed into
// writers::MessageGroups and then formatted from it, so both directions share one form of the
// data. The result collects in one byte buffer with a single write at the end, except when a dump
// has no output path and goes to the console.
const char kHelp[] =
    "usage: vosktool mess build TEXT.txt OUT.dat\n"
    "       vosktool mess dump FILE [OUT.txt]\n"
    "Text form: \"@group N\" starts group N, \"@entry\" the next text of the group;\n"
    "the lines up to the next marker are the text. \"\\{N}\" writes unit N (control\n"
    "codes such as 4 name break, 11 page break, 16-23 colours), \"\\\\\" a backslash,\n"
    "\"\\@\" an @ at the start of a line.\n";

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  const bool build = args.size() == 3 && args[0] == "build";
  // Only dump may leave out the output path; build makes a binary file and insists on one.
  const bool dump = (args.size() == 2 || args.size() == 3) && args[0] == "dump";
  if (!build && !dump) return vosktool::UsageError(kHelp);
  std::vector<uint8_t> in;
  std::string err;
  if (!writers::ReadWholeFile(args[1], &in, &err)) return vosktool::Fail("mess", err);
  writers::MessageGroups groups;
  std::vector<uint8_t> out;
  if (build) {
    // The input is parsed in full before anything is written, so a mistake in the text leaves the
    // old output file alone.
    if (!writers::ParseMessageText(std::string(in.begin(), in.end()), &groups, &err))
      return vosktool::Fail("mess", args[1] + ": " + err);
    out = writers::BuildMessageFile(groups);
  } else {
    if (!writers::ReadMessageFile(in.data(), in.size(), &groups, &err)) {
      std::fprintf(stderr, "vosktool mess: %s is not a message file: %s\n", args[1].c_str(), err.c_str());
      return 1;
    }
    const std::string text = writers::FormatMessageText(groups);
    if (args.size() == 2) {
      // Written by length, so a zero byte in the text would not cut it short. Returning here
      // matters: args[2] does not exist in this case.
      std::fwrite(text.data(), 1, text.size(), stdout);
      return 0;
    }
    out.assign(text.begin(), text.end());
  }
  if (!writers::WriteWholeFile(args[2], out, &err)) return vosktool::Fail("mess", err);
  return 0;
}

}  // namespace

VOSKTOOL_COMMAND("mess", "build or dump message files", Run);
