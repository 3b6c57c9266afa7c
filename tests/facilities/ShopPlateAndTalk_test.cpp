// The name plate's slide and pictures by kind and language, and the talk
// window's states, geometry by language and item box.
#include <memory>

#include "ShopWidgetFixture.h"
#include "core/CMSystemConfig.h"
#include "facilities/CMShopMessageWindow.h"
#include "facilities/CMShopNamePlate.h"
#include "ui/CMWindowMessage.h"

namespace {

class PlateAndTalkTest : public shoptest::ShopWidgetTest {
 protected:
  void TearDown() override {
    CMSystemConfig::SetHostLanguage(-1);
    ShopWidgetTest::TearDown();
  }
};

TEST_F(PlateAndTalkTest, NamePlateSlidesDownInFifteenFrames) {
  CMShopNamePlate plate(0);
  plate.Show(true);
  EXPECT_EQ(plate.GetY(), 0);
  EXPECT_FALSE(plate.IsDone());
  plate.SlideIn(1);
  int32_t last = -101, frames = 0;
  while (!plate.IsDone() && frames < 40) {
    plate.Update();
    ++frames;
    EXPECT_GE(plate.GetY(), last);
    if (frames == 1) {
      EXPECT_EQ(plate.GetY(), -100);
    }
    if (frames == 8) plate.SlideIn(1);  // ignored: the slide keeps its course
    last = plate.GetY();
  }
  EXPECT_EQ(frames, 16);  // fifteen frames of slide, settled in the next
  EXPECT_EQ(plate.GetY(), 0);
  EXPECT_EQ(plate.Sprite(1)->y, 4);
  plate.Update();
  EXPECT_TRUE(plate.IsDone());  // until the next slide
  plate.SlideIn(1);
  EXPECT_FALSE(plate.IsDone());
}

TEST_F(PlateAndTalkTest, NamePlatePicturesByKindAndLanguage) {
  struct Case {
    int32_t kind, language;
    int32_t nameSet, nameTop, nameWidth, endSet;
    uint16_t bandLeft;
  } cases[] = {
      {0, 0, 85, 0, 112, 207, 2},   {1, 1, 205, 32, 144, 207, 62}, {2, 3, 85, 32, 136, 207, 22},
      {3, 1, 249, 0, 144, 250, 2}, {5, 5, 206, 0, 144, 207, 82},  {6, 8, 206, 32, 144, 207, 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CMSystemConfig::SetHostLanguage(c.language);
    CMShopNamePlate plate(c.kind);
    const CMSprite2D* name = plate.Sprite(0);
    EXPECT_EQ(name->textureSet, c.nameSet);
    EXPECT_EQ(name->uv.top, c.nameTop);
    EXPECT_EQ(name->width, c.nameWidth);
    EXPECT_EQ(plate.GetNameWidth(), c.nameWidth);
    EXPECT_EQ(name->x, 90 - c.nameWidth / 2);  // centred at x = 90
    EXPECT_EQ(plate.Sprite(4)->textureSet, c.endSet);
    EXPECT_EQ(plate.Sprite(5)->textureSet, c.endSet);
    EXPECT_EQ(plate.Sprite(6)->textureSet, c.endSet);
    EXPECT_EQ(plate.Sprite(5)->uv.left, c.bandLeft);
    EXPECT_EQ(plate.Sprite(5)->width, 176);
    EXPECT_EQ(plate.Sprite(3)->width, 272);
  }
}

// Runs the talk window until it is done, pressing confirm now and then in
// case the page waits for it; the number of frames, or -1.
int32_t RunUntilDone(CMShopMessageWindow& w) {
  for (int32_t f = 0; f < 600; ++f) {
    const uint16_t held = f % 20 == 19 ? kPadConfirm : 0;
    const input::ControllerSample s = {menutest::HostButtons(held), input::kStickCentre, input::kStickCentre};
    input::SetScript(&s, 1);
    GetPadMng()->Update();
    w.Update();
    if (w.IsDone()) return f;
  }
  return -1;
}

TEST_F(PlateAndTalkTest, TalkRunsFromTypingToDoneForOneFrame) {
  CMShopMessageWindow w;
  w.Show(true);
  EXPECT_EQ(w.GetState(), CMShopMessageWindow::kIdle);
  w.Update();
  EXPECT_EQ(w.GetState(), CMShopMessageWindow::kIdle);
  w.Talk(131, 20, true, false);
  EXPECT_EQ(w.GetState(), CMShopMessageWindow::kTyping);
  ASSERT_GE(RunUntilDone(w), 0);
  EXPECT_EQ(w.GetState(), CMShopMessageWindow::kDone);
  w.Update();
  EXPECT_FALSE(w.IsDone());
  EXPECT_EQ(w.GetState(), CMShopMessageWindow::kIdle);

  // A new talk while one types starts over; clear and show-now go idle at once.
  w.TalkNumber(131, 21, 5, false, false);
  w.Update();
  w.Talk(131, 22, false, false);
  EXPECT_EQ(w.GetState(), CMShopMessageWindow::kTyping);
  EXPECT_FALSE(w.Message()->IsIdle());
  w.Clear();
  EXPECT_EQ(w.GetState(), CMShopMessageWindow::kIdle);
  w.TalkNumbers3(131, 23, 1, 2, 3, false, false);
  w.ShowPageNow();
  EXPECT_EQ(w.GetState(), CMShopMessageWindow::kIdle);
}

TEST_F(PlateAndTalkTest, TalkGeometryByLanguage) {
  struct Case {
    int32_t language, x, y;
  } cases[] = {{0, 48, 190}, {2, 48, 190}, {3, 48, 190}, {1, 0, 183}, {4, 0, 183}, {8, 0, 183}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    CMSystemConfig::SetHostLanguage(c.language);
    CMShopMessageWindow w;
    EXPECT_EQ(w.GetX(), c.x);
    EXPECT_EQ(w.GetY(), c.y);
    // The item box stands 14 pixels in from the window's left.
    EXPECT_EQ(w.BoxSprite(1)->x, c.x + 14);
    EXPECT_EQ(w.BoxSprite(0)->x, c.x + 21);
  }
}

TEST_F(PlateAndTalkTest, ItemBoxKeepsItsPictureForNoItem) {
  CMShopMessageWindow w;
  EXPECT_EQ(w.BoxSprite(0)->textureSet, 113);
  EXPECT_FALSE(w.BoxSprite(0)->flags & kSpriteVisible);
  w.SetItemIcon(7);
  EXPECT_EQ(w.BoxSprite(0)->textureSet, 119);
  w.SetItemIcon(0);
  EXPECT_EQ(w.BoxSprite(0)->textureSet, 119);
  w.SetItemIcon(300);
  EXPECT_EQ(w.BoxSprite(0)->textureSet, 119);
  w.ShowItemIcon(true);
  for (int32_t i = 0; i < CMShopMessageWindow::kBoxSprites; ++i)
    EXPECT_TRUE(w.BoxSprite(i)->flags & kSpriteVisible) << i;
  EXPECT_EQ(w.BoxSprite(9)->textureSet, 204);
  w.ShowItemIcon(false);
  EXPECT_FALSE(w.BoxSprite(3)->flags & kSpriteVisible);
}

}  // namespace
