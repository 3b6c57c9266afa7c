// The map view from the outside: --map 0 builds process 16's field over the
// sample disc's packs with a balanced power lock, two runs hash the same, and
// a disc without the map pack stops with the missing-file message, a save
// made there loads as a game on the same map, and the map check lists the
// names map 0's loader looks up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"
#include "tests/integration/FreshFolder.h"
#include "tests/integration/ScreenPicture.h"

namespace fs = std::filesystem;

namespace {

class MapView : public FreshFolderTest {
 protected:
  MapView() : FreshFolderTest("mapview", "host") {}
  testutil::CommandResult Run(const std::string& extra, int frames = 90) {
    return testutil::RunCommand(std::string(VOSK_BINARY) + " --headless --frames " + std::to_string(frames) +
                                " --host " + (folder_ / "host").string() + " " + extra);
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
};

TEST_F(MapView, MapZeroRunsItsFieldWithABalancedLockAndTheSameHashTwice) {
  const fs::path trace = folder_ / "trace.txt";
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
    // The spawn table's chest in the object list; map 0's four parts and its
    // pond's two water layers in the background list; its collision, both
    // closed doors, the battle barrier, the chest and player 1's sphere in
    // the hit list.
    EXPECT_NE(line.find("lists=1,6,0,0,0 hits=6"), std::string::npos) << line;
  }
  EXPECT_GT(fieldLines, 30);
  testutil::CommandResult b = Run("--map 0");
  EXPECT_EQ(b.status, 0) << b.out;
  EXPECT_FALSE(Hash(a.out).empty()) << a.out;
  EXPECT_EQ(Hash(a.out), Hash(b.out));
}

// Frame 50 of the map view at entry E: pixels of map 0's background colour
// (0.73, 0.84, 1.0) and the others, over the whole view and its lower 100 rows.
struct MapShot {
  size_t background = 0, other = 0, lowerOther = 0;
};

TEST_F(MapView, MapZeroDrawsItsPartsOverItsBackgroundColour) {
  auto shoot = [&](const std::string& map) {
    MapShot shot;
    testutil::CommandResult r = Run("--map " + map + " --screenshot-at 50");
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream in(folder_ / "host" / "vosk00049.bmp", std::ios::binary);
    const std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bmp.size(), 54u + 480u * 272u * 3u);
    if (bmp.size() != 54u + 480u * 272u * 3u) return shot;
    // As blue, green, red bytes; the rows run bottom to top.
    const uint8_t sky[3] = {255, 214, 186};
    auto near = [&](size_t at) {
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(bmp[at + c]) - int(sky[c])) > 2) return false;
      return true;
    };
    for (size_t at = 54; at + 3 <= bmp.size(); at += 3) {
      (near(at) ? shot.background : shot.other)++;
      if (at < 54 + 480u * 100u * 3u) shot.lowerOther += !near(at);
    }
    return shot;
  };
  // From entry 0 the camera looks across the walled field: the floor fills
  // the lower part of the view, the far wall most of the rest.
  const MapShot inside = shoot("0");
  EXPECT_GT(inside.other, 480u * 272u * 9 / 10) << "the map's parts";
  EXPECT_GT(inside.lowerOther, 480u * 100u * 9 / 10) << "the map's floor in the lower part of the view";
  // Entries 1 and 2 lie at the origin, outside the walls: the background
  // colour fills the view around the field's corner.
  const MapShot outside = shoot("0,1");
  EXPECT_GT(outside.background, 480u * 272u / 2) << "the background colour";
  EXPECT_GT(outside.other, 500u) << "the field's corner";
}

