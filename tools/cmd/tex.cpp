// vosktool tex: packs GIM and TIM2 pictures into a ".tex" texture pack, the
// picture file of the title, menu and notice screens.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "core/CMHeapMng.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/PictureWriter.h"
#include "vtg/VtgPicture.h"

namespace {

// Whether the game's picture library reads `data` as a GIM or TIM2 picture.
bool IsPicture(const std::vector<uint8_t>& data) {
  if (data.size() < 4 || data.size() > UINT32_MAX ||
      (std::memcmp(data.data(), "MIG.", 4) != 0 && std::memcmp(data.data(), "TIM2", 4) != 0))
    return false;
  // The library reads guest memory: a copy of the file from the game heap.
  GuestNewScope guest;
  auto* copy = new (std::nothrow) uint8_t[data.size()];
  if (!copy) return false;
  std::memcpy(copy, data.data(), data.size());
  Pict* pict = Pict__Create(nullptr);
  const bool ok = pict && Pict__Load(pict, copy, static_cast<uint32_t>(data.size()), 0);
  Pict__Release(pict);
  delete[] copy;
  return ok;
}

const char kHelp[] =
    "usage: vosktool tex build OUT.tex PICTURE...\n"
    "Each PICTURE (.gim or .tm2) becomes one picture of the pack, in the order\n"
    "given, named by its file name without the extension.\n";

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  if (args.size() < 3 || args[0] != "build") return vosktool::UsageError(kHelp);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures;
  std::string err;
  for (size_t i = 2; i < args.size(); ++i) {
    std::vector<uint8_t> data;
    if (!writers::ReadWholeFile(args[i], &data, &err) || data.empty()) {
      std::fprintf(stderr, "vosktool tex: %s\n", err.empty() ? (args[i] + " is empty").c_str() : err.c_str());
      return 1;
    }
    if (!IsPicture(data)) {
      std::fprintf(stderr, "vosktool tex: %s is not a GIM or TIM2 picture the game reads\n", args[i].c_str());
      return 1;
    }
    pictures.emplace_back(std::filesystem::path(args[i]).stem().string(), std::move(data));
  }
  if (!writers::WriteWholeFile(args[1], writers::WriteTexturePack(pictures), &err)) return vosktool::Fail("tex", err);
  return 0;
}

}  // namespace

VOSKTOOL_COMMAND("tex", "pack pictures into a .tex texture pack", Run);
