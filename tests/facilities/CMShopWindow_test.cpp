// The facility windows: row and page moves with their sounds, the row count
// of a page, the list columns, the page indicator and the frame's geometry.
#include "facilities/CMShopWindow.h"

#include <algorithm>

#include "ShopWidgetFixture.h"

namespace {

using ShopWindowTest = shoptest::ShopWidgetTest;
using Sounds = std::vector<int32_t>;

// A visible, active list window of n entries, three rows a page.
void Fill(CMShopListWindow& w, int32_t entries, int32_t pages) {
  w.Reset();
  w.SetPosition(40, 60);
  // Entry i gets the count i + 1 and the price 100 * (i + 1). Entry 1 gets the count -1 instead,
  // to test a row that shows no count.
  for (int32_t i = 0; i < entries; ++i) w.SetEntry(i, 23, i, i == 1 ? -1 : i + 1, 100 * (i + 1));
  w.SetRowsPerPage(3);
  w.SetPageCount(pages);
  w.ShowCountColumn(true);
  w.SetVisible(true);
  w.SetActive(true);
}

// The steps form one walk, each starting where the one before ended, so their order matters. Rows
// count from 0 and pages from 1.
TEST_F(ShopWindowTest, RowsAndPagesMoveWithTheirSounds) {
  CMShopListWindow w;
  Fill(w, 8, 3);  // pages of 3, 3 and 2 entries
  Frame(w);
  TakeSounds();
  struct Step {
    const char* what;
    uint16_t key;
    int32_t row, page;
    Sounds sounds;
    // Set only by up and down, and only when the cursor went somewhere; left and right turn the
    // page without setting it.
    bool moved;
  } steps[] = {
      {"up on row 0 of page 1", kPadUp, 0, 1, {}, false},
      {"down", kPadDown, 1, 1, {367}, true},
      {"down to the last row", kPadDown, 2, 1, {367}, true},
      {"down turns the page", kPadDown, 0, 2, {371, 367}, true},
      {"up on row 0 of page 2", kPadUp, 2, 1, {371}, true},
      {"right turns forward", kPadRight, 0, 2, {371}, false},
      {"right again", kPadRight, 0, 3, {371}, false},
      {"down on the last page", kPadDown, 1, 3, {367}, true},
      {"down on its last row", kPadDown, 1, 3, {}, false},
      {"right on the last page", kPadRight, 1, 3, {}, false},
      {"left turns back to row 0", kPadLeft, 0, 2, {371}, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Tap(w, s.key);
    EXPECT_EQ(w.GetRow(), s.row);
    EXPECT_EQ(w.GetPage(), s.page);
    // Going down over a page end plays the page sound and then the row sound, while going up over
    // one plays the page sound alone.
    EXPECT_EQ(TakeSounds(), s.sounds);
    EXPECT_EQ(w.TakeMoved(), s.moved);
    // Taking the flag also clears it, so a second read gives false.
    EXPECT_FALSE(w.TakeMoved());
    // The index runs over all pages: row 1 of page 3 is 1 + 3 * 2 = 7, the last of the eight
    // entries.
    EXPECT_EQ(w.GetIndex(), s.row + 3 * (s.page - 1));
  }
  // The loop never took this flag, so it is still set from the page turns.
  EXPECT_TRUE(w.TakePageTurned());
  EXPECT_FALSE(w.TakePageTurned());
  Tap(w, kPadConfirm);
  EXPECT_TRUE(w.TakeConfirmed());
  EXPECT_FALSE(w.TakeConfirmed());
  EXPECT_EQ(TakeSounds(), Sounds{369});
}

TEST_F(ShopWindowTest, UpFromPageTwoLandsOnTheLastFilledRow) {
  CMShopListWindow w;
  Fill(w, 5, 2);
  w.SetEntry(2, 0, 0, 0, 0);  // page 1 holds two rows before its first empty entry
  w.SetPage(2);
  Frame(w);
  TakeSounds();
  Tap(w, kPadUp);
  EXPECT_EQ(w.GetPage(), 1);
  // Page 1 has three places but only two filled rows, so the cursor lands on row 1 and not on the
  // empty row 2.
  EXPECT_EQ(w.GetRow(), 1);
  EXPECT_EQ(w.GetRowCount(), 2);
  EXPECT_EQ(TakeSounds(), Sounds{371});
}

TEST_F(ShopWindowTest, AnInactiveWindowIgnoresKeys) {
  CMShopListWindow w;
  Fill(w, 8, 3);
  // Fill makes the window active, so this has to come after it. The window stays visible and only
  // stops listening.
  w.SetActive(false);
  Tap(w, kPadDown);
  Tap(w, kPadConfirm);
  EXPECT_EQ(w.GetRow(), 0);
  EXPECT_FALSE(w.TakeConfirmed());
  EXPECT_TRUE(TakeSounds().empty());
}

TEST_F(ShopWindowTest, RowCountStopsAtTheFirstEmptyEntry) {
  CMShopChoiceWindow c;
  c.SetPosition(10, 20);
  c.SetRowsPerPage(3);
  c.SetEntry(0, 131, 20);
  c.SetEntry(1, 131, 21);
  c.SetVisible(true);
  Frame(c);
  EXPECT_EQ(c.GetRowCount(), 2);
  // A label joins the two numbers given to SetEntry with a point.
  EXPECT_EQ(Label(c.RowText(0)), "131.20");
  EXPECT_EQ(Label(c.RowText(2)), "");
  c.SetPage(2);  // entries 3..5, all empty
  Frame(c);
  EXPECT_EQ(c.GetRowCount(), 0);
  EXPECT_EQ(Label(c.RowText(0)), "");
  // A colour given stays with the entry; none keeps it.
  const uint8_t red[4] = {255, 0, 0, 255};
  c.SetPage(1);
  c.SetEntry(0, 131, 22, red);
  c.SetEntry(0, 131, 23);
  // The rows were already built by earlier frames, so the window is marked as changed before the
  // frame that must show the new entry.
  c.MarkChanged(true);
  Frame(c);
  EXPECT_EQ(Label(c.RowText(0)), "131.23");
  EXPECT_EQ(Red(c.RowText(0)), 255);
}

TEST_F(ShopWindowTest, ListColumnsShowCountsAndPrices) {
  CMShopListWindow w;
  Fill(w, 3, 1);
  w.ShowPriceColumn(true);
  Frame(w);
  EXPECT_EQ(Label(w.NameText(0)), "23.0");
  EXPECT_EQ(Label(w.CountText(0)), "131.5");
  EXPECT_EQ(Label(w.CountText(1)), "");  // a count of -1
  EXPECT_EQ(Label(w.PriceText(2)), "131.6");
  // The name column of the second layout is 10 cells, then count and price.
  EXPECT_EQ(w.Frame()->GetInnerWidth(), 160 + 46 + 32);
  // The frame adds 14 on each side: 14 + 238 + 14 = 266.
  EXPECT_EQ(w.GetOuterWidth(), 14 + 238 + 14);
  // Rows are 16 high and the last one drops 2: 14 + 48 - 2 + 13 = 73.
  EXPECT_EQ(w.GetOuterHeight(), 14 + 3 * 16 - 2 + 13);
  w.ShowCountColumn(false);
  w.MarkChanged(true);
  Frame(w);
  EXPECT_EQ(Label(w.CountText(0)), "");
  // Hiding the count column gives its 46 back, so the width falls from 238 to 192.
  EXPECT_EQ(w.Frame()->GetInnerWidth(), 160 + 32);
}

TEST_F(ShopWindowTest, PageIndicatorDropsItsFillersAtTenPages) {
  CMShopListWindow w;
  Fill(w, 30, 10);
  w.ShowPageIndicator(true);
  w.SetPage(9);
  Frame(w);
  // The current page and the page total each have their own filler cell. At page 9 of 10 only the
  // current page is one digit short.
  EXPECT_EQ(Label(w.IndicatorText(2)), "131.1");  // page 9: filler
  EXPECT_EQ(Label(w.IndicatorText(3)), "");       // 10 pages: none
  EXPECT_EQ(Label(w.IndicatorText(4)), "132.0");
  EXPECT_EQ(Label(w.IndicatorText(5)), "132.1");
  Tap(w, kPadRight);
  EXPECT_EQ(w.GetPage(), 10);
  EXPECT_EQ(Label(w.IndicatorText(2)), "");
  // The indicator pushes the rows and the frame down by 12.
  EXPECT_EQ(w.GetRowOffset(), 12);
  EXPECT_EQ(w.GetOuterHeight(), 14 + 3 * 16 - 2 + 12 + 13);
  CMShopListWindow one;
  // This window never asks for an indicator, so all six of its texts must be blank.
  Fill(one, 3, 1);
  Frame(one);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Label(one.IndicatorText(i)), "") << i;
}

TEST_F(ShopWindowTest, FrameAndHighlightFollowTheWindow) {
  CMShopChoiceWindow c;
  c.SetPosition(100, 50);
  c.SetRowsPerPage(2);
  c.SetWidth(80);
  c.SetEntry(0, 131, 20);
  c.SetEntry(1, 131, 21);
  c.SetVisible(true);
  c.SetActive(true);
  Frame(c);
  const CMShopFrame* f = c.Frame();
  EXPECT_TRUE(f->IsHighlighted());
  // Pieces 0 to 7 run clockwise from the top left corner and piece 8 is the middle. The inside
  // starts at 102, 52 and measures 80 by 2 * 16 - 2 = 30, so the left edge stands at 102 - 14 = 88
  // and the bottom one at 52 + 30 = 82.
  struct Expect {
    int32_t piece;
    float x, y;
    int32_t w, h;
  } pieces[] = {{0, 88, 38, 14, 14}, {1, 102, 38, 80, 14}, {2, 182, 38, 14, 14},  {3, 182, 52, 14, 30},
                {4, 182, 82, 14, 13}, {5, 102, 82, 80, 13}, {6, 88, 82, 14, 13}, {7, 88, 52, 14, 30},
                {8, 102, 52, 80, 30}};
  for (const Expect& e : pieces) {
    const CMSprite2D* s = f->Piece(e.piece);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x, e.x) << e.piece;
    EXPECT_EQ(s->y, e.y) << e.piece;
    EXPECT_EQ(s->width, e.w) << e.piece;
    EXPECT_EQ(s->height, e.h) << e.piece;
    EXPECT_EQ(s->textureSet, 83);
    EXPECT_TRUE(s->flags & kSpriteVisible);
  }
  const CMSprite2D* bar = c.HighlightBar();
  EXPECT_EQ(bar->y, 52);
  EXPECT_EQ(bar->width, 86);
  Tap(c, kPadDown);
  // One row down moves the bar by the row height of 16.
  EXPECT_EQ(bar->y, 68);
  // The bar pulses between 0.4 and 1.
  float low = 1, high = 0;
  for (int32_t i = 0; i < 100; ++i) {
    Frame(c);
    low = std::min(low, bar->a), high = std::max(high, bar->a);
  }
  // The pulse is sampled once a frame and may step past its exact ends, hence the tolerance.
  EXPECT_NEAR(low, 0.4f, 0.05f);
  EXPECT_NEAR(high, 1.0f, 0.05f);
  c.SetVisible(false);
  Frame(c);
  EXPECT_FALSE(f->Piece(0)->flags & kSpriteVisible);
  EXPECT_FALSE(bar->flags & kSpriteVisible);
}

}  // namespace
