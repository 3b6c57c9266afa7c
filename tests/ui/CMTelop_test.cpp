// Captions: the picture path by language, the centred quad, the default and
// eased fades with their ends, and a caption drawn by our graphics engine
// over a grey frame.
#include <gtest/gtest.h>

#ifdef VOSK_SAMPLE_FILES
#include <png.h>
#endif

#include <cstring>
#include <memory>
#include <vector>

#include "tests/common/TruecolourPicture.h"
#include "tests/ui/UiFixture.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/PictureWriter.h"
#include "ui/CMTelopImp.h"
#include "ui/CMWindowPart.h"

namespace {

// Left half red, right half blue, opaque.
std::vector<uint8_t> Plate(uint16_t w, uint16_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    // The low byte is red and the high byte alpha, the same order in which uitest::Pixel is
    // compared below. An odd width would give its middle column to blue.
    const uint32_t rgba = (i % w) < w / 2u ? 0xFF0000FFu : 0xFFFF0000u;
    std::memcpy(&px[i * 4], &rgba, 4);
  }
  return testutil::TruecolourPicture(w, h, std::move(px));
}

class Caption : public uitest::WithManager {
 protected:
  // The plates have to be written before a test makes caption 1 or 27, whose American paths these
  // are. Their different sizes let the centring test tell a computed position from a fixed one.
  void SetUp() override {
    uitest::WithManager::SetUp();
    uitest::TheWorld().Write("Telop/usa/b_01a.gim", Plate(256, 64));
    uitest::TheWorld().Write("Telop/usa/t_01a.gim", Plate(128, 32));
  }
  // The cast gives the tests the path, level and corners of the implementation. The caller owns
  // the caption, and a null from Create stays null, so a test can still check for it.
  static std::unique_ptr<CMTelopImp> Make(int32_t id) {
    return std::unique_ptr<CMTelopImp>(static_cast<CMTelopImp*>(CMTelop::Create(id)));
  }
  // The levels of n updates.
  static std::vector<int32_t> Levels(CMTelopImp* c, int n) {
    // Each level is read after its update, so the first entry is the level after one step and not
    // the starting level.
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) {
      c->Update();
      out.push_back(c->GetLevel());
    }
    return out;
  }
};

