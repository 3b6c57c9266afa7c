// The menu and development processes from the outside: each runs from
// --start-process on the sample disc up to the frames it looks at and shows
// something; a pad press changes the viewer menu and the message test, and
// --draw-debug adds the debug overlays of processes 6 and 7.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "flow/COMainProc.h"
#include "tests/common/RunCommand.h"
#include "tests/integration/FreshFolder.h"
#include "tools/writers/KeyText.h"

namespace fs = std::filesystem;

namespace {

// The game's pad bits as a key file holds them.
constexpr uint16_t kPadRightBit = 0x0004, kPadCancelBit = 0x0020, kPadConfirmBit = 0x0040;

class DevScreens : public FreshFolderTest {
 protected:
  DevScreens() : FreshFolderTest("devscreens", "ms") {}

  using ShotList = std::vector<std::vector<uint8_t>>;
  // Starts a run with the key file as it stands, in a folder of its own; its
  // shots at the given frames (the run stops at the last of them) come as
  // BMP bytes in the order asked, empty ones when the run failed. The runs
  // of a case go side by side.
  std::future<ShotList> Start(int id, const std::string& extra, std::vector<int> frames) {
    const fs::path dir = folder_ / ("run" + std::to_string(runs_++));
    fs::create_directories(dir / "ms");
    if (fs::exists(folder_ / "keys.bin")) fs::copy_file(folder_ / "keys.bin", dir / "keys.bin");
    return std::async(std::launch::async, [=] { return ShotsIn(dir, id, extra, frames); });
  }
  ShotList Shots(int id, const std::string& extra, std::vector<int> frames) {
    return Start(id, extra, std::move(frames)).get();
  }
  std::future<std::vector<uint8_t>> StartOne(int id, const std::string& extra = "", int frame = 150) {
    return std::async(std::launch::deferred,
                      [run = Start(id, extra, {frame})]() mutable { return std::move(run.get()[0]); });
  }
  // The shot at one frame of a run that stops there.
  std::vector<uint8_t> Run(int id, const std::string& extra = "", int frame = 150) {
    return StartOne(id, extra, frame).get();
  }
  // The same, keeping the run's output.
  std::vector<uint8_t> Run(int id, const std::string& extra, int frame, std::string* log) {
    const fs::path dir = folder_ / ("run" + std::to_string(runs_++));
    fs::create_directories(dir / "ms");
    return std::move(ShotsIn(dir, id, extra, {frame}, log)[0]);
  }

  static ShotList ShotsIn(const fs::path& dir, int id, const std::string& extra, std::vector<int> frames,
                          std::string* log = nullptr) {
    std::vector<int> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string list;
    for (int f : sorted) list += (list.empty() ? "" : ",") + std::to_string(f);
    testutil::CommandResult r = testutil::RunCommand(
        std::string(VOSK_BINARY) + " --headless --frames " + std::to_string(sorted.back()) + " --screenshot-at " +
        list + " --host " + dir.string() + " --ms " + (dir / "ms").string() + " --start-process " +
        std::to_string(id) + " " + extra);
    EXPECT_EQ(r.status, 0) << r.out;
    // A field's player reports the sample disc's missing technique motions;
    // nothing else may be missing.
    std::string said = r.out;
    for (size_t at; (at = said.find(" technique motions of ")) != std::string::npos;) {
      const size_t before = said.rfind('\n', at), after = said.find('\n', at);
      const size_t begin = before == std::string::npos ? 0 : before + 1;
      said.erase(begin, (after == std::string::npos ? said.size() : after + 1) - begin);
    }
    EXPECT_EQ(said.find("missing"), std::string::npos) << r.out;
    if (log) *log = r.out;
    // The shots' names count up with the frames.
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".bmp") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ShotList out(frames.size());
    if (files.size() != sorted.size()) {
      ADD_FAILURE() << files.size() << " screenshots for " << sorted.size() << " frames";
      return out;
    }
    for (size_t i = 0; i < frames.size(); ++i) {
      const auto at = std::lower_bound(sorted.begin(), sorted.end(), frames[i]) - sorted.begin();
      std::ifstream in(files[static_cast<size_t>(at)], std::ios::binary);
      out[i].assign(std::istreambuf_iterator<char>(in), {});
    }
    return out;
  }
  // Key file of button runs {repeat, buttons} (each lasting repeat + 1 frames).
  void WriteKeys(const std::vector<std::pair<uint16_t, uint16_t>>& runs) {
    writers::KeyStreams keys;
    for (auto [repeat, buttons] : runs) keys.streams[writers::kKeyButtons].push_back({repeat, buttons});
    const std::vector<uint8_t> out = writers::KeyFileImage(keys);
    std::ofstream(folder_ / "keys.bin", std::ios::binary)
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

  int runs_ = 0;
};

TEST_F(DevScreens, EachProcessRunsAndShowsSomething) {
  std::vector<std::pair<int, std::future<std::vector<uint8_t>>>> runs;
  for (int id : {1, 6, 22, 24}) runs.emplace_back(id, StartOne(id));
  auto simple = StartOne(7), overlay = StartOne(7, "--draw-debug");
  for (auto& [id, run] : runs) {
    SCOPED_TRACE(id);
    std::vector<uint8_t> shot = run.get();
    ASSERT_GT(shot.size(), 54u);
    EXPECT_FALSE(Uniform(shot));
  }
  // The simple process draws nothing but its debug overlay.
  EXPECT_TRUE(Uniform(simple.get()));
  EXPECT_FALSE(Uniform(overlay.get()));
}

TEST_F(DevScreens, APadPressChangesTheViewerMenuAndTheMessageTest) {
  // Down on frame 60: the viewer menu's cursor moves; triangle on frame 60:
  // the message test shows the next group.
  std::vector<std::pair<int, std::future<std::vector<uint8_t>>>> still, pressed;
  for (auto [id, button] : {std::pair{22, 0x0002}, std::pair{1, 0x0080}}) {
    still.emplace_back(id, StartOne(id));
    WriteKeys({{58, 0}, {0, static_cast<uint16_t>(button)}, {1000, 0}});
    pressed.emplace_back(id, StartOne(id, "--replay keys.bin"));
  }
  for (size_t i = 0; i < still.size(); ++i) {
    SCOPED_TRACE(still[i].first);
    const std::vector<uint8_t> before = still[i].second.get(), after = pressed[i].second.get();
    ASSERT_FALSE(before.empty());
    EXPECT_NE(before, after);
  }
}

TEST_F(DevScreens, DrawDebugAddsTheOverlaysOfSixAndSeven) {
  std::vector<std::pair<std::future<std::vector<uint8_t>>, std::future<std::vector<uint8_t>>>> runs;
  for (int id : {6, 7}) runs.emplace_back(StartOne(id), StartOne(id, "--draw-debug"));
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i == 0 ? 6 : 7);
    const std::vector<uint8_t> plain = runs[i].first.get(), debug = runs[i].second.get();
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(plain, debug);
  }
}

