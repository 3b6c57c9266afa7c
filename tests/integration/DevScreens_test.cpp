// The menu and development processes from the outside: each runs 150 frames
// on the sample disc from --start-process and shows something; a pad press
// changes the viewer menu and the message test, and --draw-debug adds the
// debug overlays of processes 6 and 7.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flow/COMainProc.h"
#include "tests/common/RunCommand.h"

namespace fs = std::filesystem;

namespace {

// The game's pad bits as a key file holds them.
constexpr uint16_t kPadRightBit = 0x0004, kPadCancelBit = 0x0020, kPadConfirmBit = 0x0040;

class DevScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = fs::path(::testing::TempDir()) / ("devscreens-" + std::to_string(getpid()));
    fs::remove_all(host_);
    fs::create_directories(host_ / "ms");
  }
  void TearDown() override { fs::remove_all(host_); }

  // The last frame of a run (frame 150) as BMP bytes; empty when the run
  // failed.
  std::vector<uint8_t> Run(int id, const std::string& extra = "", int frame = 150) {
    for (const auto& e : fs::directory_iterator(host_))
      if (e.path().extension() == ".bmp") fs::remove(e.path());
    testutil::CommandResult r = testutil::RunCommand(
        std::string(VOSK_BINARY) + " --headless --frames 150 --screenshot-at " + std::to_string(frame) + " --host " +
        host_.string() + " --ms " + (host_ / "ms").string() + " --start-process " + std::to_string(id) + " " + extra);
    EXPECT_EQ(r.status, 0) << r.out;
    // A field's player reports the sample disc's missing technique motions;
    // nothing else may be missing.
    std::string out = r.out;
    for (size_t at; (at = out.find(" technique motions of ")) != std::string::npos;) {
      const size_t before = out.rfind('\n', at), after = out.find('\n', at);
      const size_t begin = before == std::string::npos ? 0 : before + 1;
      out.erase(begin, (after == std::string::npos ? out.size() : after + 1) - begin);
    }
    EXPECT_EQ(out.find("missing"), std::string::npos) << r.out;
    for (const auto& e : fs::directory_iterator(host_))
      if (e.path().extension() == ".bmp") {
        std::ifstream in(e.path(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
      }
    ADD_FAILURE() << "no screenshot";
    return {};
  }
  // Key file of button runs {repeat, buttons} (each lasting repeat + 1 frames).
  void WriteKeys(const std::vector<std::pair<uint16_t, uint16_t>>& runs) {
    std::vector<uint8_t> out;
    auto put16 = [&](uint16_t v) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(static_cast<uint16_t>(runs.size()));
    put16(0);
    for (auto [repeat, buttons] : runs) put16(repeat), put16(buttons);
    for (int stick = 0; stick < 2; ++stick) put16(0), put16(0);
    std::ofstream(host_ / "keys.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  }
  // RGB of pixel (x, y) of a 480 x 272 bottom-up 24-bit BMP.
  static std::array<int, 3> Pixel(const std::vector<uint8_t>& bmp, int x, int y) {
    const size_t at = 54 + (static_cast<size_t>(271 - y) * 480 + static_cast<size_t>(x)) * 3;
    if (at + 2 >= bmp.size()) return {-1, -1, -1};
    return {bmp[at + 2], bmp[at + 1], bmp[at]};
  }
  static bool Uniform(const std::vector<uint8_t>& bmp) {
    for (size_t i = 57; i < bmp.size(); ++i)
      if (bmp[i] != bmp[54 + (i - 54) % 3]) return false;
    return true;
  }

  fs::path host_;
};

TEST_F(DevScreens, EachProcessRunsAndShowsSomething) {
  for (int id : {1, 6, 22, 24}) {
    SCOPED_TRACE(id);
    std::vector<uint8_t> shot = Run(id);
    ASSERT_GT(shot.size(), 54u);
    EXPECT_FALSE(Uniform(shot));
  }
  // The simple process draws nothing but its debug overlay.
  EXPECT_TRUE(Uniform(Run(7)));
  EXPECT_FALSE(Uniform(Run(7, "--draw-debug")));
}

TEST_F(DevScreens, APadPressChangesTheViewerMenuAndTheMessageTest) {
  // Down on frame 60: the viewer menu's cursor moves; triangle on frame 60:
  // the message test shows the next group.
  for (auto [id, button] : {std::pair{22, 0x0002}, std::pair{1, 0x0080}}) {
    SCOPED_TRACE(id);
    std::vector<uint8_t> still = Run(id);
    WriteKeys({{58, 0}, {0, static_cast<uint16_t>(button)}, {1000, 0}});
    std::vector<uint8_t> pressed = Run(id, "--replay keys.bin");
    ASSERT_FALSE(still.empty());
    EXPECT_NE(still, pressed);
  }
}

TEST_F(DevScreens, DrawDebugAddsTheOverlaysOfSixAndSeven) {
  for (int id : {6, 7}) {
    SCOPED_TRACE(id);
    std::vector<uint8_t> plain = Run(id);
    std::vector<uint8_t> debug = Run(id, "--draw-debug");
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(plain, debug);
  }
}

// Process 6 shows menu group 1 on its own; SELECT on frame 20 opens its help,
// whose frame (its top-left corner at (10, 68) in the help picture's edge
// colour) fades in and then holds. A group outside the table is ignored.
TEST_F(DevScreens, TheDataMenuShowsAMenuGroupAndItsHelp) {
  WriteKeys({{18, 0}, {0, 0x1000}, {1000, 0}});
  const std::array<int, 3> edge = {248, 240, 192};
  const std::vector<uint8_t> fading = Run(6, "--menu-group 1 --replay keys.bin", 22);
  const std::vector<uint8_t> open = Run(6, "--menu-group 1 --replay keys.bin", 40);
  const std::vector<uint8_t> later = Run(6, "--menu-group 1 --replay keys.bin", 90);
  const std::vector<uint8_t> again = Run(6, "--menu-group 1 --replay keys.bin", 90);
  const std::vector<uint8_t> closed = Run(6, "--menu-group 1", 90);
  EXPECT_NE(Pixel(fading, 10, 68), edge);
  EXPECT_EQ(Pixel(open, 10, 68), edge);
  EXPECT_EQ(Pixel(later, 10, 68), edge);
  EXPECT_EQ(later, again);
  EXPECT_NE(Pixel(closed, 10, 68), edge);
  EXPECT_EQ(Run(6, "--menu-group 14", 90), Run(6, "", 90));
}

// The development benches: 9's bouncing points move between frames 40 and
// 80, 10's debug overlay adds the panel's counters, 23 draws its menu, 15
// runs and leaves.
TEST_F(DevScreens, TheDevelopmentBenchesRunAndShowTheirScenes) {
  std::vector<uint8_t> at40 = Run(9, "", 40);
  std::vector<uint8_t> at80 = Run(9, "", 80);
  ASSERT_GT(at40.size(), 54u);
  EXPECT_FALSE(Uniform(at40));
  EXPECT_NE(at40, at80);
  std::vector<uint8_t> plain = Run(10);
  std::vector<uint8_t> debug = Run(10, "--draw-debug");
  ASSERT_GT(plain.size(), 54u);
  EXPECT_FALSE(Uniform(plain));
  EXPECT_NE(plain, debug);
  std::vector<uint8_t> face = Run(23);
  ASSERT_GT(face.size(), 54u);
  EXPECT_FALSE(Uniform(face));
  EXPECT_FALSE(Run(15).empty());
}

// Frame 30 shows the test points after 28 steps from the start (the first
// frames make the process); each is drawn in its colour where the rules put
// it. The effect viewer's axes leave the screen centre: green up, red to the
// lower left, blue to the lower right.
TEST_F(DevScreens, ProbesTheTestPointsAndTheAxisLines) {
  std::vector<uint8_t> shot = Run(9, "", 30);
  ASSERT_GT(shot.size(), 54u);
  for (int32_t i = 1; i < 8; ++i) {
    SCOPED_TRACE(i);
    const double a = i * 6.28 * 0.125;
    CMTestPoint p = {240.0f, 136.0f, static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a))};
    for (int step = 0; step < 28; ++step) StepTestPoint(p, 0, 0, 240.0f, 136.0f);
    float rgba[4];
    TestPointColour(i, rgba);
    const std::array<int, 3> got = Pixel(shot, static_cast<int>(p.x) + 2, static_cast<int>(p.y) + 2);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], rgba[k] * 255.0f, 3.0f) << k;
  }
  std::vector<uint8_t> axes = Run(10);
  ASSERT_GT(axes.size(), 54u);
  bool green = false, red = false, blue = false;
  for (int x = 236; x <= 244; ++x) {
    const std::array<int, 3> c = Pixel(axes, x, 60);
    green = green || (c[1] > 128 && c[0] < 64 && c[2] < 64);
  }
  EXPECT_TRUE(green);
  for (int x = 0; x < 480; ++x) {
    const std::array<int, 3> c = Pixel(axes, x, 200);
    if (c[0] > 128 && c[1] < 64 && c[2] < 64) red = red || x < 240;
    if (c[2] > 128 && c[0] < 64 && c[1] < 64) blue = blue || x > 240;
  }
  EXPECT_TRUE(red);
  EXPECT_TRUE(blue);
}

}  // namespace

