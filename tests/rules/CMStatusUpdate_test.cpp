// The per-step status update, frame by frame: frozen timers while deathless,
// poison, the revival item, game over, the continue choice, the auto-save's
// results, the end of a versus match and the level-up.
#include "rules/CMStatusUpdate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SaveDouble.h"

namespace {

// Steps runs n frames of the update, and Called searches the text log the doubles write. That log
// keeps growing until a test clears it, so a check that something has not happened yet must stand
// before the step that causes it.
class StatusUpdateTest : public SaveTest {
 protected:
  void Steps(int n) {
    for (int i = 0; i < n; ++i) UpdateAllCharStatus();
  }
  bool Called(const std::string& call) const {
    for (const std::string& c : Saves().calls)
      if (c == call) return true;
    return false;
  }
  // A player already in the continue choice.
  void EnterChoice() {
    // The retry counter goes to zero because a nonzero one counts up by itself and starts another
    // auto-save, as the retry test below shows with a start of 1.
    SetGameMode(kModeChoice);
    SetRetryCounter(0);
  }
};

TEST_F(StatusUpdateTest, DeathlessAtZeroHpStaysAliveWithFrozenTimers) {
  CTCharStatus p(kPlayerTypeId, 0);
  p.SetDeathless();
  p.hp = 0;
  // Ten steps would visibly lower both counters if they ran, so equal values at the end prove they
  // are frozen and not merely slow.
  p.ailmentA = 500;
  p.regenTimer = 3;
  Steps(10);
  EXPECT_TRUE(p.IsAlive());
  EXPECT_EQ(p.ailmentA, 500);
  EXPECT_EQ(p.regenTimer, 3);
  EXPECT_EQ(GetGameMode(), kModePlay);
}

TEST_F(StatusUpdateTest, PoisonAtOneAndAHalfHpKillsOnTheNextTick) {
  CTCharStatus p(kPlayerTypeId, 0);
  p.hp = 1.5f;
  // A counter of 2 puts the damage on the second step: the first one changes no HP. The damage
  // then takes 1.5 to exactly 0 and not to 0.5, which would leave the status alive.
  p.ailmentB = 2;
  Steps(1);
  EXPECT_TRUE(p.IsAlive());
  EXPECT_EQ(p.hp, 1.5f);
  Steps(1);
  EXPECT_EQ(p.hp, 0.0f);
  EXPECT_FALSE(p.IsAlive()) << "dies at the end of the same step";
  EXPECT_EQ(p.ailmentB, 0) << "a dead status is cured";
  EXPECT_EQ(GetGameMode(), kModeDefeated);
}

TEST_F(StatusUpdateTest, ARevivalItemInQuickSlotThreeRevivesWithFullHp) {
  CTCharStatus p(kPlayerTypeId, 0);
  // Pouch entry 5 gets one of item 5, and quick slot 3 is then pointed at that entry. The entry
  // must be filled first, since the slot takes its item from it.
  p.SetPouchEntry(5, 5, 1);
  p.SetQuickSlot(3, 5);
  ASSERT_EQ(p.GetQuickSlotItem(3), 5);
  p.hp = 0;
  // The step that finds the death already sets the revived flag, but HP comes back later, once the
  // defeat has been played out.
  Steps(1);
  EXPECT_EQ(GetGameMode(), kModeDefeated);
  EXPECT_TRUE(p.flags & kStatusRevived);
  SetGameMode(kModeDefeatDone);  // the player object's defeat has played
  Steps(1);
  EXPECT_EQ(GetGameMode(), kModeRevived);
  EXPECT_TRUE(p.IsAlive());
  EXPECT_EQ(p.GetHp(), p.maxHp);
}

TEST_F(StatusUpdateTest, WithoutOneTheGameIsOverWithTheCaptionAtThirtyAndTheChoiceAtSixty) {
  CTCharStatus p(kPlayerTypeId, 0);
  p.hp = 0;
  Steps(1);
  EXPECT_FALSE(p.flags & kStatusRevived);
  // The update waits in the defeated mode until something else reports the defeat as done; the
  // test does that here in place of the player object.
  SetGameMode(kModeDefeatDone);
  Steps(1);
  ASSERT_EQ(GetGameMode(), kModeGameOver);
  // The step that enters the game over mode is not counted. After it, 29 steps show no caption,
  // the 30th does, 29 more make 59, and the 60th opens the choice.
  Steps(29);
  EXPECT_FALSE(Called("telop 36 30"));
  Steps(1);
  EXPECT_TRUE(Called("telop 36 30"));
  Steps(29);
  EXPECT_EQ(GetGameMode(), kModeGameOver);
  Steps(1);
  EXPECT_EQ(GetGameMode(), kModeChoice);
}

TEST_F(StatusUpdateTest, TheChoiceGoesOnOrStartsTheAutoSave) {
  CTCharStatus p(kPlayerTypeId, 0);
  EnterChoice();
  // The scripted answers are 0 and then 1, and the mode is checked after both steps. The second
  // half answers 2, which leads to the auto-save within one step.
  Saves().answers = {0, 1};
  Steps(2);
  EXPECT_EQ(GetGameMode(), kModeContinue);
  EXPECT_TRUE(Called("choice hide"));
  EXPECT_TRUE(Called("telop 0 4"));
  // Without this, the hide call logged in the first half would satisfy the same check in the
  // second half.
  Saves().calls.clear();
  EnterChoice();
  Saves().answers = {2};
  Steps(1);
  EXPECT_EQ(GetGameMode(), kModeAutoSave);
  EXPECT_TRUE(Called("choice hide"));
  EXPECT_EQ(GetSaveStandInLog().front(), "Start 3 0 2816") << "the list load";
}

TEST_F(StatusUpdateTest, TheAutoSaveResultDecidesTheNextMode) {
  // The status word outweighs the result: a cancel (12) with status 15 counts as saved, while 12
  // with status 7 does not. A save that never started returns to the choice even though its status
  // word is 15.
  struct Case {
    const char* name;
    std::vector<int32_t> results;
    int32_t statusWord;
    bool startFails;
    bool saved;
    // This is a lower bound. A cancel sets the counter going at 1, and the remaining steps of the
    // case may already have raised it.
    int32_t retry;  // in the choice, when not saved
  } cases[] = {
      {"saved", {15}, 15, false, true, 0},
      {"cancelled with status 15", {12}, 15, false, true, 0},
      {"cancelled", {12}, 7, false, false, 1},
      {"never started", {}, 15, true, false, 0},
  };
  CTCharStatus p(kPlayerTypeId, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh manager and an empty log, because the lines left by a saved case
    // would break the checks that a later, unsaved case logs none of them.
    ResetSaveStandIn();
    DestroySaveMng();
    Saves().calls.clear();
    GetSaveStandInScript().results = c.results;
    GetSaveStandInScript().statusWord = c.statusWord;
    GetSaveStandInScript().startFails = c.startFails;
    EnterChoice();
    Saves().answers = {2};
    Steps(1);
    ASSERT_EQ(GetGameMode(), kModeAutoSave);
    Steps(3);  // the stand-in finishes on its first update
    if (c.saved) {
      EXPECT_TRUE(Called("telop 0 0"));
      EXPECT_EQ(GetGameMode(), kModeAutoSave);
      EXPECT_FALSE(Called("menu flags 2"));
      // The menu flags follow one step after the caption, so the check before this step expects
      // them to be missing.
      Steps(1);
      EXPECT_TRUE(Called("menu flags 2"));
    } else {
      EXPECT_EQ(GetGameMode(), kModeChoice);
      EXPECT_GE(GetRetryCounter(), c.retry);
      EXPECT_FALSE(Called("telop 0 0"));
    }
  }
}

TEST_F(StatusUpdateTest, ACancelledAutoSaveIsTriedAgainFiftyNineStepsLater) {
  CTCharStatus p(kPlayerTypeId, 0);
  SetGameMode(kModeChoice);
  // Starting at 1 stands for a cancel just seen. 59 steps bring the counter to 60 without a save,
  // and the next step would start one if no suspend were pending.
  SetRetryCounter(1);
  Steps(59);
  EXPECT_EQ(GetRetryCounter(), 60);
  EXPECT_TRUE(GetSaveStandInLog().empty());
  g_powerState.suspendSeen = 1;
  // Three steps pass with the counter already full. The retry is held back, not lost, and starts
  // in the first step after the suspend mark is cleared.
  Steps(3);
  EXPECT_TRUE(GetSaveStandInLog().empty()) << "waits for the power event";
  g_powerState.suspendSeen = 0;
  Steps(1);
  EXPECT_EQ(GetGameMode(), kModeAutoSave);
  EXPECT_EQ(GetSaveStandInLog().front(), "Start 3 0 2816");
}

TEST_F(StatusUpdateTest, VersusTimeSettingTwoFlagsTheFightersAt1799AndEndsAt1800) {
  CTCharStatus p(kPlayerTypeId, 0);
  CreateVersusProfile();
  GetVersusProfile()[versusprofile::kTimeSetting] = 2;
  SetGameMode(kModeVersus);
  // Time is measured from this mark. Setting 2 gives 1800, so clock 1898 (1798 elapsed) does
  // nothing, 1899 flags the fighters and 1900 ends the match, which also moves the mark to 1900.
  SetMatchEndMark(100);
  Saves().clock = 100 + 1798;
  Steps(1);
  EXPECT_FALSE(Called("hit flags 16"));
  Saves().clock = 100 + 1799;
  Steps(1);
  EXPECT_TRUE(Called("hit flags 16"));
  EXPECT_EQ(GetGameMode(), kModeVersus);
  Saves().clock = 100 + 1800;
  Steps(1);
  EXPECT_EQ(GetGameMode(), kModeVersusEnded);
  EXPECT_EQ(GetMatchEndMark(), 1900);
  // A setting from the peer above 3 has no limit; a defeat ends the match.
  SetGameMode(kModeVersus);
  GetVersusProfile()[versusprofile::kTimeSetting] = 9;
  // The clock is far beyond the longest limit, so staying in the versus mode shows that no limit
  // applies.
  Saves().clock = 1000000;
  Steps(1);
  EXPECT_EQ(GetGameMode(), kModeVersus);
  // In a versus match zero HP leads to the match end and not to the defeated mode of normal play.
  p.hp = 0;
  Steps(1);
  EXPECT_EQ(GetGameMode(), kModeVersusEnded);
}

TEST_F(StatusUpdateTest, TheLevelUpComesInTheStepTheThresholdIsReached) {
  CTCharStatus p(kPlayerTypeId, 0);
  // 125 points are needed to leave level 1: 124 are one short and change nothing after a step, and
  // the next point brings the level up within one step.
  p.AddExp(124);
  Steps(1);
  EXPECT_EQ(p.level, 1);
  p.AddExp(1);
  Steps(1);
  EXPECT_EQ(p.level, 2);
}

}  // namespace