// Process 6 shows menu group 1 on its own; SELECT on frame 20 opens its help,
// whose frame (its top-left corner at (10, 68), drawn from (11, 69), in the
// help picture's edge colour) fades in and then holds. A group outside the
// table is ignored.
TEST_F(DevScreens, TheDataMenuShowsAMenuGroupAndItsHelp) {
  WriteKeys({{18, 0}, {0, 0x1000}, {1000, 0}});
  const std::array<int, 3> edge = {248, 240, 192};
  auto run = Start(6, "--menu-group 1 --replay keys.bin", {22, 40, 90});
  auto rerun = StartOne(6, "--menu-group 1 --replay keys.bin", 90), unpressed = StartOne(6, "--menu-group 1", 90);
  auto outside = StartOne(6, "--menu-group 14", 90), plain = StartOne(6, "", 90);
  const auto shots = run.get();
  const std::vector<uint8_t>&fading = shots[0], &open = shots[1], &later = shots[2];
  const std::vector<uint8_t> again = rerun.get(), closed = unpressed.get();
  EXPECT_NE(Pixel(fading, 11, 69), edge);
  EXPECT_EQ(Pixel(open, 11, 69), edge);
  EXPECT_EQ(Pixel(later, 11, 69), edge);
  EXPECT_EQ(later, again);
  EXPECT_NE(Pixel(closed, 11, 69), edge);
  EXPECT_EQ(outside.get(), plain.get());
}

// The development benches: 9's bouncing points move between frames 40 and
// 80, 10's debug overlay adds the panel's counters, 23 draws its menu, 15
// runs and leaves.
TEST_F(DevScreens, TheDevelopmentBenchesRunAndShowTheirScenes) {
  auto pointsRun = Start(9, "", {40, 80});
  auto plainRun = StartOne(10), debugRun = StartOne(10, "--draw-debug"), faceRun = StartOne(23), leaves = StartOne(15);
  const auto points = pointsRun.get();
  const std::vector<uint8_t>&at40 = points[0], &at80 = points[1];
  const std::vector<uint8_t> plain = plainRun.get(), debug = debugRun.get(), face = faceRun.get();
  EXPECT_FALSE(leaves.get().empty());
  ASSERT_GT(at40.size(), 54u);
  EXPECT_FALSE(Uniform(at40));
  EXPECT_NE(at40, at80);
  ASSERT_GT(plain.size(), 54u);
  EXPECT_FALSE(Uniform(plain));
  EXPECT_NE(plain, debug);
  ASSERT_GT(face.size(), 54u);
  EXPECT_FALSE(Uniform(face));
}