// Process 6 with the world map: RIGHT held from frame 16 moves the cursor
// inside the view (clipped to 24..327 x 64..243), and the screen left of the
// information box differs from a run without keys only there; the cursor
// stops at the map's edge, so holding RIGHT on past frame 100 changes
// nothing more.
TEST_F(DevScreens, TheWorldMapCursorMovesInsideItsViewAndStops) {
  const std::vector<uint8_t> still = Run(6, "--menu-group 7", 24);
  WriteKeys({{15, 0}, {1000, 0x0004}});
  const std::vector<uint8_t> moved = Run(6, "--menu-group 7 --replay keys.bin", 24);
  const std::vector<uint8_t> held = Run(6, "--menu-group 7 --replay keys.bin", 150);
  WriteKeys({{15, 0}, {84, 0x0004}, {1000, 0}});
  const std::vector<uint8_t> released = Run(6, "--menu-group 7 --replay keys.bin", 150);
  ASSERT_FALSE(still.empty());
  int inside = 0, outside = 0;
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 340; ++x) {
      const bool in = x >= 24 && x <= 327 && y >= 64 && y <= 243;
      if (Pixel(still, x, y) != Pixel(moved, x, y)) ++(in ? inside : outside);
    }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(held, released);
}

// Group 8 over process 6 (frames 150): the options page opens, a level moves
// and confirm goes back to the list as it was; on the name keyboard, keys
// typed past fifteen characters leave the name line as it stands.
class SystemMenuScreens : public DevScreens {
 protected:
  // Runs of {frames, buttons}: a press on each listed frame, nothing between.
  void WritePresses(const std::vector<std::pair<int, uint16_t>>& presses) {
    std::vector<std::pair<uint16_t, uint16_t>> runs;
    int next = 1;
    for (auto [frame, button] : presses) {
      if (frame > next) runs.push_back({static_cast<uint16_t>(frame - next - 1), 0});
      runs.push_back({0, button});
      next = frame + 1;
    }
    runs.push_back({1000, 0});
    WriteKeys(runs);
  }
  // Which pixels of the name line's first fifteen cells are near white: the
  // letters (the frame lets the turning wheel show through, the cursor box
  // stands on the sixteenth cell).
  static std::vector<bool> NameLetters(const std::vector<uint8_t>& bmp) {
    std::vector<bool> out;
    for (int y = 95; y <= 112; ++y)
      for (int x = 196; x <= 347; ++x) {
        const std::array<int, 3> p = Pixel(bmp, x, y);
        out.push_back(p[0] >= 200 && p[1] >= 200 && p[2] >= 200);
      }
    return out;
  }
  static constexpr uint16_t kDown = 0x0002, kRight = 0x0004, kConfirm = 0x0040;
};

