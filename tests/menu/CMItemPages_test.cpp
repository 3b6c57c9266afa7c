// The item screens over the stand-in status: the pouch's cursor, pick, drop,
// merge and slot rules, the command dialog's answers, the quick-slot and
// equipment pages' hand-offs, and the information page.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "ItemMenuFixture.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "menu/CMStatusPages.h"

namespace {

using menutest::ItemMenuTest;

// Drives the item pages with pad presses against a test status and checks page state, focus, mode,
// sounds and the status itself. The tests are mostly tables: each case resets the status, fills
// it, opens group 3 or 4, presses buttons and closes the menu again, since the menu manager and
// the item selection are shared by all of them. Slot links run both ways and are stored plus one:
// an entry's quick mark is its slot + 1 and a quick slot holds its entry + 1, with 0 for none. 255
// marks a cursor or pick that is not there.
class ItemPagesTest : public ItemMenuTest {
 protected:
  // The base class takes its own set-up down first; the language chosen by the weapon cell test is
  // then reset so that it does not carry over into another test.
  void TearDown() override {
    ItemMenuTest::TearDown();
    CMSystemConfig::SetHostLanguage(-1);
  }
  // Lets page 13 finish a fade it started.
  static void SettleCommand() {
    // Stops early when the page is absent or its fade has arrived; the limit of 10 frames keeps a
    // stuck fade from hanging the run.
    for (int i = 0; i < 10 && Command() && Command()->shown != Command()->target; ++i) Frames(1);
  }
  // The pouch page chooses for quick slot targetSlot - 1 (0: the first
  // free), handed over by the quick-slot page.
  static void ChooseForQuickSlot(int targetSlot) {
    // Goes through the same hand-over an empty quick slot makes: focus 8 to 7, mode 3, then the
    // target. The sounds are cleared last, so a case lists only what its own presses made.
    CMMenuMng::SetFocus(8);
    Frames(1);
    CMMenuMng::MoveFocus(7);
    CMMenuMng::SetMode(3);
    GetItemMenuSelection().targetSlot = static_cast<uint8_t>(targetSlot);
    Frames(1);
    Sound()->seIds.clear();
  }
};

struct Want {
  int entry, item, count;
  // Counted from 0, while the status stores the mark plus one: -1 here is a stored 0, and 4 a
  // stored 5.
  int quick;  // the quick slot on the entry, -1 none
};

TEST_F(ItemPagesTest, PouchMovesPicksDropsAndChooses) {
  struct Step {
    int at;  // entry the cursor is put on first, -1 where it is
    uint16_t button;
  };
  struct Case {
    const char* what;
    std::vector<Put> pouch;
    // Counted from 1 like the selection's targetSlot, so 5 fills quick slot 4. 0 asks for the
    // first free slot; with six filled there is none and the seventh consumable stays unmarked.
    int chooseFor;  // -1: group 4's own mode 4; else mode 3 with this targetSlot
    std::vector<Step> steps;
    // Two list pages of three rows by five: RIGHT from 9, the end of row 1, lands on 15 + 5 = 20,
    // the start of that row on the next page. UP from 16 stays in its column: 16 + 10 = 26.
    int cursor, mode, focus;
    std::vector<int32_t> sounds;
    // Stacks of item 3 hold 10 at most: 7 dropped on 6 leaves 10 and 3, while 2 on 5 leaves 7 and
    // an empty entry whose slot passes to the target. When the picked entry is already full the
    // two change places instead, and the slot marks move with them.
    std::vector<Want> after;
  } cases[] = {
      {"RIGHT at a row's end turns the list page", {}, -1, {{9, kPadRight}}, 20, 4, 7, {375}, {}},
      {"RIGHT at the last page's edge stays", {}, -1, {{24, kPadRight}}, 24, 4, 7, {372}, {}},
      {"LEFT at the first column goes back a page", {}, -1, {{20, kPadLeft}}, 9, 4, 7, {375}, {}},
      {"UP from the top row wraps to the bottom", {}, -1, {{16, kPadUp}}, 26, 4, 7, {367}, {}},
      {"DOWN from the bottom row wraps to the top", {}, -1, {{12, kPadDown}}, 2, 4, 7, {367}, {}},
      {"a merge fills the target and each keeps its slot",
       {{0, 3, 6, 0}, {1, 3, 7, 1}},
       -1,
       {{1, kPadConfirm}, {0, kPadConfirm}},
       0,
       4,
       7,
       {369, 374},
       {{0, 3, 10, 0}, {1, 3, 3, 1}}},
      {"a merge that empties the picked entry hands its slot over",
       {{0, 3, 5}, {1, 3, 2, 3}},
       -1,
       {{1, kPadConfirm}, {0, kPadConfirm}},
       0,
       4,
       7,
       {369, 374},
       {{0, 3, 7, 3}, {1, 0, 0, -1}}},
      {"a full picked entry swaps",
       {{0, 3, 3, 0}, {1, 3, 10, 1}},
       -1,
       {{1, kPadConfirm}, {0, kPadConfirm}},
       0,
       4,
       7,
       {369, 374},
       {{0, 3, 10, 1}, {1, 3, 3, 0}}},
      {"a drop on a full stack changes nothing",
       {{0, 3, 10, 0}, {1, 3, 4}},
       -1,
       {{1, kPadConfirm}, {0, kPadConfirm}},
       0,
       4,
       7,
       {369, 374},
       {{0, 3, 10, 0}, {1, 3, 4, -1}}},
      {"different items change places",
       {{0, 3, 2, 0}, {7, 40, 1}},
       -1,
       {{7, kPadConfirm}, {0, kPadConfirm}},
       0,
       4,
       7,
       {369, 374},
       {{0, 40, 1, -1}, {7, 3, 2, 0}}},
      {"an empty entry is not picked", {}, -1, {{3, kPadConfirm}}, 3, 4, 7, {372}, {}},
      {"item 5 asks to discard only", {{0, 5, 1}}, -1, {{0, kPadConfirm}, {0, kPadConfirm}}, 0, 16, 7, {369}, {}},
      {"the basic sword is never discarded",
       {{0, 61, 1}},
       -1,
       {{0, kPadConfirm}, {0, kPadConfirm}},
       0,
       4,
       7,
       {369, 372},
       {{0, 61, 1, -1}}},
      {"cancel drops the pick and then closes",
       {{0, 3, 1}},
       -1,
       {{0, kPadConfirm}, {0, kPadCancel}},
       0,
       4,
       7,
       {369, 370},
       {}},
      {"TRIANGLE hands over to the quick slots", {}, -1, {{0, kPadTriangle}}, 0, 1, 8, {375}, {}},
      {"an accessory does not go into a quick slot", {{0, 40, 1}}, 1, {{0, kPadConfirm}}, 0, 3, 7, {372}, {}},
      {"a consumable in a slot already is refused", {{0, 3, 1, 2}}, 1, {{0, kPadConfirm}}, 0, 3, 7, {370}, {}},
      {"the chosen consumable fills the target slot",
       {{0, 3, 2}},
       5,
       {{0, kPadConfirm}},
       0,
       1,
       8,
       {369},
       {{0, 3, 2, 4}}},
      {"six filled slots change nothing but return the focus",
       {{0, 1, 1, 0}, {1, 2, 1, 1}, {2, 3, 1, 2}, {3, 4, 1, 3}, {4, 6, 1, 4}, {5, 7, 1, 5}, {6, 8, 1}},
       0,
       {{6, kPadConfirm}},
       6,
       1,
       8,
       {369},
       {{6, 8, 1, -1}, {0, 1, 1, 0}, {5, 7, 1, 5}}},
      {"cancel while choosing gives the focus back", {}, 1, {{0, kPadCancel}}, 0, 1, 8, {370}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    status = {};
    BindMenuStatus(&status);
    for (const Put& p : c.pouch) Fill({p});
    Open(4);
    ASSERT_NE(Pouch(), nullptr);
    if (c.chooseFor >= 0) ChooseForQuickSlot(c.chooseFor);
    for (const auto& step : c.steps) {
      if (step.at >= 0) Aim(step.at);
      Press(step.button);
      // A second confirm on the same entry can open the dialog, which has to finish fading in
      // before the checks read it.
      SettleCommand();
    }
    EXPECT_EQ(Pouch()->cursor, c.cursor);
    EXPECT_EQ(Pouch()->listPage, c.cursor / 15);
    EXPECT_EQ(CMMenuMng::GetMode(), c.mode);
    EXPECT_EQ(CMMenuMng::GetFocus(), c.focus);
    EXPECT_EQ(Sound()->seIds, c.sounds);
    for (const Want& w : c.after) {
      SCOPED_TRACE(w.entry);
      EXPECT_EQ(status.GetPouchItem(w.entry), w.item);
      EXPECT_EQ(status.GetPouchCount(w.entry), w.count);
      EXPECT_EQ(status.GetPouchQuickMark(w.entry), w.quick + 1);
      // With a slot expected, the link back is checked as well: slot w.quick must name this entry,
      // plus one.
      if (w.quick >= 0) {
        EXPECT_EQ(status.GetQuickSlotEntry(w.quick), w.entry + 1);
      }
    }
    if (c.mode == 16) {
      EXPECT_EQ(Command()->kind, 0);
      EXPECT_EQ(Command()->target, 1);
    }
    // The first cancel only dropped the pick; this second one asks for group 0, the closed menu.
    // It comes after the sound check because it could add a sound of its own.
    if (c.steps.back().button == kPadCancel && c.chooseFor < 0) {
      Press(kPadCancel);
      EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
    }
    CMMenuMng::Close();
  }
}

TEST_F(ItemPagesTest, TheCommandDialogsAnswersUseOrDiscardTheEntry) {
  struct Case {
    const char* what;
    Put entry;
    int downs;  // page 13's line: 0 back, then use and discard or discard alone
    std::vector<int32_t> sounds;
    Want after;
    int used;  // the item used, 0 none
    bool summary;
  } cases[] = {
      {"use takes one unit", {0, 2, 2, 0}, 1, {369, 70}, {0, 2, 1, 0}, 2, true},
      {"the last unit used leaves its slot", {0, 2, 1, 0}, 1, {369, 70}, {0, 0, 0, -1}, 2, true},
      {"a later item sounds apart", {0, 14, 3}, 1, {369, 72}, {0, 14, 2, -1}, 14, true},
      {"discard takes all and leaves the slot", {0, 2, 3, 0}, 2, {369, 369}, {0, 0, 0, -1}, 0, false},
      {"line 1 of the short menu discards", {0, 25, 4}, 1, {369, 369}, {0, 0, 0, -1}, 0, false},
      {"back changes nothing", {0, 2, 3, 0}, 0, {369}, {0, 2, 3, 0}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    status = {};
    BindMenuStatus(&status);
    Fill({c.entry});
    Open(4);
    PressOn(c.entry.entry, kPadConfirm);
    // The first confirm picks the entry up, the second on the same entry opens the dialog without
    // a sound of its own, hence a single 369 ahead of the answer.
    PressOn(c.entry.entry, kPadConfirm);
    SettleCommand();
    ASSERT_EQ(CMMenuMng::GetMode(), 16);
    for (int i = 0; i < c.downs; ++i) Press(kPadDown);
    // 367 is the sound of a cursor move; without it a case's list does not depend on the number of
    // DOWN presses.
    Sound()->seIds.erase(std::remove(Sound()->seIds.begin(), Sound()->seIds.end(), 367), Sound()->seIds.end());
    // A used item asks the condition summary to read the status again.
    status.gauge = 300;
    Press(kPadConfirm);
    EXPECT_EQ(CMMenuMng::GetMode(), 4);
    EXPECT_EQ(Pouch()->picked, 255);
    EXPECT_EQ(Sound()->seIds, c.sounds);
    EXPECT_EQ(status.GetPouchItem(0), c.after.item);
    EXPECT_EQ(status.GetPouchCount(0), c.after.count);
    EXPECT_EQ(status.GetPouchQuickMark(0), c.after.quick + 1);
    // Emptying the entry has to clear both ends of the link, or slot 0 would still name an entry
    // with nothing in it.
    EXPECT_EQ(status.GetQuickSlotEntry(0), c.after.quick >= 0 ? 1 : 0);
    ASSERT_EQ(status.used.size(), c.used ? 1u : 0u);
    if (c.used) {
      EXPECT_EQ(status.used[0].item, c.used);
    }
    const auto* summary = static_cast<CMConditionPage*>(CMMenuPage::Find(3));
    // The gauge was set after the summary had read the status, so a width of 32 shows a second
    // read and 0 shows none.
    EXPECT_EQ(summary->panel->S(10)->width, c.summary ? 32 : 0);
    CMMenuMng::Close();
  }
}

TEST_F(ItemPagesTest, QuickSlotAndEquipmentPages) {
  struct Case {
    const char* what;
    int group;
    std::function<void(ItemPagesTest&)> act;
    std::function<void(ItemPagesTest&)> check;
  } cases[] = {
      {"in group 3 cancel closes", 3, [](ItemPagesTest&) { Press(kPadCancel); },
       [](ItemPagesTest&) {
         EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
         EXPECT_EQ(Sound()->seIds, std::vector<int32_t>{370});
       }},
      {"in group 4 cancel goes back to the pouch", 4,
       [](ItemPagesTest&) {
         Press(kPadTriangle);
         Frames(8);
         Press(kPadCancel);
       },
       [](ItemPagesTest&) {
         EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 4);
         EXPECT_EQ(CMMenuMng::GetFocus(), 7);
         EXPECT_EQ(CMMenuMng::GetMode(), 4);
       }},
      {"a slot confirmed twice is emptied", 3,
       [](ItemPagesTest&) {
         Quick()->cursor = 2;
         Press(kPadConfirm);
         Press(kPadConfirm);
       },
       [](ItemPagesTest& t) {
         EXPECT_EQ(t.status.GetQuickSlotEntry(2), 0);
         EXPECT_EQ(t.status.GetPouchQuickMark(2), 0);
         EXPECT_EQ(Sound()->seIds, (std::vector<int32_t>{369, 374}));
         EXPECT_EQ(CMMenuMng::GetMode(), 1);
       }},
      {"a slot dropped on another swaps", 3,
       [](ItemPagesTest&) {
         Quick()->cursor = 2;
         Press(kPadConfirm);
         EXPECT_EQ(CMMenuMng::GetMode(), 2);
         Quick()->cursor = 5;
         Press(kPadConfirm);
       },
       [](ItemPagesTest& t) {
         EXPECT_EQ(t.status.GetQuickSlotEntry(2), 0);  // slot 5 was empty
         // Both ends follow the move: slot 5 holds entry 2 as 3, and entry 2's mark names slot 5
         // as 6.
         EXPECT_EQ(t.status.GetQuickSlotEntry(5), 3);
         EXPECT_EQ(t.status.GetPouchQuickMark(2), 6);
         EXPECT_EQ(Sound()->seIds, (std::vector<int32_t>{369, 375}));
       }},
      {"an empty slot parks the cursor and hands over to the pouch", 3,
       [](ItemPagesTest&) {
         Quick()->cursor = 4;
         Press(kPadConfirm);
       },
       [](ItemPagesTest&) {
         EXPECT_EQ(Quick()->cursor, 255);
         // The picked field keeps slot 4 while the cursor is away; it places the red box and tells
         // where the cursor returns after a cancel. The selection takes the slot as 4 + 1 = 5.
         EXPECT_EQ(Quick()->picked, 4);
         EXPECT_EQ(CMMenuMng::GetFocus(), 7);
         EXPECT_EQ(CMMenuMng::GetMode(), 3);
         EXPECT_EQ(GetItemMenuSelection().targetSlot, 5);
         const CMSprite2D* red = Quick()->panel->S(CMItemSlotPanel::kPickedBox);
         EXPECT_TRUE(On(red));
         EXPECT_FLOAT_EQ(red->x, Quick()->Root()->GetX() + 3 + 33 * 4);
         EXPECT_FALSE(On(Quick()->panel->S(CMItemSlotPanel::kCursorBox)));
         Press(kPadCancel);
         EXPECT_EQ(CMMenuMng::GetFocus(), 8);
         // The cursor comes back in the page's own update, so one frame has to pass after the
         // focus returns.
         Frames(1);
         EXPECT_EQ(Quick()->cursor, 4);
         EXPECT_EQ(Quick()->picked, 255);
       }},
      {"a worn accessory comes off and its entry is unmarked", 3,
       [](ItemPagesTest&) {
         Press(kPadDown);
         Frames(1);
         Press(kPadConfirm);
       },
       [](ItemPagesTest& t) {
         EXPECT_EQ(t.status.GetAccessory(0), 0);
         EXPECT_EQ(t.status.GetPouchQuickMark(8), 0);
         // Both entries hold item 40, so the mark, not the item, decides which one is freed: 1
         // belongs to accessory slot 0 and 2 to slot 1.
         EXPECT_EQ(t.status.GetPouchQuickMark(9), 2);  // the other slot's copy
         EXPECT_EQ(Sound()->seIds, (std::vector<int32_t>{375, 374}));
         EXPECT_EQ(Pouch()->entries[8].count, 1);  // the grid read the pouch again
         // -1 stands for an entry still worn; the freed one above has its count of 1 back.
         EXPECT_EQ(Pouch()->entries[9].count, -1);
       }},
      {"the second slot's copy of the same accessory comes off alone", 3,
       [](ItemPagesTest&) {
         Press(kPadDown);
         Frames(1);
         Equip()->cursor = 1;
         Press(kPadConfirm);
       },
       [](ItemPagesTest& t) {
         EXPECT_EQ(t.status.GetAccessory(0), 40);
         EXPECT_EQ(t.status.GetAccessory(1), 0);
         EXPECT_EQ(t.status.GetPouchQuickMark(8), 1);
         EXPECT_EQ(t.status.GetPouchQuickMark(9), 0);
       }},
      {"the weapon slot always hands over with target 3", 3,
       [](ItemPagesTest&) {
         Press(kPadDown);
         Frames(1);
         Equip()->cursor = 2;
         Press(kPadConfirm);
       },
       [](ItemPagesTest&) {
         EXPECT_EQ(GetItemMenuSelection().targetSlot, 3);
         EXPECT_EQ(CMMenuMng::GetMode(), 6);
         EXPECT_EQ(CMMenuMng::GetFocus(), 7);
         EXPECT_EQ(Equip()->cursor, 255);
       }},
      {"in mode 4 the slot pages are hidden", 4, [](ItemPagesTest&) {},
       [](ItemPagesTest&) {
         EXPECT_EQ(CMMenuMng::GetMode(), 4);
         EXPECT_EQ(Quick()->target, 0);
         EXPECT_EQ(Equip()->target, 0);
         EXPECT_FALSE(Quick()->Root()->IsVisible());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    status = {};
    BindMenuStatus(&status);
    // Slot 2 on entry 2; accessory 40 worn twice, entries 8 and 9.
    Fill({{0, 3, 2}, {2, 12, 4, 2}, {8, 40, 1}, {9, 40, 1}});
    status.SetAccessory(0, 40), status.SetAccessory(1, 40);
    // For accessories the mark is the worn slot + 1. It has to agree with the slots set above, or
    // the pages could not tell the two copies apart.
    status.SetPouchQuickMark(8, 1), status.SetPouchQuickMark(9, 2);
    Open(c.group);
    c.act(*this);
    c.check(*this);
    CMMenuMng::Close();
  }
}

TEST_F(ItemPagesTest, TheNarrowWeaponCellTakesAWideBox) {
  for (int language : {1, 0}) {
    // Set before Open so that the pages open in that language. Only the weapon cell, cursor 2,
    // under language 1 gets the box 64 wide.
    CMSystemConfig::SetHostLanguage(language);
    Open(3);
    Press(kPadDown);
    Frames(1);
    const int wide = language == 0;
    for (int cursor : {0, 2}) {
      Equip()->cursor = static_cast<uint8_t>(cursor);
      Frames(1);
      EXPECT_EQ(Equip()->panel->S(CMItemSlotPanel::kCursorBox)->width, cursor == 2 && !wide ? 64 : 32) << language;
    }
    CMMenuMng::Close();
  }
}

TEST_F(ItemPagesTest, TheInformationPageFollowsTheSelectionAndUsedUpEntries) {
  Fill({{0, 3, 1, 0}, {1, 40, 1}});
  Open(4);
  ASSERT_NE(Info(), nullptr);
  CMWindow** w = Info()->widgets;
  // The first label's second number is the item less one: 3 gives 23.2 and 40 gives 23.39. The
  // accessory also hides w[2], which the consumable shows.
  EXPECT_EQ(Label(w[1]), "23.2");
  EXPECT_EQ(Label(w[3]), "24.3");
  EXPECT_TRUE(Visible(w[1]) && Visible(w[2]) && Visible(w[3]));

  Aim(1);
  Frames(1);
  EXPECT_EQ(Info()->shownEntry, 1);
  EXPECT_EQ(Label(w[1]), "23.39");
  EXPECT_FALSE(Visible(w[2]));

  GetItemMenuSelection().selectedEntry = 255;
  CMMenuMng::SetFocus(9);  // the pouch page stops writing the selection
  Frames(1);
  EXPECT_FALSE(Visible(w[1]) || Visible(w[2]) || Visible(w[3]));

  // Entry 0 used up under the cursor: the selection stays, request 10 hides it.
  CMMenuMng::SetFocus(7);
  Aim(0);
  Frames(1);
  ASSERT_TRUE(Visible(w[1]));
  status.TakePouchItem(0);
  status.SetPouchQuickMark(0, 0);
  Frames(1);
  EXPECT_TRUE(Visible(w[1]));
  CMMenuMng::PostRequest(10);
  Frames(1);
  EXPECT_FALSE(Visible(w[1]) || Visible(w[2]) || Visible(w[3]));
}

}  // namespace
