// vosktool tex: packs GIM and TIM2 pictures into a ".tex" texture pack, the
// picture file of the title, menu and notice screens.
#include <cstdio>
#include <filesystem>

#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/PictureWriter.h"

namespace {

const char kHelp[] =
    "usage: vosktool tex build OUT.tex PICTURE...\n"
    "Each PICTURE (.gim or .tm2) becomes one picture of the pack, in the order\n"
    "given, named by its file name without the extension.\n";

int Run(const std::vector<std::string>& args) {
  if (vosktool::WantsHelp(args)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (args.size() < 3 || args[0] != "build") {
    std::fputs(kHelp, stderr);
    return 2;
  }
  std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures;
  std::string err;
  for (size_t i = 2; i < args.size(); ++i) {
    std::vector<uint8_t> data;
    if (!writers::ReadWholeFile(args[i], &data, &err) || data.empty()) {
      std::fprintf(stderr, "vosktool tex: %s\n", err.empty() ? (args[i] + " is empty").c_str() : err.c_str());
      return 1;
    }
    pictures.emplace_back(std::filesystem::path(args[i]).stem().string(), std::move(data));
  }
  if (!writers::WriteWholeFile(args[1], writers::WriteTexturePack(pictures), &err)) {
    std::fprintf(stderr, "vosktool tex: %s\n", err.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

VOSKTOOL_COMMAND("tex", "pack pictures into a .tex texture pack", Run);