TEST_F(SystemMenuScreens, OptionsChangeTheScreenAndCloseBackToTheList) {
  const std::vector<std::pair<int, uint16_t>> toOptions = {{40, kDown}, {44, kDown}, {48, kDown}};
  WritePresses(toOptions);
  const std::vector<uint8_t> list = Run(6, "--menu-group 8 --replay keys.bin", 140);
  auto keys = toOptions;
  keys.insert(keys.end(), {{52, kConfirm}, {75, kRight}, {100, kConfirm}});
  WritePresses(keys);
  const std::vector<uint8_t> open = Run(6, "--menu-group 8 --replay keys.bin", 70);
  const std::vector<uint8_t> moved = Run(6, "--menu-group 8 --replay keys.bin", 95);
  const std::vector<uint8_t> back = Run(6, "--menu-group 8 --replay keys.bin", 140);
  ASSERT_FALSE(list.empty());
  EXPECT_NE(open, list);
  EXPECT_NE(open, moved);
  EXPECT_EQ(back, list);
}

TEST_F(SystemMenuScreens, TypingPastFifteenCharactersLeavesTheNameLine) {
  std::vector<std::pair<int, uint16_t>> keys = {{40, kDown}, {44, kDown}, {48, kConfirm}};
  for (int frame = 60; frame <= 148; frame += 4) keys.push_back({frame, kConfirm});
  WritePresses(keys);
  // The default name has four characters: the eleventh key fills the line.
  const std::vector<uint8_t> filling = Run(6, "--menu-group 8 --replay keys.bin", 89);
  const std::vector<uint8_t> full = Run(6, "--menu-group 8 --replay keys.bin", 113);
  const std::vector<uint8_t> later = Run(6, "--menu-group 8 --replay keys.bin", 145);
  ASSERT_FALSE(full.empty());
  EXPECT_NE(NameLetters(filling), NameLetters(full));
  EXPECT_EQ(NameLetters(full), NameLetters(later));
}

