// The status screen, the condition summary and the element page over the
// stand-in status.
#include <gtest/gtest.h>

#include <vector>

#include "MenuFixture.h"
#include "MenuStatusStandIn.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "iface/CMSprite2D.h"
#include "menu/CMElementPage.h"
#include "menu/CMMenuStatus.h"
#include "menu/CMStatusPages.h"

namespace {

using menutest::MenuStatusStandIn;
using menutest::MenuTest;

// Binds one status object for the whole test. Tests change its fields directly and then open a
// group, so the pages are checked against known values.
class StatusPagesTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    status = new MenuStatusStandIn;
    status->level = 5;
    status->hp = 80;
    status->maxHp = 100;
    BindMenuStatus(status);
  }
  void TearDown() override {
    // The menu is torn down while the status is still bound; only then is it unbound and deleted,
    // so no page is left reading a deleted status.
    MenuTest::TearDown();
    BindMenuStatus(nullptr);
    delete status;
    CMSystemConfig::SetHostLanguage(-1);
  }
  // Opens a group and lets its fade land.
  static void Open(int32_t group) {
    CMMenuMng::RequestGroup(group);
    Frames(10);
  }
  static CMStatusPage* Page1() { return static_cast<CMStatusPage*>(CMMenuPage::Find(1)); }
  static CMStatusPage2* Page2() { return static_cast<CMStatusPage2*>(CMMenuPage::Find(2)); }
  static CMConditionPage* Summary() { return static_cast<CMConditionPage*>(CMMenuPage::Find(3)); }
  static CMElementPage* Elements() { return static_cast<CMElementPage*>(CMMenuPage::Find(6)); }
  static bool On(const CMSprite2D* s) { return s && (s->flags & kSpriteVisible); }
  // Covers widgets from up to but not including to, in index order. A bullet and a name on one row
  // give the same y twice.
  static std::vector<int> ShownRows(CMMenuPage* page, int from, int to) {
    std::vector<int> ys;
    for (int i = from; i < to; ++i)
      if (Visible(page->widgets[i])) ys.push_back(static_cast<int>(page->widgets[i]->GetY()));
    return ys;
  }

  MenuStatusStandIn* status = nullptr;
};

TEST_F(StatusPagesTest, ConditionListsStackTheRowsThatHold) {
  Open(1);
  EXPECT_TRUE(ShownRows(Page1(), 18, 40).empty());

  status->ailmentB = true;
  status->accessory[0] = 55;
  // Group 0 closes the page, so the next Open shows it over the changed status.
  CMMenuMng::RequestGroup(0);
  Frames(10);
  Open(1);
  // B's bullet and name on the first row, item 55's name below it.
  EXPECT_EQ(ShownRows(Page1(), 28, 40), (std::vector<int>{42, 42, 58}));
  EXPECT_EQ(Page1()->widgets[38]->GetY(), 58);
  EXPECT_TRUE(ShownRows(Page1(), 18, 28).empty());
}

TEST_F(StatusPagesTest, EachTimedEffectShowsItsOwnRow) {
  struct Case {
    bool t96, t98, t100;
    int widget;  // (25, 19), (25, 20), (25, 21)
  } cases[] = {{false, true, false, 22}, {false, false, true, 23}, {true, false, false, 24}};
  for (const Case& c : cases) {
    // All three timers are written in each round, which clears the one set in the round before.
    status->timer96 = c.t96, status->timer98 = c.t98, status->timer100 = c.t100;
    Open(1);
    // The single row moves up to 42 whichever effect it is, so the position cannot tell them apart
    // and the widget is checked as well.
    EXPECT_EQ(ShownRows(Page1(), 18, 28), std::vector<int>{42}) << c.widget;
    EXPECT_TRUE(Visible(Page1()->widgets[c.widget])) << c.widget;
    CMMenuMng::RequestGroup(0);
    Frames(10);
  }
}

