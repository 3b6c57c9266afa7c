// The four frame kinds over the recording sprite stand-in, and the help page
// driven through the manager.
#include "menu/MenuWinFrame.h"

#include <gtest/gtest.h>

#include <vector>

#include "MenuFixture.h"
#include "iface/CMSprite2D.h"
#include "menu/CMMenuHelpPage.h"
#include "menu/CMMenuMng.h"

namespace {

using menutest::MenuTest;

// Checks the window, waku, bar and tab frames by calling their functions directly and comparing
// the sprites they make with rectangles and colours worked out by hand. The second half works the
// help page as a player would, through requested groups, button presses and frames, and reads back
// its labels, colours and visibility. Frame tests go from create through layout, show or colour to
// release, since each frame owns sprites in the shared manager. Help tests first call Open, which
// needs its frames for the fades before the page can be judged.
struct Rect {
  float x, y;
  int w, h;
  bool operator==(const Rect&) const = default;
};

// Positions stay floats and sizes whole numbers, as the braces would reject a narrowing from float
// to int.
Rect RectOf(const CMSprite2D* s) { return {s->x, s->y, s->width, s->height}; }

// The pictures are registered in table order, so the index in the table is the texture set a
// sprite should carry. A name not in the table gives -1.
int SetOf(const char* name) {
  for (int i = 0; i < menutest::kPictureCount; ++i)
    if (std::string(menutest::kPictureNames[i]) == name) return i;
  return -1;
}

using MenuFrameTest = MenuTest;

TEST_F(MenuFrameTest, WindowFrameMadeFromPmenuwinWithItsFillBehind) {
  MenuWinFrame f;
  CreateMenuWinFrame(&f, 7, 50.0f);  // any style but 2 is style 1
  EXPECT_EQ(f.style, 1);
  const auto sprites = Sprites()->Sprites();
  ASSERT_EQ(sprites.size(), 9u);
  for (int i = 0; i < 8; ++i) {
    const CMSprite2D* s = f.pieces[i];
    // The pieces are made in order, so piece i is also the manager's sprite i.
    EXPECT_EQ(s, sprites[i]);
    EXPECT_EQ(s->textureSet, SetOf("pmenuwin"));
    EXPECT_EQ(s->flags, kSpriteAlive | kSpritePixelExact | kSpriteUvRect) << i;
    EXPECT_EQ(s->depth, 50.0f);
    ASSERT_NE(s->uvRect, nullptr);
    // The picture rectangle includes its right edge, hence the + 1; without it each piece would be
    // a pixel narrower than its picture.
    EXPECT_EQ(s->width, s->uvRect->right - s->uvRect->left + 1);
  }
  const CMSprite2D* fill = f.pieces[8];
  EXPECT_EQ(fill->flags, kSpriteAlive | kSpriteUntextured);
  // One deeper than the pieces, which puts the fill behind them.
  EXPECT_EQ(fill->depth, 51.0f);
  EXPECT_EQ(fill->a, 0.5f);

  // Shown with an offset: picture "pmenuwin" + 4 and the layer on every piece.
  ShowMenuWinFrame(&f, true, 4, 2);
  // Adding 4 to the base set works because the variants are registered straight after "pmenuwin".
  EXPECT_EQ(f.pieces[0]->textureSet, SetOf("pmenuwin4"));
  // The fill has no picture, so the offset must not reach it.
  EXPECT_EQ(fill->textureSet, 0xFFFF);
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(f.pieces[i]->flags & kSpriteVisible) << i;
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f.pieces[i]->layer, 2) << i;
  // The border takes only the alpha and keeps its own hue, so red stays 1. The fill takes the
  // colour at half the alpha: 0.8 * 0.5 = 0.4.
  SetMenuWinFrameColour(&f, 0.2f, 0.4f, 0.6f, 0.8f);
  EXPECT_EQ(f.pieces[3]->r, 1.0f);
  EXPECT_EQ(f.pieces[3]->a, 0.8f);
  EXPECT_EQ(fill->g, 0.4f);
  EXPECT_FLOAT_EQ(fill->a, 0.4f);

  ReleaseMenuWinFrame(&f);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f.pieces[i], nullptr);
  // Release clears the frame's pointers; the sprites are looked for in the manager only after its
  // next update.
  UpdateParticleMng();
  EXPECT_TRUE(Sprites()->Sprites().empty());
}

// One layout call with the nine rectangles it must give, in the order of the frame's pieces.
struct LayoutCase {
  const char* what;
  int style;
  float x, y, w, h;
  std::vector<Rect> pieces;  // top-left, left, bottom-left, top, bottom, top-right, right, bottom-right, fill
};