// Group 4 over process 6, the new game's pouch: entry 0 the worn weapon,
// entry 1 two of item 1 in quick slot 1, entry 2 one of item 2. RIGHT moves
// the cursor box one cell (the changed part of the grid moves by the
// 33-pixel pitch); picking entry 1 and dropping it on entry 2 swaps their
// icons, and cancel then closes the menu, the same in two replays.
class ItemScreens : public SystemMenuScreens {
 protected:
  struct Box {
    int left = 480, right = -1, top = 272, bottom = -1;
  };
  // Where two shots differ inside the grid (its frame, above the
  // information page).
  static Box Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Box box;
    for (int y = 60; y < 200; ++y)
      for (int x = 280; x < 455; ++x)
        if (Pixel(a, x, y) != Pixel(b, x, y))
          box.left = std::min(box.left, x), box.right = std::max(box.right, x), box.top = std::min(box.top, y),
          box.bottom = std::max(box.bottom, y);
    return box;
  }
  // The second digit of the icon in cell c: "2" lights its top-left cell,
  // "1" leaves it in the consumables' green.
  static bool ShowsItem2(const std::vector<uint8_t>& bmp, int c) {
    return Pixel(bmp, 282 + 33 * c + 17, 70 + 11) == std::array<int, 3>{255, 255, 255};
  }
};

TEST_F(ItemScreens, TheCursorMovesByTheCellPitchAndADropSwapsTheEntries) {
  const std::vector<uint8_t> still = Run(6, "--menu-group 4", 60);
  WritePresses({{30, kPadRightBit}});
  const std::vector<uint8_t> once = Run(6, "--menu-group 4 --replay keys.bin", 60);
  WritePresses({{30, kPadRightBit}, {36, kPadRightBit}});
  const std::vector<uint8_t> twice = Run(6, "--menu-group 4 --replay keys.bin", 60);
  ASSERT_FALSE(still.empty());
  const Box first = Changed(still, once), second = Changed(once, twice);
  ASSERT_GE(first.right, 0);
  ASSERT_GE(second.right, 0);
  EXPECT_EQ(second.left - first.left, 33);
  EXPECT_EQ(second.right - first.right, 33);
  EXPECT_EQ(second.top, first.top);
  EXPECT_EQ(second.bottom, first.bottom);
  EXPECT_FALSE(ShowsItem2(still, 1));
  EXPECT_TRUE(ShowsItem2(still, 2));

  WritePresses({{30, kPadRightBit}, {36, kPadConfirmBit}, {42, kPadRightBit}, {48, kPadConfirmBit},
                {70, kPadCancelBit}});
  const std::vector<uint8_t> dropped = Run(6, "--menu-group 4 --replay keys.bin", 60);
  const std::vector<uint8_t> closed = Run(6, "--menu-group 4 --replay keys.bin", 100);
  const std::vector<uint8_t> again = Run(6, "--menu-group 4 --replay keys.bin", 100);
  EXPECT_TRUE(ShowsItem2(dropped, 1));
  EXPECT_FALSE(ShowsItem2(dropped, 2));
  EXPECT_EQ(closed, again);
  // Cancel with nothing picked closes the menu: the grid is gone.
  EXPECT_NE(Changed(closed, dropped).right, -1);
  WritePresses({{70, kPadCancelBit}});
  EXPECT_EQ(Run(6, "--menu-group 4 --replay keys.bin", 100), closed);
}
