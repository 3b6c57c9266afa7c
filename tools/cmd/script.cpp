// vosktool script check: reports what the script interpreter would trip on.
#include <cstdio>

#include "flow/CMScriptCheck.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"

namespace {

const char kHelp[] =
    "usage: vosktool script check FILE\n"
    "Parses an .sc1 script as the game does and lists, line by line, what would\n"
    "misbehave: the header, labels past LabelNum or away from a line start, braces\n"
    "not alone on their line, ignored words, expressions the evaluator reads as 0,\n"
    "and paths that reach the end without a blocking command.\n"
    "Exit status: 0 clean, 1 findings or an unreadable file, 2 usage.\n";

int Run(const std::vector<std::string>& args) {
  // A help request is answered before the argument count is checked, so it ends with status 0
  // instead of a usage error.
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  // args[0] is the subcommand and args[1] the script, so exactly two are accepted; a second FILE
  // is a usage error.
  if (args.size() != 2 || args[0] != "check") return vosktool::UsageError(kHelp);
  std::vector<uint8_t> data;
  std::string err;
  if (!writers::ReadWholeFile(args[1], &data, &err)) return vosktool::Fail("script", err);
  // CheckScript takes a 32-bit length. Without this test the cast below would drop the high bits,
  // and a file of 4 GiB plus 10 bytes would be checked as 10 bytes.
  if (data.size() > UINT32_MAX) {
    std::fprintf(stderr, "vosktool script: '%s' is too large\n", args[1].c_str());
    return 1;
  }
  auto findings = CheckScript(reinterpret_cast<const char*>(data.data()), static_cast<uint32_t>(data.size()));
  for (const auto& f : findings) std::printf("%s:%d: %s\n", args[1].c_str(), f.line, f.message.c_str());
  if (findings.empty()) std::printf("%s: no problems found\n", args[1].c_str());
  // Findings make the command fail, so a build step can stop on the status alone.
  return findings.empty() ? 0 : 1;
}

}  // namespace

VOSKTOOL_COMMAND("script", "check .sc1 scripts for what the interpreter trips on", Run);