TEST_F(MenuFrameTest, WindowFrameLayouts) {
  // At the minimum the 6-pixel corners meet and the edges between them have length 0, so a request
  // for 1 x 1 still covers 12 x 12. In the stretched row the top adds up to 7 + 81 + 12 = 100 and
  // the left side to 7 + 27 + 6 = 40.
  const LayoutCase cases[] = {
      {"style 1 at its minimum", 1, 10, 20, 1, 1,
       {{10, 20, 6, 6}, {10, 26, 3, 0}, {10, 26, 6, 6}, {16, 20, 0, 3}, {16, 29, 0, 3},
        {16, 20, 6, 6}, {19, 26, 3, 0}, {16, 26, 6, 6}, {13, 23, 8, 8}}},
      {"style 2 stretched", 2, 0, 0, 100, 40,
       {{0, 0, 7, 7}, {0, 7, 3, 27}, {0, 34, 6, 6}, {7, 0, 81, 3}, {7, 37, 81, 3},
        {88, 0, 12, 7}, {92, 7, 8, 25}, {88, 32, 12, 7}, {3, 3, 91, 36}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    MenuWinFrame f;
    CreateMenuWinFrame(&f, c.style, 10.0f);
    LayoutMenuWinFrame(&f, c.x, c.y, c.w, c.h);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(RectOf(f.pieces[i]), c.pieces[i]) << i;
    ReleaseMenuWinFrame(&f);
  }
}

TEST_F(MenuFrameTest, WakuLayoutAndColours) {
  MenuWinFrame f;
  CreateWakuFrame(&f, 30.0f);
  EXPECT_EQ(f.pieces[0]->textureSet, SetOf("waku"));
  EXPECT_EQ(f.pieces[8]->a, 1.0f);
  LayoutWakuFrame(&f, 100, 50, 200, 100);
  // The fill starts 10 right and 8 down and is 18 narrower and 14 lower than the frame: 200 x 100
  // leaves 182 x 86. The minimum of 56 x 38 leaves 38 x 24 in the same way.
  EXPECT_EQ(RectOf(f.pieces[8]), (Rect{110, 58, 182, 86}));
  EXPECT_EQ(f.pieces[4]->y, 143.0f);  // the bottom edge
  // The corner ends where the frame does: 272 + 28 = 300 and 131 + 19 = 150.
  EXPECT_EQ(RectOf(f.pieces[7]), (Rect{272, 131, 28, 19}));
  LayoutWakuFrame(&f, 0, 0, 10, 10);  // never below 56 x 38
  EXPECT_EQ(RectOf(f.pieces[8]), (Rect{10, 8, 38, 24}));
  // The other way round from the window frame: here the border takes the hue and the fill's red
  // stays 0. The fill's alpha is again half, 0.3 from 0.6.
  SetWakuFrameColour(&f, 0.5f, 0.25f, 1.0f, 0.6f);
  EXPECT_EQ(f.pieces[1]->g, 0.25f);
  EXPECT_EQ(f.pieces[8]->r, 0.0f);
  EXPECT_FLOAT_EQ(f.pieces[8]->a, 0.3f);
  ShowWakuFrame(&f, true);
  EXPECT_TRUE(f.pieces[5]->flags & kSpriteVisible);
  EXPECT_EQ(f.pieces[5]->textureSet, SetOf("waku"));  // the waku keeps its picture
  ReleaseWakuFrame(&f);
}

TEST_F(MenuFrameTest, BarNeverShrinksAndIgnoresTheHue) {
  MenuWinFrame f;
  CreateMenuWinBar(&f, 2, 5.0f);
  CMSprite2D* bar = f.pieces[0];
  EXPECT_EQ(RectOf(bar), (Rect{0, 0, 4, 3}));
  LayoutMenuWinBar(&f, 5, 6, 1, 1);
  EXPECT_EQ(RectOf(bar), (Rect{5, 6, 4, 3}));
  // Each side keeps the largest size asked for so far, starting from 4 x 3, so the 20 x 2 that
  // follows changes nothing.
  LayoutMenuWinBar(&f, 5, 6, 40, 9);
  LayoutMenuWinBar(&f, 5, 6, 20, 2);
  EXPECT_EQ(RectOf(bar), (Rect{5, 6, 40, 9}));
  SetMenuWinBarColour(&f, 0.2f, 0.4f, 0.6f, 0.5f);
  EXPECT_EQ(bar->r, 1.0f);
  EXPECT_EQ(bar->g, 1.0f);
  EXPECT_EQ(bar->b, 1.0f);
  EXPECT_EQ(bar->a, 0.5f);
  ReleaseMenuWinBar(&f);
}

TEST_F(MenuFrameTest, TabLayoutsAndTheSlantedFill) {
  MenuWinFrame one, two;
  CreateMenuWinTab(&one, 1, 5.0f);
  CreateMenuWinTab(&two, 2, 5.0f);
  LayoutMenuWinTab(&one, 0, 0, 100, 30);
  LayoutMenuWinTab(&two, 0, 0, 100, 30);
  // The fill comes in two parts that join without a gap, 3 + 86 = 89 and then 6 more to 95. Style
  // 2 splits it at 83 instead, and its 12 wide end also reaches 95.
  EXPECT_EQ(RectOf(one.pieces[5]), (Rect{3, 3, 86, 28}));
  EXPECT_EQ(RectOf(one.pieces[6]), (Rect{89, 3, 6, 28}));
  EXPECT_EQ(RectOf(two.pieces[3]), (Rect{82, 0, 18, 17}));
  EXPECT_EQ(RectOf(two.pieces[5]), (Rect{3, 3, 80, 28}));
  EXPECT_EQ(RectOf(two.pieces[6]), (Rect{83, 0, 12, 31}));
  // Style 2 closes its fill with a triangle, which carries no picture rectangle; style 1 closes it
  // with a plain rectangle.
  EXPECT_TRUE(two.pieces[6]->flags & kSpriteTriangle);
  EXPECT_EQ(two.pieces[6]->uvRect, nullptr);
  EXPECT_EQ(two.pieces[6]->uv.bottom, 0xFFFF);
  EXPECT_FALSE(one.pieces[6]->flags & kSpriteTriangle);
  ReleaseMenuWinTab(&one);
  ReleaseMenuWinTab(&two);
}

TEST_F(MenuFrameTest, WithoutASpriteManagerTheFramesDoNothing) {
  CMParticleMng::Destroy();
  MenuWinFrame f;
  // No sprite can be made now, so each call after this one has to get past nine null pieces.
  CreateMenuWinFrame(&f, 1, 1.0f);
  LayoutMenuWinFrame(&f, 0, 0, 50, 50);
  ShowMenuWinFrame(&f, true, 0, 1);
  SetMenuWinFrameColour(&f, 1, 1, 1, 1);
  ReleaseMenuWinFrame(&f);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f.pieces[i], nullptr);
}

// The help page through the manager, as the player works it.
class MenuHelpTest : public MenuTest {
 protected:
  // Looked up afresh on each call; null while the current group has no help page, as with group 8
  // below.
  static CMMenuHelpPage* Help() { return static_cast<CMMenuHelpPage*>(CMMenuPage::Find(43)); }
  // The first ten frames let the group's fades land before Select is pressed, the second ten let
  // the help page come up fully.
  static void Open(int group) {
    CMMenuMng::RequestGroup(group);
    Frames(10);
    Press(kPadSelect);
    Frames(10);
  }
  static std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int i = 0; i < CMMenuHelpPage::kLines; ++i) out.push_back(Label(Help()->Line(i)));
    return out;
  }
  // The message file spells each message as its group and index, so group 38 should read "38.0",
  // "38.1" and so on.
  static std::vector<std::string> ListLines(int group) {
    std::vector<std::string> out;
    for (int i = 0; i < CMMenuHelpPage::kLines; ++i) out.push_back(std::to_string(group) + "." + std::to_string(i));
    return out;
  }
  // The index of the single white line, -1 when there is none and -2 when there are several, so a
  // cursor test also catches a second highlighted line.
  static int WhiteLine() {
    int white = -1;
    for (int i = 0; i < CMMenuHelpPage::kLines; ++i)
      if (Red(Help()->Line(i)) == 255) white = white == -1 ? i : -2;
    return white;
  }
};

