// The widget screen of the sample disc from the outside: a caption fading in
// over the grey frame, probed in its rectangle against its source picture,
// the button guide in the right-hand band, the command menu turned by UP and
// the save dialog's choice made by LEFT. The screen opens the menu
// pictures, so without them on the disc it stops naming the file.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"
#include "tests/integration/FreshFolder.h"
#include "tests/integration/ScreenPicture.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/KeyText.h"

namespace fs = std::filesystem;

namespace {

using screentest::kHeight;
using screentest::kWidth;
using screentest::Picture;
using screentest::ReadPng;
using screentest::Rgb;

// Spelled as the archive lists it: DiscHas compares the whole path, and the caption test looks for
// the same text in the missing-file message.
constexpr char kMenuPictures[] = "dvdtest/MainMenu_usa.tex";

// Gives an empty picture both when the file cannot be read and when it is not a whole-screen shot
// of 54 + 480 * 272 * 3 = 391734 bytes.
Picture ReadShot(const fs::path& path) {
  std::vector<uint8_t> bmp;
  std::string error;
  if (!writers::ReadWholeFile(path.string(), &bmp, &error)) return {};
  return screentest::ReadShot(bmp);
}

// The tolerance holds for each channel by itself and is inclusive, so 0 asks for the exact colour.
bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// An archive that cannot be read or listed counts as one without the file, so the error text is
// dropped and the callers take their missing-picture branch.
bool DiscHas(const std::string& path) {
  std::vector<uint8_t> image;
  std::vector<writers::ArchiveListing> listing;
  std::string error;
  if (!writers::ReadWholeFile(VOSK_SAMPLE_DISC_FOLDER "/PSP_GAME/USRDIR/REZOZIZ.ODO", &image, &error) ||
      !writers::ListArchive(image, &listing, &error))
    return false;
  return std::any_of(listing.begin(), listing.end(), [&](const auto& f) { return !f.isDir && f.path == path; });
}

class WidgetScreen : public FreshFolderTest {
 protected:
  WidgetScreen() : FreshFolderTest("widgets", "ms", /*perCase=*/true) {}

  // The screenshots of a headless run, in frame order.
  std::vector<Picture> Run(const std::string& widget, int frames, const std::string& shots, std::string* out,
                           const std::string& extra = "") {
    // A test may call this twice in one folder, and shots left from the first run would be counted
    // with the second's. Only .bmp files go, because the key file for this run is already there:
    // Keys is evaluated as an argument before this body starts.
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().extension() == ".bmp") fs::remove(e.path());
    // The extra text is appended as it stands, so it must begin with a space, as the result of
    // Keys does.
    testutil::CommandResult r = testutil::RunCommand(
        std::string(VOSK_BINARY) + " --headless --widget " + widget + " --frames " + std::to_string(frames) +
        " --screenshot-at " + shots + " --host " + folder_.string() + " --ms " + (folder_ / "ms").string() + extra);
    *out = r.out;
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().extension() == ".bmp") names.push_back(e.path());
    // A directory is listed in no particular order; the numbers in the names are zero-padded
    // (vosk00001.bmp), so sorting them as text gives the order the shots were taken in.
    std::sort(names.begin(), names.end());
    std::vector<Picture> pictures;
    // A failed run gives no pictures even if it wrote some, so the callers' size checks stop the
    // test and print its output.
    if (r.status != 0) return pictures;
    for (const fs::path& p : names) pictures.push_back(ReadShot(p));
    return pictures;
  }

  // A key file of button runs {frames, buttons} and no stick, replayed.
  std::string Keys(const std::string& name, const std::vector<std::pair<uint16_t, uint16_t>>& runs) {
    writers::KeyStreams keys;
    // A run is stored as its length less one: {3, 0x0008} becomes {2, 0x0008}. The length must be
    // at least 1, since 0 would wrap to 65535.
    for (auto [frames, buttons] : runs) keys.streams[writers::kKeyButtons].push_back({static_cast<uint16_t>(frames - 1), buttons});
    const std::vector<uint8_t> out = writers::KeyFileImage(keys);
    const fs::path path = folder_ / name;
    std::string error;
    EXPECT_TRUE(writers::WriteWholeFile(path.string(), out, &error)) << error;
    return " --replay " + path.string();
  }

};

// Looks at every second pixel of every second row, so the result is a lower bound, good only for
// "more than n" checks.
int DistinctColours(const Picture& p) {
  std::vector<uint32_t> seen;
  for (int y = 0; y < p.height; y += 2)
    for (int x = 0; x < p.width; x += 2) {
      const Rgb c = p.At(x, y);
      const uint32_t v = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
      if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
    }
  return static_cast<int>(seen.size());
}

// Two empty pictures are the same too; the menu and dialog tests rule that out by counting the
// colours of the first shot.
bool Same(const Picture& a, const Picture& b) { return a.width == b.width && a.rgb == b.rgb; }