// Frame 30 shows the test points after 28 steps from the start (the first
// frames make the process); each is drawn in its colour where the rules put
// it. The effect viewer's axes leave the screen centre: green up, red to the
// lower left, blue to the lower right.
TEST_F(DevScreens, ProbesTheTestPointsAndTheAxisLines) {
  auto axesRun = StartOne(10);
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
  std::vector<uint8_t> axes = axesRun.get();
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

// The effect viewer's pictures load at its start, so confirming the first
// test (the database's last kind as a raw emitter) on frame 20 shows its
// particles: below the debug lines the frame differs from one that only
// waits, by far more than a few edge pixels.
TEST_F(DevScreens, TheEffectViewerDrawsTheParticlesOfItsFirstTest) {
  std::string log;
  const std::vector<uint8_t> still = Run(10, "--draw-debug", 150, &log);
  EXPECT_EQ(log.find("NullAlloc"), std::string::npos) << log;
  EXPECT_EQ(log.find("SetupFromTim2() failed"), std::string::npos) << log;
  WriteKeys({{18, 0}, {0, kPadConfirmBit}, {1000, 0}});
  const std::vector<uint8_t> shown = Run(10, "--draw-debug --replay keys.bin");
  ASSERT_GT(still.size(), 54u);
  ASSERT_EQ(still.size(), shown.size());
  int changed = 0;
  for (int y = 80; y < 272; ++y)
    for (int x = 0; x < 480; ++x) changed += Pixel(still, x, y) != Pixel(shown, x, y);
  EXPECT_GT(changed, 200);
}

}  // namespace

// Process 6 with the world map: RIGHT held from frame 16 moves the cursor
// inside the view (clipped to 24..327 x 64..243), and the screen left of the
// information box differs from a run without keys only there; the cursor
// stops at the map's edge, so holding RIGHT on past frame 100 changes
// nothing more.
TEST_F(DevScreens, TheWorldMapCursorMovesInsideItsViewAndStops) {
  auto stillRun = StartOne(6, "--menu-group 7", 24);
  WriteKeys({{15, 0}, {1000, 0x0004}});
  auto heldRun = Start(6, "--menu-group 7 --replay keys.bin", {24, 150});
  WriteKeys({{15, 0}, {84, 0x0004}, {1000, 0}});
  auto releasedRun = StartOne(6, "--menu-group 7 --replay keys.bin", 150);
  const std::vector<uint8_t> still = stillRun.get();
  const auto shots = heldRun.get();
  const std::vector<uint8_t>&moved = shots[0], &held = shots[1];
  const std::vector<uint8_t> released = releasedRun.get();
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
  auto listRun = StartOne(6, "--menu-group 8 --replay keys.bin", 140);
  auto keys = toOptions;
  keys.insert(keys.end(), {{52, kConfirm}, {75, kRight}, {100, kConfirm}});
  WritePresses(keys);
  const auto shots = Shots(6, "--menu-group 8 --replay keys.bin", {70, 95, 140});
  const std::vector<uint8_t> list = listRun.get();
  const std::vector<uint8_t>&open = shots[0], &moved = shots[1], &back = shots[2];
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
  const auto shots = Shots(6, "--menu-group 8 --replay keys.bin", {89, 113, 145});
  const std::vector<uint8_t>&filling = shots[0], &full = shots[1], &later = shots[2];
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
  // The second digit of the icon in cell c (texel 17, 11 of the picture, which
  // a screen sprite draws one pixel right and down of its corner): "2" lights
  // its top-left cell, "1" leaves it in the consumables' green.
  static bool ShowsItem2(const std::vector<uint8_t>& bmp, int c) {
    return Pixel(bmp, 282 + 33 * c + 1 + 17, 70 + 1 + 11) == std::array<int, 3>{255, 255, 255};
  }
};

TEST_F(ItemScreens, TheCursorMovesByTheCellPitchAndADropSwapsTheEntries) {
  auto stillRun = StartOne(6, "--menu-group 4", 60);
  WritePresses({{30, kPadRightBit}});
  auto onceRun = StartOne(6, "--menu-group 4 --replay keys.bin", 60);
  WritePresses({{30, kPadRightBit}, {36, kPadRightBit}});
  auto twiceRun = StartOne(6, "--menu-group 4 --replay keys.bin", 60);
  WritePresses({{30, kPadRightBit}, {36, kPadConfirmBit}, {42, kPadRightBit}, {48, kPadConfirmBit},
                {70, kPadCancelBit}});
  auto droppedRun = Start(6, "--menu-group 4 --replay keys.bin", {60, 100});
  auto againRun = StartOne(6, "--menu-group 4 --replay keys.bin", 100);
  WritePresses({{70, kPadCancelBit}});
  auto cancelRun = StartOne(6, "--menu-group 4 --replay keys.bin", 100);
  const std::vector<uint8_t> still = stillRun.get(), once = onceRun.get(), twice = twiceRun.get();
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

  const auto shots = droppedRun.get();
  const std::vector<uint8_t>&dropped = shots[0], &closed = shots[1];
  const std::vector<uint8_t> again = againRun.get();
  EXPECT_TRUE(ShowsItem2(dropped, 1));
  EXPECT_FALSE(ShowsItem2(dropped, 2));
  EXPECT_EQ(closed, again);
  // Cancel with nothing picked closes the menu: the grid is gone.
  EXPECT_NE(Changed(closed, dropped).right, -1);
  EXPECT_EQ(cancelRun.get(), closed);
}