TEST_F(MenuHelpTest, StatusScreenListsFourTopicsAndTheCursorWraps) {
  Open(1);
  ASSERT_TRUE(CMMenuMng::IsHelpOpen());
  EXPECT_EQ(Help()->shown, 1);
  EXPECT_EQ(Lines(), ListLines(38));
  EXPECT_EQ(Help()->topicCount, 4);
  EXPECT_EQ(WhiteLine(), 0);
  EXPECT_EQ(Red(Help()->Line(1)), 128);
  EXPECT_TRUE(Visible(Help()->Root()));
  EXPECT_FALSE(Visible(Help()->Counter()));
  // The fourth press goes from the last topic back to the first.
  const std::vector<int> cursors = {1, 2, 3, 0};
  for (int expected : cursors) {
    Press(kPadDown);
    EXPECT_EQ(Help()->cursor, expected);
    EXPECT_EQ(WhiteLine(), expected);
  }
  Press(kPadUp);
  EXPECT_EQ(Help()->cursor, 3);
}

TEST_F(MenuHelpTest, ElementTopicTurnsItsTwoPagesAndShowsTheIcons) {
  Open(2);
  Press(kPadDown);
  Press(kPadDown);
  Press(kPadConfirm);
  // The open topic counts from 1, since 0 stands for the list: cursor 2 opens topic 3.
  EXPECT_EQ(Help()->openTopic, 3);
  EXPECT_EQ(Lines(), ListLines(50));
  EXPECT_TRUE(Visible(Help()->Counter()));
  EXPECT_EQ(Label(Help()->Counter()), "26.0");
  EXPECT_EQ(WhiteLine(), -2);  // every line of a topic is white
  CMMenuHelpPanel* panel = Help()->Panel();
  for (int i = 0; i < CMMenuHelpPanel::kIcons; ++i) EXPECT_FALSE(panel->Icon(i)->flags & kSpriteVisible);

  Press(kPadRight);
  EXPECT_EQ(Help()->page, 1);
  // The second page goes on at message 9 of the topic's group.
  EXPECT_EQ(Label(Help()->Line(0)), "50.9");
  EXPECT_EQ(Label(Help()->Counter()), "26.1");
  for (int i = 0; i < CMMenuHelpPanel::kIcons; ++i) {
    EXPECT_TRUE(panel->Icon(i)->flags & kSpriteVisible) << i;
    EXPECT_EQ(panel->Icon(i)->layer, 2);
    EXPECT_EQ(panel->Icon(i)->x, Help()->Root()->GetX() + 24.0f);
  }
  // Turning past the last page stays on it; the pages do not wrap as the cursor does.
  Press(kPadRight);
  EXPECT_EQ(Help()->page, 1);
  Press(kPadLeft);
  EXPECT_EQ(Help()->page, 0);

  Press(kPadCancel);
  EXPECT_EQ(Help()->openTopic, 0);
  // The list comes back with the cursor on the topic just read.
  EXPECT_EQ(Help()->cursor, 2);
  EXPECT_TRUE(CMMenuMng::IsHelpOpen());
  Press(kPadCancel);
  EXPECT_FALSE(CMMenuMng::IsHelpOpen());
  // The help counts as closed right after the press, but the page is checked for being hidden only
  // once these frames have run.
  Frames(9);
  EXPECT_EQ(Help()->shown, 0);
  EXPECT_FALSE(Visible(Help()->Root()));
}