TEST_F(StatusPagesTest, GaugesFillByBaseAndALoweredValueIsWarned) {
  // 200 fills the whole 64 pixels, so 100 gives 100 * 64 / 200 = 32.
  status->base[0] = 200;
  status->base[1] = 100;
  status->statDownStat = 1;
  status->statDown = 20;
  Open(1);
  const CMStatusPanel* panel = Page1()->panel;
  EXPECT_EQ(panel->S(1)->width, 64);  // base part of value 0
  EXPECT_EQ(panel->S(2)->width, 0);
  // The lowering by 20 does not shorten the base part; it shows in the text colour.
  EXPECT_EQ(panel->S(4)->width, 32);
  // Narrow-glyph layout: both texts of value 1 in the warning colour.
  EXPECT_EQ(Red(Page1()->widgets[4]), 255);
  // Green tells the warning colour apart: 0 on widgets 4 and 42, but 255 on widget 3, which is not
  // warned.
  EXPECT_EQ(static_cast<int>(std::lround(Page1()->widgets[4]->GetRep()->GetColor().g * 255.0f)), 0);
  EXPECT_EQ(static_cast<int>(std::lround(Page1()->widgets[42]->GetRep()->GetColor().g * 255.0f)), 0);
  EXPECT_EQ(static_cast<int>(std::lround(Page1()->widgets[3]->GetRep()->GetColor().g * 255.0f)), 255);
}

TEST_F(StatusPagesTest, ProficiencyCellsOnTheStatusPanelAndTheElementPage) {
  struct Case {
    int proficiency, cells[3];
  } cases[] = {{0, {0, 0, 0}}, {99, {19, 0, 0}}, {100, {20, 0, 0}}, {250, {20, 20, 10}}, {300, {20, 20, 20}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proficiency);
    status->proficiency[0] = c.proficiency;
    Open(1);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(Page1()->panel->S(15 + 2 * j)->width, c.cells[j]);
    Open(2);
    // The element page is checked with the same numbers, so the two pages cannot drift apart.
    for (int j = 0; j < 3; ++j) EXPECT_EQ(Elements()->panel->S(CMElementPanel::kCells + 2 * j + 1)->width, c.cells[j]);
    CMMenuMng::RequestGroup(0);
    Frames(10);
  }
}

TEST_F(StatusPagesTest, DirectionsSwitchPagesOnlyTowardTheOtherAndCancelCloses) {
  Open(1);
  Press(kPadLeft);
  Frames(10);
  // LEFT has no page to go to from the first one, so it neither switches nor sounds.
  EXPECT_EQ(showingSecondPage, 0);
  EXPECT_TRUE(Sound()->seIds.empty());
  Press(kPadRight);
  Frames(10);
  EXPECT_EQ(showingSecondPage, 1);
  EXPECT_EQ(Page2()->target, 1);
  EXPECT_EQ(Page1()->target, 0);
  Press(kPadRight);
  Frames(10);
  EXPECT_EQ(showingSecondPage, 1);
  // Still a single 375: the second RIGHT, already on the second page, was silent.
  EXPECT_EQ(Sound()->seIds, std::vector<int32_t>{375});
  Press(kPadLeft);
  Frames(10);
  EXPECT_EQ(showingSecondPage, 0);
  EXPECT_EQ(Page1()->target, 1);
  EXPECT_EQ(Page2()->target, 0);
  Press(kPadCancel);
  EXPECT_EQ(Sound()->seIds, (std::vector<int32_t>{375, 375, 370}));
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
}

