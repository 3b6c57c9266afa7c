// The map view from the outside: --map 0 builds process 16's field over the
// sample disc's packs with a balanced power lock, two runs hash the same, and
// a disc without the map pack stops with the missing-file message, and a
// save made there loads as a game on the same map.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"

namespace fs = std::filesystem;

namespace {

class MapView : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("mapview-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "host");
  }
  void TearDown() override { fs::remove_all(dir_); }
  testutil::CommandResult Run(const std::string& extra, int frames = 90) {
    return testutil::RunCommand(std::string(VOSK_BINARY) + " --headless --frames " + std::to_string(frames) +
                                " --host " + (dir_ / "host").string() + " " + extra);
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::string Hash(const std::string& out) {
    const size_t at = out.find("frame hash: ");
    return at == std::string::npos ? "" : out.substr(at + 12, 16);
  }
  fs::path dir_;
};

TEST_F(MapView, MapZeroRunsItsFieldWithABalancedLockAndTheSameHashTwice) {
  const fs::path trace = dir_ / "trace.txt";
  testutil::CommandResult a = Run("--map 0 --trace process,field " + trace.string());
  ASSERT_EQ(a.status, 0) << a.out;
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  const std::string lines = text.str();
  EXPECT_NE(lines.find(" process switch=16\n"), std::string::npos) << lines;
  int fieldLines = 0;
  for (std::string line; std::getline(text, line);) {
    if (line.find(" field ") == std::string::npos) continue;
    ++fieldLines;
    EXPECT_NE(line.find(" lock=0"), std::string::npos) << line;
    // Map 0's four parts in the background list; its collision, both closed
    // doors, the battle barrier and player 1's sphere in the hit list.
    EXPECT_NE(line.find("lists=0,4,0,0,0 hits=5"), std::string::npos) << line;
  }
  EXPECT_GT(fieldLines, 30);
  testutil::CommandResult b = Run("--map 0");
  EXPECT_EQ(b.status, 0) << b.out;
  EXPECT_FALSE(Hash(a.out).empty()) << a.out;
  EXPECT_EQ(Hash(a.out), Hash(b.out));
}

TEST_F(MapView, MapZeroDrawsItsPartsOverItsBackgroundColour) {
  testutil::CommandResult r = Run("--map 0 --screenshot-at 50");
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream in(dir_ / "host" / "vosk00049.bmp", std::ios::binary);
  const std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bmp.size(), 54u + 480u * 272u * 3u);
  // (0.73, 0.84, 1.0) as blue, green, red bytes.
  const uint8_t sky[3] = {255, 214, 186};
  auto near = [&](size_t at) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(bmp[at + c]) - int(sky[c])) > 2) return false;
    return true;
  };
  size_t background = 0, other = 0;
  for (size_t at = 54; at + 3 <= bmp.size(); at += 3) (near(at) ? background : other)++;
  EXPECT_GT(background, 480u * 272u / 2) << "the background colour";
  // The default camera catches the parts along the top edge until the
  // camera follows the player.
  EXPECT_GT(other, 200u) << "the map's parts";
}

TEST_F(MapView, ADiscWithoutTheMapPackStopsNamingIt) {
  const fs::path files = dir_ / "files";
  fs::copy(VOSK_SAMPLE_FILES, files, fs::copy_options::recursive);
  ASSERT_TRUE(fs::remove(files / "mapdata" / "m000.lzs"));
  fs::create_directories(dir_ / "disc" / "PSP_GAME" / "USRDIR");
  testutil::CommandResult made =
      testutil::RunCommand(std::string(VOSKTOOL_PATH) + " archive create " + files.string() + " " +
                           (dir_ / "disc" / "PSP_GAME" / "USRDIR" / "REZOZIZ.ODO").string());
  ASSERT_EQ(made.status, 0) << made.out;
  testutil::CommandResult r = Run("--map 0 --disc " + (dir_ / "disc").string());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("missing file \"mapdata/m000.lzs\" on the disc"), std::string::npos) << r.out;
}

TEST_F(MapView, BadMapOptionsAreRefused) {
  for (const char* args : {"--map 256", "--map 1,x", "--map 0 --start-process 4", "--map -1"}) {
    testutil::CommandResult r = Run(args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
  }
}

// A save made while looking at a map is a game at that map: it decodes, and
// loading it builds the same map's field under the game host.
TEST_F(MapView, ASaveOnMapZeroLoadsAsAGameOnMapZero) {
  const fs::path ms = dir_ / "ms";
  fs::create_directories(ms);
  const fs::path saving = dir_ / "saving.txt";
  testutil::CommandResult saved =
      Run("--map 0 --ms " + ms.string() + " --save-at 40:3 --trace save " + saving.string(), 150);
  ASSERT_EQ(saved.status, 0) << saved.out;
  EXPECT_NE(Read(saving).find(" save result=-1\n"), std::string::npos) << Read(saving);
  const fs::path data = ms / "PSP" / "SAVEDATA" / "QTUA527323" / "DATA.BIN";
  ASSERT_TRUE(fs::exists(data));
  testutil::CommandResult dump = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " save dump " + data.string());
  ASSERT_EQ(dump.status, 0) << dump.out;
  for (const char* line : {"\nmap=0\n", "\nholder.map=0\n", "\nholder.entry=0\n", "\nmarker_b=85\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << dump.out;

  const fs::path loading = dir_ / "loading.txt";
  testutil::CommandResult loaded =
      Run("--ms " + ms.string() + " --load-slot 3 --trace save,process,field " + loading.string(), 120);
  ASSERT_EQ(loaded.status, 0) << loaded.out;
  const std::string lines = Read(loading);
  EXPECT_NE(lines.find(" save load=-1\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(" process switch=30\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(" process field-state=2\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("lists=0,4,0,0,0 hits=5"), std::string::npos) << lines;  // with player 1's sphere
}

}  // namespace