TEST_F(MenuHelpTest, HelpPanelFrameLiesAboveTheOtherPages) {
  Open(1);
  const MenuWinFrame& frame = Help()->Panel()->Frame();
  EXPECT_EQ(frame.style, 2);
  EXPECT_EQ(frame.pieces[0]->layer, 2);
  EXPECT_EQ(frame.pieces[0]->textureSet, SetOf("pmenuwin4"));
  EXPECT_EQ(RectOf(frame.pieces[0]), (Rect{10, 68, 7, 7}));
  // A style 2 fill is 9 narrower than its frame, as in the layout case where 100 gives 91, so the
  // panel is 464 wide.
  EXPECT_EQ(frame.pieces[8]->width, 464 - 9);
  EXPECT_EQ(Help()->Root()->GetX(), 10.0f);
  // Steady at alphaMax 1.5: the fill at half of it, the root opaque.
  EXPECT_FLOAT_EQ(frame.pieces[8]->a, 0.75f);
  EXPECT_EQ(Alpha(Help()->Root()), 255);
  EXPECT_EQ(Help()->steadyShown, 1);
}

TEST_F(MenuHelpTest, SelectClosesAndTheSystemMenuHasNoHelp) {
  Open(6);
  EXPECT_EQ(Help()->topicCount, 1);
  Press(kPadSelect);
  EXPECT_FALSE(CMMenuMng::IsHelpOpen());
  CMMenuMng::RequestGroup(8);
  // Time for group 6 to leave and group 8 to become the current one before Select is tried.
  Frames(20);
  EXPECT_EQ(CMMenuMng::GetCurrentGroup(), 8);
  Press(kPadSelect);
  EXPECT_FALSE(CMMenuMng::IsHelpOpen());
  EXPECT_EQ(Help(), nullptr);
}

}  // namespace