TEST_F(StatusPagesTest, WhileHelpIsOpenBothStatusPagesDimAndIgnoreInput) {
  Open(1);
  // Full opacity before the help opens is the baseline for the half-strength limit below.
  ASSERT_FLOAT_EQ(Page1()->panel->S(0)->a, 1.0f);
  Frames(1, {kPadSelect});
  ASSERT_TRUE(CMMenuMng::IsHelpOpen());
  Frames(1);
  // The fade out starts from the dimmed maximum.
  EXPECT_GT(Page1()->panel->S(0)->a, 0.0f);
  EXPECT_LE(Page1()->panel->S(0)->a, 0.5f);
  Frames(10);
  EXPECT_EQ(Page1()->target, 0);
  EXPECT_EQ(Page2()->target, 0);
  // RIGHT would switch pages if the status page still took input; the flag staying 0 shows that it
  // does not.
  Frames(1, {kPadRight});
  Frames(1);
  EXPECT_EQ(showingSecondPage, 0);
  Frames(1, {kPadCancel});  // the help's own cancel
  Frames(10);
  EXPECT_FALSE(CMMenuMng::IsHelpOpen());
  // The cancel was used up by the help, so group 1 stays requested and the first page fades back
  // to full strength.
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 1);
  EXPECT_EQ(Page1()->target, 1);
  EXPECT_FLOAT_EQ(Page1()->panel->S(0)->a, 1.0f);
}

TEST_F(StatusPagesTest, ExtremeValuesStayInsideTheTables) {
  struct Case {
    int maxHp;
    float hp;
    int stat, level, spirit, proficiency;
    bool all;
  } cases[] = {{1, 0, 0, 0, 0, 0, false}, {999, 999, 200, 3, 300, 250, true}, {999, 999, 255, 255, 300, 300, true}};
  for (const Case& c : cases) {
    status->maxHp = c.maxHp;
    status->hp = c.hp;
    // Base and buff get the same value, so at 200 their sum is twice what fills the gauge; the two
    // parts together must still stay within 64 pixels.
    for (int i = 0; i < 3; ++i) status->base[i] = status->buff[i] = c.stat;
    for (int& l : status->elementLevel) l = c.level;
    for (int& p : status->proficiency) p = c.proficiency;
    status->gauge = c.spirit;
    status->ailmentA = status->ailmentB = status->ailmentC = c.all;
    status->statDown = c.all ? 10 : 0;
    status->timer96 = status->timer98 = status->timer100 = c.all;
    for (bool& b : status->buffRunning) b = c.all;
    status->accessory[0] = c.all ? 54 : 0;
    status->accessory[1] = c.all ? 57 : 0;
    Open(1);
    // Every first-list row but the never-shown last one, 16 pixels apart.
    const std::vector<int> rows = ShownRows(Page1(), 18, 28);
    // Of the ten widgets 18 to 27, nine show when everything holds, and the last of these is at 42
    // + 16 * 6 = 138.
    EXPECT_EQ(rows.size(), c.all ? 9u : 0u);
    if (c.all) {
      EXPECT_EQ(rows.back(), 42 + 16 * 6);
    }
    for (int j = 0; j < 3; ++j) EXPECT_LE(Page1()->panel->S(15 + 2 * j)->width, 20);
    for (int i = 0; i < 3; ++i) EXPECT_LE(Page1()->panel->S(3 * i + 1)->width + Page1()->panel->S(3 * i + 2)->width, 64);
    for (int group : {2, 4}) {
      Open(group);
      // Request 3 makes an open page take up the status again. No check follows, as these pages
      // only have to get through the extreme values.
      CMMenuMng::PostRequest(3);
      Frames(2);
    }
    CMMenuMng::RequestGroup(0);
    Frames(10);
  }
}

TEST(StatusGauges, SpiritSegmentsFillInHundreds) {
  struct Case {
    int spirit, fills[3];
  } cases[] = {{0, {0, 0, 0}}, {32, {10, 0, 0}}, {150, {32, 16, 0}}, {300, {32, 32, 32}}};
  for (const Case& c : cases)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(SpiritSegmentFill(c.spirit, j), c.fills[j]) << c.spirit << " " << j;
  EXPECT_EQ(StatusGaugeWidth(200), 64);
  EXPECT_EQ(StatusGaugeWidth(100), 32);
}

