// The world map's pictures as the US edition's package twin on the menu's
// test disc: flat grey pictures, the map and its overlay map x map pixels,
// the seven place markers pointW x pointH, the two cursors 16 x 16.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/menu/MenuWorld.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/LzsWriter.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/PictureWriter.h"

namespace menutest {

inline bool WriteWorldMapPackage(uint16_t map, uint16_t pointW, uint16_t pointH, std::string* err) {
  const auto gim = [](uint16_t w, uint16_t h) { return writers::WriteFlatGim(w, h, 0x80808080u); };
  std::vector<writers::PackageEntry> entries = {{4, "wmap.gim", gim(map, map), {}},
                                                {4, "wmap01.gim", gim(map, map), {}}};
  for (int k = 1; k <= 7; ++k)
    entries.push_back({4, "wmap_point" + std::to_string(k) + ".gim", gim(pointW, pointH), {}});
  entries.push_back({4, "wmap_cursor1.gim", gim(16, 16), {}});
  entries.push_back({4, "wmap_cursor2.gim", gim(16, 16), {}});
  const auto pack = writers::WritePackage(entries);
  const std::string to = TheWorld().usrdir + "/battle/worldmap_usa_tex.lzs";
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  return writers::WriteWholeFile(to, writers::LzsEncode(pack.data(), static_cast<uint32_t>(pack.size())), err);
}

}  // namespace menutest