TEST_F(WidgetScreen, ACaptionFadesInOverTheGreyFrame) {
  std::string out;
  // Without the pictures the run has to fail and name the file; that is checked before the test is
  // reported as skipped.
  if (!DiscHas(kMenuPictures)) {
    std::vector<Picture> none = Run("caption:1:in:20", 10, "5", &out);
    EXPECT_TRUE(none.empty());
    EXPECT_NE(out.find(std::string("missing file \"") + kMenuPictures + "\""), std::string::npos) << out;
    GTEST_SKIP() << kMenuPictures << " is not on the sample disc yet";
  }
  const Picture source = ReadPng(VOSK_SAMPLE_ART "/telop/b_01a.png");
  ASSERT_EQ(source.width, 256);
  ASSERT_EQ(source.height, 64);
  // One shot before the caption shows, one during the fade and one after it.
  std::vector<Picture> shots = Run("caption:1:in:20", 50, "5,20,45", &out);
  ASSERT_EQ(shots.size(), 3u) << out;
  const Rgb grey = shots[0].At(10, 10);
  EXPECT_NEAR(grey.r, 128, 8);
  int between = 0, strong = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 256; ++x) {
      const Rgb pic = source.At(x, y);
      // The caption's top left corner is at (113, 89). ASSERT stops at the first wrong pixel
      // instead of reporting up to 16384 of them.
      ASSERT_TRUE(Near(shots[0].At(113 + x, 89 + y), grey, 0)) << "frame 5 at " << x << ", " << y;
      ASSERT_TRUE(Near(shots[2].At(113 + x, 89 + y), pic, 8)) << "frame 45 at " << x << ", " << y;
      // Strictly between, where the picture is far from the grey.
      const Rgb mid = shots[1].At(113 + x, 89 + y);
      for (auto [g, p, m] :
           {std::tuple{grey.r, pic.r, mid.r}, std::tuple{grey.g, pic.g, mid.g}, std::tuple{grey.b, pic.b, mid.b}}) {
        // Channels close to the grey leave no clear room between the two ends. With grey 128 and
        // picture 200 the channel counts, and the middle shot must hold 137 to 191.
        if (std::abs(p - g) < 48) continue;
        ++strong;
        between += m > std::min(g, p) + 8 && m < std::max(g, p) - 8;
      }
    }
  // Keeps the next check from passing on a caption with hardly any strong channels, where 0 would
  // equal 0.
  EXPECT_GT(strong, 1000);
  EXPECT_EQ(between, strong) << "frame 20 lies between the grey and the caption";
  // The four points lie one pixel beyond each edge: the caption covers x 113 to 368 and y 89 to
  // 152.
  for (const Picture& shot : shots)
    for (auto [x, y] : {std::pair{112, 120}, std::pair{369, 120}, std::pair{200, 88}, std::pair{200, 153}})
      EXPECT_TRUE(Near(shot.At(x, y), grey, 0)) << x << ", " << y << " is outside the caption";
}

TEST_F(WidgetScreen, TheButtonGuideDrawsInTheRightHandBand) {
  if (!DiscHas(kMenuPictures)) GTEST_SKIP() << kMenuPictures << " is not on the sample disc yet";
  std::string out;
  std::vector<Picture> shots = Run("guide:0,1", 10, "5", &out);
  ASSERT_EQ(shots.size(), 1u) << out;
  const Rgb grey = shots[0].At(10, 200);
  int right = 0, left = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Pixels that differ at x >= 300 but below the top 40 rows are counted on neither side.
      if (Near(shots[0].At(x, y), grey, 0)) continue;
      if (x < 300)
        ++left;
      else if (y < 40)
        ++right;
    }
  EXPECT_GT(right, 200) << "icons and captions";
  EXPECT_EQ(left, 0) << "nothing left of x = 300";
}

// After its opening the wheel, bars and circles show; UP in frame 70 turns
// the wheel, so a later frame differs from a run without it.
TEST_F(WidgetScreen, TheCommandMenuTurnsWithUp) {
  if (!DiscHas(kMenuPictures)) GTEST_SKIP() << kMenuPictures << " is not on the sample disc yet";
  std::string out;
  // The idle run is replayed from a key file as well, so the button is the only difference between
  // the two runs; 1000 frames outlast the 120 of the run.
  std::vector<Picture> still = Run("command-menu", 120, "60,110", &out, Keys("none.bin", {{1000, 0}}));
  ASSERT_EQ(still.size(), 2u) << out;
  // 69 idle frames, then UP held for frames 70 to 72: the shot at 60 comes before the press and
  // the one at 110 well after it.
  std::vector<Picture> up = Run("command-menu", 120, "60,110", &out, Keys("up.bin", {{69, 0}, {3, 0x0008}, {1000, 0}}));
  ASSERT_EQ(up.size(), 2u) << out;
  EXPECT_GT(DistinctColours(still[0]), 8) << "not a uniform frame";
  EXPECT_TRUE(Same(still[0], up[0])) << "the same until UP";
  EXPECT_FALSE(Same(still[1], up[1])) << "UP turned the wheel";
}

// LEFT in frame 30 selects the first choice, which the frame shows.
TEST_F(WidgetScreen, TheSaveDialogChoosesWithLeft) {
  if (!DiscHas(kMenuPictures)) GTEST_SKIP() << kMenuPictures << " is not on the sample disc yet";
  std::string out;
  std::vector<Picture> still = Run("save-dialog", 60, "20,50", &out, Keys("none.bin", {{1000, 0}}));
  ASSERT_EQ(still.size(), 2u) << out;
  // 29 idle frames put the single frame of LEFT at frame 30, between the shots at 20 and 50.
  std::vector<Picture> left =
      Run("save-dialog", 60, "20,50", &out, Keys("left.bin", {{29, 0}, {1, 0x0001}, {1000, 0}}));
  ASSERT_EQ(left.size(), 2u) << out;
  EXPECT_GT(DistinctColours(still[0]), 2) << "the question and the choices over black";
  EXPECT_TRUE(Same(still[0], left[0]));
  EXPECT_FALSE(Same(still[1], left[1])) << "LEFT chose";
}

}  // namespace