TEST_F(Caption, PathsByLanguageAndIdsOutsideTheTable) {
  char path[48];
  struct Case {
    int32_t id;
    int language;
    const char* path;
  };
  // Languages outside the table, 9 and -1 here, fall back to the Japanese folder. Id 0 has an
  // empty name, which leaves just the extension, and 36 is the last id that gives a path.
  const Case cases[] = {
      {0, 0, "Telop/jpn/.gim"},       {1, 1, "Telop/usa/b_01a.gim"},       {27, 1, "Telop/usa/t_01a.gim"},
      {36, 8, "Telop/spa/dead.gim"},  {28, 3, "Telop/kor/nettelop01.gim"}, {35, 9, "Telop/jpn/gogyou_ev.gim"},
      {21, -1, "Telop/jpn/sp_01.gim"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(CMTelopImp::BuildPath(c.id, c.language, path, sizeof path)) << c.id;
    EXPECT_STREQ(path, c.path);
  }
  EXPECT_FALSE(CMTelopImp::BuildPath(37, 1, path, sizeof path));
  EXPECT_EQ(CMTelop::Create(37), nullptr);
  EXPECT_EQ(CMTelop::Create(-1), nullptr);
  {
    uitest::LanguageScope japanese(0);
    auto empty = Make(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty->GetPath(), "Telop/jpn/.gim");
    EXPECT_FALSE(empty->HasPicture());
    // The fade is started and stepped so that the blank frame comes from the missing picture and
    // not from a caption that was never shown.
    empty->FadeIn(0);
    empty->Update();
    uitest::RenderFrame([&](VtgPacket* p) { empty->Draw(p); });
    EXPECT_EQ(uitest::Covered().x1, 0) << "no picture, nothing drawn";
  }
}

TEST_F(Caption, CentredAcrossTheScreenAndInItsTopRows) {
  struct Case {
    int32_t id;
    float x0, y0, x1, y1;
  };
  // Both rectangles are centred on (241, 121). For the 256 wide plate the left edge is (480 - 256)
  // / 2 + 1 = 113 and the right edge 113 + 256 = 369; the 128 wide one starts at 177.
  for (const Case& c : {Case{1, 113, 89, 369, 153}, Case{27, 177, 105, 305, 137}}) {
    auto caption = Make(c.id);
    ASSERT_TRUE(caption->HasPicture()) << c.id;
    EXPECT_EQ(caption->GetState(), CMTelop::kHidden);
    EXPECT_FLOAT_EQ(caption->GetCorner1().x, c.x0);
    EXPECT_FLOAT_EQ(caption->GetCorner1().y, c.y0);
    EXPECT_FLOAT_EQ(caption->GetCorner2().x, c.x1);
    EXPECT_FLOAT_EQ(caption->GetCorner2().y, c.y1);
  }
}

TEST_F(Caption, DefaultModeWaitsHalfTheFramesThenStepsBySixteen) {
  auto caption = Make(1);
  caption->FadeIn(20);
  // Half of 20 frames is a delay of ten updates at level 0. Then come 16, 32 and so on to 240, and
  // the sixteenth step is held at 255 instead of 256.
  std::vector<int32_t> want(10, 0);
  for (int i = 1; i <= 16; ++i) want.push_back(i < 16 ? 16 * i : 255);
  EXPECT_EQ(Levels(caption.get(), 26), want);
  EXPECT_TRUE(caption->IsFadeDone());
  EXPECT_EQ(caption->GetState(), CMTelop::kFadingIn) << "stays 2 when shown";
  // Update returns true for the end of a fade-out; a finished fade-in shows in IsFadeDone instead.
  EXPECT_FALSE(caption->Update());
}

TEST_F(Caption, EasedFadeInLandsOnFullLevel) {
  auto caption = Make(1);
  caption->SetMode(0);
  caption->FadeIn(8);
  std::vector<int32_t> want;
  // Each step is an eighth of what is left, rounded down: 255 / 8 = 31, then 224 / 8 = 28 for 59,
  // then 196 / 8 = 24 for 83. At 248 the remaining 7 / 8 is 0, so without a final jump to 255 the
  // fade would never finish.
  for (int32_t level = 0, step; (step = (255 - level) / 8) > 0;) want.push_back(level += step);
  ASSERT_EQ(std::vector<int32_t>(want.begin(), want.begin() + 3), (std::vector<int32_t>{31, 59, 83}));
  ASSERT_EQ(want.back(), 248) << "where the step becomes 0";
  want.push_back(255);
  const std::vector<int32_t> got = Levels(caption.get(), static_cast<int>(want.size()));
  EXPECT_EQ(got, want);
  EXPECT_TRUE(caption->IsFadeDone());
  caption->FadeIn(0);  // a duration of 0: at once
  caption->Update();
  EXPECT_EQ(caption->GetLevel(), 255);
}

TEST_F(Caption, FadeOutEndsHiddenAndReportsItOnce) {
  struct Case {
    int32_t mode, frames, updates;  // updates until state 0
  };
  // Default: 2 of delay, then 255 - 16 x 16 < 0; eased 8: down to a level
  // below 8; eased 0 (and below): at once.
  for (const Case& c : {Case{-1, 4, 18}, Case{0, 0, 1}, Case{5, -3, 1}}) {
    SCOPED_TRACE(c.mode);
    auto caption = Make(1);
    caption->SetMode(c.mode);
    caption->FadeIn(0);
    // Twenty updates are more than the sixteen steps of the default mode, so each fade-out starts
    // from full level.
    for (int i = 0; i < 20; ++i) caption->Update();
    caption->FadeOut(c.frames);
    int done = 0, at = 0;
    // The loop runs well past the expected end, so a second report would raise the count to 2 and
    // move the recorded update.
    for (int i = 1; i <= 40; ++i) {
      if (caption->Update()) ++done, at = i;
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(at, c.updates);
    EXPECT_EQ(caption->GetState(), CMTelop::kHidden);
    EXPECT_EQ(caption->GetLevel(), 0);
    EXPECT_FALSE(caption->IsFadeDone());
    uitest::RenderFrame([&](VtgPacket* p) { caption->Draw(p); });
    EXPECT_EQ(uitest::Covered().x1, 0) << "nothing drawn after the fade-out";
  }
  auto eased = Make(1);
  eased->SetMode(0);
  eased->FadeOut(8);
  // The limit of 100 makes a fade that never reports its end fail the test instead of hanging it.
  int updates = 0;
  while (!eased->Update() && updates < 100) ++updates;
  EXPECT_LT(updates, 100) << "an eased fade-out ends";
  EXPECT_EQ(eased->GetLevel(), 0);
}

// Drawn over a grey frame: grey while hidden, the picture at full level,
// a blend of both between.
TEST_F(Caption, DrawnOverAGreyFrame) {
  auto caption = Make(1);
  auto* grey = new CMWindowRect;
  grey->SetPosition(-1, -1);
  grey->SetWidth(480);
  grey->SetHeight(272);
  grey->SetColorPacked(0xFF808080);
  // The grey goes first because the caption is blended over what is already in the frame. The
  // captures are by reference, so each call draws the caption at its current level.
  auto frame = [&] {
    uitest::RenderFrame([&](VtgPacket* p) {
      grey->Draw(p);
      caption->Draw(p);
    });
  };
  caption->SetMode(0);
  caption->FadeIn(2);
  frame();
  EXPECT_EQ(uitest::Pixel(150, 120) & 0xFFFFFF, 0x808080u) << "hidden until its first update";
  caption->Update();  // 127
  frame();
  // At level 127 of 255 the red plate covers about half of the grey: red rises from 0x80 towards
  // 0xFF while green falls from 0x80 towards 0.
  const uint32_t half = uitest::Pixel(150, 120);
  EXPECT_GT(half & 0xFF, 0x80u);
  EXPECT_LT(half & 0xFF, 0xFFu);
  EXPECT_LT(half >> 8 & 0xFF, 0x80u);
  caption->FadeIn(1);
  caption->Update();  // 255
  frame();
  // The points lie on both sides of each edge. Columns 113 to 240 are red and 241 to 368 blue,
  // rows 89 to 152 belong to the picture, and the second corner (369, 153) is already outside.
  for (auto [x, y, want] :
       {std::tuple{113, 89, 0x0000FFu}, std::tuple{240, 152, 0x0000FFu}, std::tuple{241, 89, 0xFF0000u},
        std::tuple{368, 152, 0xFF0000u}, std::tuple{112, 120, 0x808080u}, std::tuple{369, 120, 0x808080u},
        std::tuple{200, 88, 0x808080u}, std::tuple{200, 153, 0x808080u}})
    EXPECT_EQ(uitest::Pixel(x, y) & 0xFFFFFF, want) << x << ", " << y;
  delete grey;
}

#ifdef VOSK_SAMPLE_FILES
// The sample disc's captions as the game draws them, every pixel of the
// rectangle against the picture they were made from.
TEST_F(Caption, TheSampleCaptionsShowTheirPictures) {
  for (const char* name : {"b_01a", "t_01a", "dead"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> gim;
    std::string error;
    ASSERT_TRUE(writers::ReadWholeFile(std::string(VOSK_SAMPLE_FILES "/Telop/usa/") + name + ".gim", &gim, &error))
        << error;
    // Each picture is stored under the name that id 36 loads, so one id shows all three. The write
    // must come before Make.
    uitest::TheWorld().Write("Telop/usa/dead.gim", gim);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(
        png_image_begin_read_from_file(&image, (std::string(VOSK_SAMPLE_ART "/telop/") + name + ".png").c_str()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    // The comparison below indexes rows of 256 pixels and expects the top left corner at (113,
    // 89), which holds for this size alone.
    ASSERT_EQ(image.width, 256u);
    ASSERT_EQ(image.height, 64u);

    auto caption = Make(36);
    ASSERT_TRUE(caption->HasPicture());
    caption->SetMode(0);
    // An eased duration of 1 takes the whole distance in one update. Full level is needed because
    // any blend with the grey would break the exact comparison.
    caption->FadeIn(1);
    caption->Update();
    auto* grey = new CMWindowRect;
    grey->SetPosition(-1, -1);
    grey->SetWidth(480);
    grey->SetHeight(272);
    grey->SetColorPacked(0xFF808080);
    uitest::RenderFrame([&](VtgPacket* p) {
      grey->Draw(p);
      caption->Draw(p);
    });
    // Mismatches are counted and checked once, so a wrong picture gives one failure and not up to
    // 16384. Alpha is masked out on both sides.
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 256; ++x) {
        uint32_t want;
        std::memcpy(&want, &rgba[(y * 256 + x) * 4], 4);
        wrong += (uitest::Pixel(113 + x, 89 + y) & 0xFFFFFF) != (want & 0xFFFFFF);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(uitest::Pixel(112, 100) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(uitest::Pixel(369, 152) & 0xFFFFFF, 0x808080u);
    delete grey;
  }
}
#endif

}  // namespace
