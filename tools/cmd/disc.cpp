// vosktool disc: builds an ISO 9660 disc image from a disc folder.
#include <cstdio>

#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"

namespace {

const char kHelp[] =
    "usage: vosktool disc build DIR OUT.iso\n"
    "DIR is the disc folder that holds PSP_GAME/ (needs xorriso).\n";

int Run(const std::vector<std::string>& args) {
  if (vosktool::WantsHelp(args)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (args.size() != 3 || args[0] != "build") {
    std::fputs(kHelp, stderr);
    return 2;
  }
  std::string err;
  if (!writers::BuildDiscImage(args[1], args[2], &err)) {
    std::fprintf(stderr, "vosktool disc: %s\n", err.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

VOSKTOOL_COMMAND("disc", "build a disc image from a disc folder", Run);