// On map 10 the hero walks south to the waterline: the camera looks out
// over the sea, whose surface is the map's textured water model.
TEST_F(MapView, MapTensSeaShowsBeyondTheBeach) {
  const fs::path script = folder_ / "south.txt";
  std::ofstream(script) << "idle 40\nhold up 50\nidle 60\n";
  testutil::CommandResult r = Run("--map 10 --pad-script " + script.string() + " --screenshot-at 150", 160);
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream in(folder_ / "host" / "vosk00149.bmp", std::ios::binary);
  const screentest::Picture shot =
      screentest::ReadShot({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  ASSERT_EQ(shot.width, screentest::kWidth);
  // Between the HUD's top windows and the hero's head, the whole width.
  int sea = 0, all = 0;
  for (int y = 45; y <= 110; ++y)
    for (int x = 0; x < shot.width; ++x, ++all) {
      const screentest::Rgb c = shot.At(x, y);
      sea += c.b > c.r + 80 && c.b > c.g + 30;
    }
  EXPECT_GT(sea, all * 9 / 10) << "the sea's blue";
}

TEST_F(MapView, TheCameraSettlesOnMapZerosEntryTheSameWayTwice) {
  auto trace = [&](const char* name) {
    const fs::path file = folder_ / name;
    testutil::CommandResult r = Run("--map 0 --trace camera " + file.string());
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string a = trace("camera-a.txt"), b = trace("camera-b.txt");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.find("nan"), std::string::npos) << a;
  const size_t last = a.rfind(" camera ");
  ASSERT_NE(last, std::string::npos) << a;
  float ex = 0, ey = 0, ez = 0, x = 0, y = 0, z = 0;
  const std::string line = a.substr(last, a.find('\n', last) - last);
  ASSERT_EQ(std::sscanf(line.c_str() + line.find("eye="), "eye=%f,%f,%f at=%f,%f,%f", &ex, &ey, &ez, &x, &y, &z), 6)
      << line;
  // 16 above player 1, who stands at entry 0 on the floor there, in the
  // y-down world, printed to the nearest hundredth although the game thread
  // rounds toward zero.
  EXPECT_NE(line.find(" at=70.57,-16.16,526.71 "), std::string::npos) << line;
  EXPECT_NEAR(x, 70.57f, 0.05f) << line;
  EXPECT_NEAR(y, -16.16f, 0.05f) << line;
  EXPECT_NEAR(z, 526.71f, 0.05f) << line;
  EXPECT_GT(std::abs(ex - x) + std::abs(ey - y) + std::abs(ez - z), 1.0f) << line;
}

TEST_F(MapView, ATalkToATownspersonLeavesTheViewRunning) {
  // CONFIRM in frames 41..45 beside a townsperson standing just ahead of
  // entry 0: the field reports the talk, and nothing here ends the view.
  const fs::path keys = folder_ / "talk.keys";
  {
    std::ofstream out(keys, std::ios::binary);
    const uint16_t runs[][2] = {{39, 0}, {4, 0x40}, {254, 0}};
    const uint32_t count = 3, none = 0;
    out.write(reinterpret_cast<const char*>(&count), 4);
    out.write(reinterpret_cast<const char*>(runs), sizeof runs);
    out.write(reinterpret_cast<const char*>(&none), 4);
    out.write(reinterpret_cast<const char*>(&none), 4);
  }
  const fs::path trace = folder_ / "trace.txt";
  testutil::CommandResult r = Run("--map 0 --npc 146@75.7,-0.16,520.6 --replay " + keys.string() +
                                      " --trace process " + trace.string(),
                                  200);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string lines = Read(trace);
  EXPECT_NE(lines.find(" process exit=12\n"), std::string::npos) << "the talk is reported\n" << lines;
  EXPECT_EQ(lines.find(" process switch=18\n"), std::string::npos) << "the notices do not start\n" << lines;
}

TEST_F(MapView, ADiscWithoutTheMapPackStopsNamingIt) {
  const fs::path files = folder_ / "files";
  fs::copy(VOSK_SAMPLE_FILES, files, fs::copy_options::recursive);
  ASSERT_TRUE(fs::remove(files / "mapdata" / "m000.lzs"));
  fs::create_directories(folder_ / "disc" / "PSP_GAME" / "USRDIR");
  testutil::CommandResult made =
      testutil::RunCommand(std::string(VOSKTOOL_PATH) + " archive create " + files.string() + " " +
                           (folder_ / "disc" / "PSP_GAME" / "USRDIR" / "REZOZIZ.ODO").string());
  ASSERT_EQ(made.status, 0) << made.out;
  testutil::CommandResult r = Run("--map 0 --disc " + (folder_ / "disc").string());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("missing file \"mapdata/m000.lzs\" on the disc"), std::string::npos) << r.out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(MapView, MapCheckListsTheLoadersNamesAndFailsOnAMissingPart) {
  const std::string tool = std::string(VOSKTOOL_PATH) + " map check ";
  testutil::CommandResult sample =
      testutil::RunCommand(tool + (fs::path(VOSK_SAMPLE_FILES) / "mapdata" / "m000.lzs").string() + " --map 0");
  EXPECT_EQ(sample.status, 0) << sample.out;
  const std::vector<std::string> lines = Lines(sample.out);
  // The hero's technique motions, which the sample lacks, the spawn table,
  // the parts, the map's collision, the optional sky, the closed doors' and
  // the battle barrier's collisions, then the spawn table's two placements
  // (the kke, its defeat flag 501, and the chest) and its 126 unused records.
  const std::vector<std::string> want = {"player: 189 of 189 technique motions of \"sin\" are missing; their slots keep their motions",
                                         "found est000.bin",     "found main_map1.vtr",         "found main_map2.vtr",
                                         "found main_map3.vtr",  "found main_map4.vtr",         "found main_map.vtc",
                                         "missing main_sky.vtr", "found ne2_Ltobir.vtc",        "found ne2_Rtobir.vtc",
                                         "found ne2_battle.vtc", "spawn table est000.bin: 128 records",
                                         "spawn 0: kind=35 phase=0 flags=0x80 used=1 at=305.00,-0.16,300.00 radius=60.00 "
                                         "yaw=0.00 parameter=501 defeat=0",
                                         "spawn 1: kind=254 phase=0 flags=0x80 used=1 at=226.00,-0.16,322.00 radius=60.00 "
                                         "yaw=0.00 parameter=500 defeat=0"};
  ASSERT_EQ(lines.size(), want.size() + 126) << sample.out;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + std::ptrdiff_t(want.size())), want) << sample.out;
  EXPECT_EQ(lines.back(), "spawn 127: kind=0 phase=0 flags=0x00 used=0 at=0.00,0.00,0.00 radius=0.00 yaw=0.00 parameter=0 defeat=0");

  // A pack without its second part names it and fails.
  const fs::path pack = folder_ / "m000";
  fs::copy(fs::path(VOSK_SAMPLE_PACKS) / "m000", pack, fs::copy_options::recursive);
  ASSERT_TRUE(fs::remove(pack / "main_map2.vtr"));
  const fs::path lacking = folder_ / "m000.lzs";
  testutil::CommandResult made =
      testutil::RunCommand(std::string(VOSKTOOL_PATH) + " package build " + pack.string() + " " + lacking.string());
  ASSERT_EQ(made.status, 0) << made.out;
  testutil::CommandResult r = testutil::RunCommand(tool + lacking.string() + " --map 0 --entry 0");
  EXPECT_EQ(r.status, 1) << r.out;
  const std::vector<std::string> got = Lines(r.out);
  EXPECT_NE(std::find(got.begin(), got.end(), "missing main_map2.vtr"), got.end()) << r.out;
  EXPECT_NE(std::find(got.begin(), got.end(), "found main_map3.vtr"), got.end()) << r.out;
  // Options it does not know, a map past 255 and no pack are usage errors.
  for (const char* args : {"--map 256", "--map 0 --entry x", "--map", "--level 3"}) {
    EXPECT_EQ(testutil::RunCommand(tool + lacking.string() + " " + args).status, 2) << args;
  }
  EXPECT_EQ(testutil::RunCommand(tool + (folder_ / "none.lzs").string() + " --map 0").status, 1);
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
  const fs::path ms = folder_ / "ms";
  fs::create_directories(ms);
  const fs::path saving = folder_ / "saving.txt";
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

  const fs::path loading = folder_ / "loading.txt";
  testutil::CommandResult loaded =
      Run("--ms " + ms.string() + " --load-slot 3 --trace save,process,field " + loading.string(), 120);
  ASSERT_EQ(loaded.status, 0) << loaded.out;
  const std::string lines = Read(loading);
  EXPECT_NE(lines.find(" save load=-1\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(" process switch=30\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(" process field-state=2\n"), std::string::npos) << lines;
  // The bird by the road, the townsperson and the chest, their spheres and
  // the chest's box with player 1's sphere; the map's four parts and the
  // pond's two water layers.
  EXPECT_NE(lines.find("lists=3,6,0,0,0 hits=8"), std::string::npos) << lines;
}

// The player's status is traced each logic step on the field, the same over
// two replays of one recording.
TEST_F(MapView, TwoReplaysTraceTheSameStatus) {
  // Per stream a count of {repeat, value} runs; the two stick streams empty.
  const std::vector<std::pair<uint16_t, uint16_t>> walk = {{39, 0}, {119, 0x8}, {59, 0x4}, {79, 0}};
  std::ofstream keys(folder_ / "host" / "walk.bin", std::ios::binary);
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) keys.put(static_cast<char>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(walk.size()), 4);
  for (const auto& [repeat, value] : walk) put(repeat, 2), put(value, 2);
  put(0, 4), put(0, 4);
  keys.close();
  std::string traced[2];
  for (int run = 0; run < 2; ++run) {
    const fs::path out = folder_ / ("status-" + std::to_string(run) + ".txt");
    testutil::CommandResult r = Run("--map 0 --replay walk.bin --trace status " + out.string(), 300);
    ASSERT_EQ(r.status, 0) << r.out;
    traced[run] = Read(out);
  }
  EXPECT_EQ(traced[0], traced[1]);
  size_t lines = 0;
  for (size_t at = traced[0].find(" status "); at != std::string::npos; at = traced[0].find(" status ", at + 1))
    ++lines;
  EXPECT_GT(lines, 250u) << traced[0];
  // A new game's player; its starting weapon keeps the spirit gauge empty
  // once the HUD asks for it.
  EXPECT_NE(traced[0].find(" status hp=100 level=1 gauge=0 money=100\n"), std::string::npos) << traced[0];
}

}  // namespace
