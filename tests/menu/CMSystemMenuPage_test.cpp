// The system menu page and the quit confirmation: the refused entries, the
// save and load through the data menu, the retry after the utility was
// stopped by the system, the power words and quitting.
#include "menu/CMSystemMenuPage.h"

#include <gtest/gtest.h>

#include "SystemMenuFixture.h"

namespace {

using menutest::ScriptedDataMenu;
using menutest::SystemMenuTest;

// Both casts are unchecked, so these are used only after the menu has been opened.
CMSystemMenuPage* Page18() { return static_cast<CMSystemMenuPage*>(CMMenuPage::Find(18)); }
CMQuitConfirmPage* Page44() { return static_cast<CMQuitConfirmPage*>(CMMenuPage::Find(44)); }

TEST_F(SystemMenuTest, RomKindOneGreysAndRefusesTheFirstThreeEntries) {
  // Set before the menu opens, so the entries are already grey when their colours are read.
  GetSystemConfig()->SetRomKind(1);
  Open();
  struct Case {
    int entry;
    bool grey;
    int se;
    int focus;  // after the confirm
  };
  for (const Case c : {Case{0, true, 372, 18}, Case{1, true, 372, 18}, Case{2, true, 372, 18},
                       Case{3, false, 369, 20}, Case{4, false, 369, 44}}) {
    SCOPED_TRACE(c.entry);
    // The cursor is set directly, so each case confirms its entry without depending on the moves
    // before it.
    Page18()->cursor = static_cast<uint8_t>(c.entry);
    EXPECT_EQ(Red(Page18()->Entry(c.entry)), c.grey ? 128 : 255);
    Press(kPadConfirm);
    EXPECT_EQ(LastSe(), c.se);
    EXPECT_EQ(CMMenuMng::GetFocus(), c.focus);
    EXPECT_EQ(Page18()->state, CMSystemMenuPage::kIdle);
    // Entries 3 and 4 pass the focus to another page; it is handed back so the next confirm
    // reaches the list.
    CMMenuMng::SetFocus(18);
  }
  // The refused save must stop before the game state is taken, not just before the data menu
  // starts.
  EXPECT_TRUE(image.saves.empty());
}

TEST_F(SystemMenuTest, SaveIsRefusedWhileTheGameCannotBeSaved) {
  image.canSaveNow = false;
  ScriptedDataMenu data;
  Open();
  EXPECT_EQ(Red(Page18()->Entry(0)), 128);
  // Only saving depends on canSaveNow; the load entry keeps its normal colour.
  EXPECT_EQ(Red(Page18()->Entry(1)), 255);
  Press(kPadConfirm);
  // A few more frames show that the refused save does not start late either.
  Frames(5);
  EXPECT_EQ(LastSe(), 372);
  EXPECT_EQ(Page18()->state, CMSystemMenuPage::kIdle);
  EXPECT_TRUE(image.saves.empty());
  EXPECT_EQ(data.saves, 0);
}

TEST_F(SystemMenuTest, ASaveReportedDoneReturnsToTheListAndShowsItAgain) {
  ScriptedDataMenu data;
  Open();
  Press(kPadConfirm);
  EXPECT_EQ(image.saves.size(), 1u);  // the image took the game state
  EXPECT_EQ(data.saves, 1);
  EXPECT_EQ(Page18()->state, CMSystemMenuPage::kRunning);
  Frames(8);
  EXPECT_EQ(Page18()->shown, 0);  // hidden while the utility runs
  // One outcome is used per frame: the two zeros keep the save running and the 1 in the third
  // frame ends it.
  data.outcomes = {0, 0, 1};
  Frames(3);
  EXPECT_EQ(Page18()->state, CMSystemMenuPage::kIdle);
  EXPECT_EQ(data.returns, 1);
  Frames(8);
  EXPECT_EQ(Page18()->shown, 1);
  EXPECT_EQ(CMMenuMng::GetCurrentGroup(), 8);
  // Flag 2 belongs to a finished load, so a finished save must leave it clear.
  EXPECT_FALSE(CMMenuMng::TestFlags(2));
}

TEST_F(SystemMenuTest, ALoadReportedDoneClosesTheMenuWithFlag2) {
  ScriptedDataMenu data;
  CMCallLog log;
  Sound()->log = &log;
  Open();
  Press(kPadDown);
  Press(kPadConfirm);
  EXPECT_EQ(data.loads, 1);
  // Starting a load stops the sound effects at once, before any outcome is known.
  EXPECT_NE(log.Text().find("StopAllSe()"), std::string::npos);
  data.outcomes = {1};
  Frames(1);
  EXPECT_TRUE(CMMenuMng::TestFlags(2));
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
  // The log is local to this test, so the sound double must not keep its address.
  Sound()->log = nullptr;
}

TEST_F(SystemMenuTest, AFailedLoadStaysOpen) {
  ScriptedDataMenu data;
  Open();
  Press(kPadDown);
  Press(kPadConfirm);
  data.outcomes = {2};
  Frames(1);
  EXPECT_EQ(Page18()->state, CMSystemMenuPage::kIdle);
  EXPECT_FALSE(CMMenuMng::TestFlags(2));
  // Outcome 2 goes back to the idle list: the menu's group 8 stays requested and flag 2, which
  // reports a loaded game, is not set.
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 8);
}

