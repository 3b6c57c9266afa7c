// vosktool disc: builds an ISO 9660 disc image from a disc folder.
#include <cstdio>

#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"

namespace {

// Checks the command line for a disc build and hands the folder and output path to
// writers::BuildDiscImage, which does the work.
const char kHelp[] =
    "usage: vosktool disc build DIR OUT.iso\n"
    "DIR is the disc folder that holds PSP_GAME/ (needs xorriso).\n";

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  // args[0] is the subcommand itself, so a valid call has exactly three words.
  if (args.size() != 3 || args[0] != "build") return vosktool::UsageError(kHelp);
  std::string err;
  if (!writers::BuildDiscImage(args[1], args[2], &err)) return vosktool::Fail("disc", err);
  return 0;
}

}  // namespace

VOSKTOOL_COMMAND("disc", "build a disc image from a disc folder", Run);
