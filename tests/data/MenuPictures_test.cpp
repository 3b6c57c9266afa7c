// The menu-mode pictures of the sample disc ("dvdtest/MainMenu_usa.tex"):
// every record of the menu part table, in the US layout, lies inside its
// picture, and the panels and bars are drawn where their records cut them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "graphics/UiPartTables.h"
#include "platform/ge/GeImage.h"
#include "tests/common/RunCommand.h"

namespace {

namespace fs = std::filesystem;

// The pack's pictures in its order; the window manager puts them after its
// two fonts, so picture k is the records' picture 2 + k.
constexpr const char* kPictures[] = {"0-panels", "1-bars", "2-rings", "3-wheel"};

TEST(MenuPictures, EveryRecordOfTheMenuTableLiesInItsPicture) {
  ge::Image images[4];
  const fs::path out = fs::path(::testing::TempDir()) / ("menu-pictures-" + std::to_string(getpid()));
  fs::create_directories(out);
  for (int k = 0; k < 4; ++k) {
    const fs::path png = out / (std::string(kPictures[k]) + ".png");
    testutil::CommandResult r =
        testutil::RunCommand(std::string(VOSKTOOL_PATH) + " picture to-png " + VOSK_SAMPLE_PICTURES "/menu/" +
                             kPictures[k] + ".gim " + png.string());
    ASSERT_EQ(r.status, 0) << r.out;
    std::string error;
    ASSERT_TRUE(ge::ReadPng(png.string(), images[k], &error)) << error;
  }
  fs::remove_all(out);
  // The layout of the US edition the disc is (records 24 and 25 moved).
  SetupLanguageLayout(GetSystemConfig());
  int records = 0;
  for (int32_t i = 0;; ++i) {
    const CMUiPartRecord* r = GetPartRecord(1, i);
    if (!r) break;
    ++records;
    SCOPED_TRACE("record " + std::to_string(i));
    const int k = static_cast<int>(r->picture) - 2;
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 4);
    const ge::Image& img = images[k];
    EXPECT_LE(r->right, static_cast<float>(img.width));
    EXPECT_LE(r->bottom, static_cast<float>(img.height));
    EXPECT_GE(r->left, 0.0f);
    EXPECT_GE(r->top, 0.0f);
    if (k >= 2) continue;  // the rings are open in the middle
    const int x = static_cast<int>((r->left + r->right) / 2), y = static_cast<int>((r->top + r->bottom) / 2);
    EXPECT_GT(img.rgba[(static_cast<size_t>(y) * img.width + static_cast<size_t>(x)) * 4 + 3], 0)
        << "drawn at the record's centre (" << x << ", " << y << ")";
  }
  EXPECT_EQ(records, 31);
}

}  // namespace