TEST_F(SystemMenuTest, StoppedBySystemWaits119FramesThenStartsTheSameOperationAgain) {
  for (int entry : {0, 1}) {
    SCOPED_TRACE(entry);
    ScriptedDataMenu data;
    Open();
    Page18()->cursor = static_cast<uint8_t>(entry);
    Press(kPadConfirm);
    // Picks the counter of the operation under test, so the same checks serve for save and load.
    int& started = entry == 0 ? data.saves : data.loads;
    ASSERT_EQ(started, 1);
    data.outcomes = {3};
    Frames(1);
    EXPECT_EQ(Page18()->state, CMSystemMenuPage::kWaitStart);
    // The frame that reports outcome 3 already counts as the first, so 119 more bring the counter
    // to 120.
    EXPECT_EQ(GetSaveWaitCounter(), 1);
    g_powerState.resumed = 1;
    Frames(119);
    EXPECT_EQ(GetSaveWaitCounter(), 120);
    EXPECT_EQ(g_powerState.resumed, 0);
    EXPECT_EQ(started, 1);
    // The next frame only sets the counter back to 0; the operation starts in the one after it.
    Frames(1);  // back to 0
    EXPECT_EQ(started, 1);
    Frames(1);
    EXPECT_EQ(started, 2);
    // The sum covers both counters, so a retry that started the other operation would show here.
    EXPECT_EQ(data.saves + data.loads, 2);
    EXPECT_EQ(Page18()->state, CMSystemMenuPage::kRunning);
    CMMenuMng::Close();
  }
}

TEST_F(SystemMenuTest, ASuspendHoldsTheStartAndCancelGivesUp) {
  ScriptedDataMenu data;
  Open();
  g_powerState.suspendSeen = 1;
  Press(kPadConfirm);
  Frames(20);
  EXPECT_EQ(data.saves, 0);
  EXPECT_EQ(Page18()->state, CMSystemMenuPage::kWaitStart);
  g_powerState.suspendSeen = 0;
  // Either word alone is enough to hold the start: suspendSeen is 0 by now, and the state of 2
  // keeps the save waiting.
  g_powerState.suspendState = 2;
  Frames(5);
  EXPECT_EQ(data.saves, 0);
  g_powerState.suspendState = 0;
  // With both words at 0 a single frame starts the save, without a second confirm.
  Frames(1);
  EXPECT_EQ(data.saves, 1);
  CMMenuMng::Close();

  Open();
  g_powerState.suspendState = 1;
  Press(kPadConfirm);
  Frames(10);
  EXPECT_EQ(Page18()->shown, 0);  // hidden while waiting, yet the cancel reaches it
  Press(kPadCancel);
  EXPECT_EQ(LastSe(), 370);
  EXPECT_EQ(Page18()->state, CMSystemMenuPage::kIdle);
  // The one save is from the first half of the test; the cancelled one was not started.
  EXPECT_EQ(data.saves, 1);
}

TEST_F(SystemMenuTest, CursorWrapsAndCancelClosesTheMenu) {
  Open();
  Press(kPadUp);
  EXPECT_EQ(Page18()->cursor, 4);
  EXPECT_EQ(LastSe(), 367);
  EXPECT_EQ(Page18()->Panel()->Line(), 4);
  Press(kPadDown);
  EXPECT_EQ(Page18()->cursor, 0);
  Press(kPadCancel);
  EXPECT_EQ(LastSe(), 370);
  // Cancel requests group 0, and the page is already in its leaving state, no longer idle.
  EXPECT_EQ(Page18()->state, CMSystemMenuPage::kLeaving);
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
}

TEST_F(SystemMenuTest, QuitConfirmationSetsFlag1OrGoesBack) {
  OpenEntry(4);
  ASSERT_TRUE(CMMenuMng::IsFocused(44));
  EXPECT_EQ(Page44()->shown, 1);
  EXPECT_EQ(Page18()->shown, 1);  // the list stays under the confirmation
  Press(kPadDown);
  EXPECT_EQ(Page44()->cursor, 1);
  Press(kPadConfirm);
  EXPECT_TRUE(CMMenuMng::IsFocused(18));
  EXPECT_FALSE(CMMenuMng::TestFlags(1));
  Frames(10);
  EXPECT_EQ(Page44()->shown, 0);

  Press(kPadConfirm);  // entry 4 again
  Frames(10);
  Press(kPadDown);  // line 1 wraps to line 0
  EXPECT_EQ(Page44()->cursor, 0);
  Press(kPadConfirm);
  EXPECT_EQ(LastSe(), 369);
  EXPECT_TRUE(CMMenuMng::TestFlags(1));
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
}

TEST_F(SystemMenuTest, QuitConfirmationCancelReturnsToTheList) {
  OpenEntry(4);
  Press(kPadCancel);
  EXPECT_EQ(LastSe(), 370);
  EXPECT_TRUE(CMMenuMng::IsFocused(18));
  EXPECT_FALSE(CMMenuMng::TestFlags(1));
}

}  // namespace