TEST_F(StatusPagesTest, SummaryFollowsTheModeWordAndTakesRequestsOnceHelpCloses) {
  status->gauge = 150;
  CMMenuMng::SetMode(4);
  Open(4);
  ASSERT_NE(Summary(), nullptr);
  EXPECT_EQ(Summary()->target, 1);
  // Sprites 10 and 12 are the fills of the first two segments: 150 gives 32 and 16.
  EXPECT_EQ(Summary()->panel->S(10)->width, 32);
  EXPECT_EQ(Summary()->panel->S(12)->width, 16);
  CMMenuMng::SetMode(5);
  Frames(10);
  EXPECT_EQ(Summary()->target, 0);
  EXPECT_FALSE(Summary()->Root()->IsVisible());
  // The gauge changes while the summary is hidden. The fill of 10 afterwards shows that it reads
  // the status again when mode 4 brings it back.
  status->gauge = 32;
  CMMenuMng::SetMode(4);
  Frames(10);
  EXPECT_EQ(Summary()->target, 1);
  EXPECT_EQ(Summary()->panel->S(10)->width, 10);

  Frames(1, {kPadSelect});
  ASSERT_TRUE(CMMenuMng::IsHelpOpen());
  status->hp = 10;
  // With the help open the summary leaves the request alone, so its label does not follow the new
  // hp yet.
  CMMenuMng::PostRequest(3);
  Frames(2);
  EXPECT_EQ(Label(Summary()->widgets[1]).find("25.1"), 0u);
  EXPECT_TRUE(CMMenuMng::TakeRequest(3));  // still pending
  // The TakeRequest check above used up the pending request, so it is posted again for the summary
  // to find once the help closes.
  CMMenuMng::PostRequest(3);
  Frames(10);
  Press(kPadCancel);  // closes the help
  EXPECT_FALSE(CMMenuMng::IsHelpOpen());
  EXPECT_FALSE(CMMenuMng::TakeRequest(3));  // the summary took it
}

TEST_F(StatusPagesTest, ElementWheelWrapsConfirmsAndStillFlashesARefusedChange) {
  Open(2);
  ASSERT_NE(Elements(), nullptr);
  EXPECT_EQ(Elements()->cursor, 0);
  // One frame with the key and one without make a single press. UP from 0 wraps to 4, the last of
  // the five places.
  Frames(2, {kPadUp, 0});
  EXPECT_EQ(Elements()->cursor, 4);
  EXPECT_EQ(Sound()->seIds, std::vector<int32_t>{370});
  Frames(2, {kPadDown, 0});
  EXPECT_EQ(Elements()->cursor, 0);

  Sound()->seIds.clear();
  Press(kPadConfirm);  // the active element
  // Confirming the element that is already active does nothing and makes no sound.
  EXPECT_TRUE(Sound()->seIds.empty());
  EXPECT_EQ(status->element, 0);

  status->elementLevel[3] = 0;
  Frames(2, {kPadDown, 0});
  // The wheel order is not the element numbering: the place after element 0 holds element 3, whose
  // level was set to 0 above.
  ASSERT_EQ(Elements()->cursor, 1);  // element 3
  Sound()->seIds.clear();
  Frames(1, {kPadConfirm});
  EXPECT_EQ(Sound()->seIds, std::vector<int32_t>{369});
  // At level 0 the change is refused, although the confirm sound and the flash came as for an
  // accepted one.
  EXPECT_EQ(status->element, 0);
  EXPECT_EQ(Elements()->panel->counterB, 33u);  // restarted, then laid out once

  status->elementLevel[3] = 2;
  // A frame without keys, so that the next confirm counts as a new press. With level 2 the same
  // place is now accepted.
  Frames(1);
  Frames(1, {kPadConfirm});
  EXPECT_EQ(status->element, 3);
}

}  // namespace
