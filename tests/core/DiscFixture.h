// A small game disc for the file tests: an archive with mapdata/,
// mapdata/char/ and a few files, a 3 MB loose file, laid out as a disc folder
// and built into an ISO image with the disc builder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/Files.h"
#include "platform/Time.h"
#include "tests/common/ArchiveDisc.h"
#include "tools/writers/ArchiveWriter.h"

namespace discfixture {

inline std::vector<uint8_t> Bytes(uint32_t size, uint32_t seed) {
  std::vector<uint8_t> v(size);
  std::mt19937 rng(seed);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

struct Disc {
  std::string root;    // the temporary folder
  std::string folder;  // the disc folder (holds PSP_GAME/)
  std::string iso;
  std::vector<writers::ArchiveFile> files;
  std::vector<uint8_t> loose;  // PSP_GAME/USRDIR/loose.bin

  const std::vector<uint8_t>& Data(const std::string& path) const {
    for (const auto& f : files) {
      if (f.path == path) return f.data;
    }
    static const std::vector<uint8_t> none;
    return none;
  }
};

// Built once per test program.
inline const Disc& TheDisc() {
  static Disc d = [] {
    Disc d;
    d.root = (std::filesystem::temp_directory_path() / ("vosk-disc-" + std::to_string(::getpid()))).string();
    d.folder = d.root + "/disc";
    d.iso = d.root + "/game.iso";
    d.files = {{"mapdata/joutyu01.lzs", Bytes(100000, 1)},
               {"mapdata/char/c001.bin", Bytes(5000, 2)},
               {"dvdtest/event.sc1", Bytes(70000, 3)},
               {"empty.bin", {}}};
    testutil::WriteArchiveDisc(d.folder, d.files);
    std::string err;
    d.loose = Bytes(3 * 1048576, 4);
    EXPECT_TRUE(writers::WriteWholeFile(d.folder + "/PSP_GAME/USRDIR/loose.bin", d.loose, &err)) << err;
    EXPECT_TRUE(writers::BuildDiscImage(d.folder, d.iso, &err)) << err;
    return d;
  }();
  return d;
}

// Cleans up the temporary disc when the program ends.
class Environment : public ::testing::Environment {
 public:
  void TearDown() override {
    hostfs::ClearDisc();
    std::error_code ec;
    std::filesystem::remove_all(TheDisc().root, ec);
  }
};

inline void UseFreeClock() {
  hosttime::SetClockMode(hosttime::ClockMode::kFree);
  hosttime::SetClockDriver();
}

}  // namespace discfixture
