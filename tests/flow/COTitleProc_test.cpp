// The title process: the pages SetParam makes, the title screen's pad traces
// counted from the menu page's creation, the memory-stick test with the bonus
// dialog, and the loads with scripted save-manager results.
#include "flow/COTitleProc.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/CMSystemConfig.h"
#include "flow/COTitleProcImp.h"
#include "tests/flow/TitleFixture.h"
#include "ui/CMFader.h"
#include "ui/CMWindowPart.h"
#include "ui/CMWindowText.h"

namespace titletest {
namespace {

// The screen tests script pad presses by step number, open one title process through its factory
// and step it until a non-zero code comes back or a limit runs out. The save manager, the dialogs
// and the memory stick are host doubles whose state outlives a single run, so loops over cases
// reset what they use before opening the next title. The bonus helpers are tested apart from the
// process, on plain buffers. A page pointer from Open belongs to the title then running and must
// not be used after the next Open or reset.
CMCpuClockMngPsp* Clock() { return static_cast<CMCpuClockMngPsp*>(GetCpuClockMng()); }

class Title : public TitleWorld {
 protected:
  // The clock depth is read after the base set-up and before a title exists, so it is the level
  // that the title's own pushes must return to.
  void SetUp() override {
    TitleWorld::SetUp();
    clockDepth_ = Clock()->GetIndex();
  }
  void TearDown() override {
    // The process has to go first: the depth check below counts what its destruction pops, and the
    // base tear-down removes the world it runs in.
    proc_.reset();
    EXPECT_EQ(Clock()->GetIndex(), clockDepth_) << "every push is popped";
    // The ROM kind lives in the shared configuration, so a test that set 1 would otherwise change
    // the entries the next test sees.
    GetSystemConfig()->SetRomKind(0);
    TitleWorld::TearDown();
  }
  // The default 2 makes the menu page. Callers that pass 0 or 1 ignore the result and cast the
  // page to the picture type themselves.
  COTitleMenuPage* Open(int param = 2) {
    proc_.reset();  // one title at a time, as the process manager runs them
    proc_.reset(static_cast<COTitleProcImp*>(COTitleProc::Factory()));
    proc_->SetParam(static_cast<uint32_t>(param));
    return dynamic_cast<COTitleMenuPage*>(proc_->GetPage());
  }
  // Steps until the first non-zero code, checking that the title keeps 50 MHz
  // except while a dialog or the load runs.
  std::pair<uint32_t, int> Run(int limit) {
    // Steps count from 1, so the returned number can be set against the step numbers in Script.
    // The pair {0, 0} means that the limit passed without a code.
    for (int step = 1; step <= limit; ++step) {
      uint32_t code = Step(proc_.get());
      // The managers are looked up after the step, so a step that opens a dialog or starts a load
      // is already exempt from the 50 MHz check.
      if (!GetSaveMng() && !GetMsgDialogMng()) {
        EXPECT_EQ(Clock()->GetTop(), 50) << "step " << step;
      }
      if (code) return {code, step};
    }
    return {0, 0};
  }

  std::unique_ptr<COTitleProcImp> proc_;
  int16_t clockDepth_ = 0;
};

constexpr uint16_t kStart = kPadStart, kConfirm = kPadConfirm, kCancel = kPadCancel, kUp = kPadUp, kDown = kPadDown;

// A case pins both the code and the step. In "extras" three downs move the cursor from 0 to 3 and
// the confirm at 60 leaves at 75, so the way out takes 15 steps. A new game takes 17 without a
// stick and 35 with a ready one. With ROM kind 1 the third down finds the cursor already on the
// last entry, 2, hence code 21.
TEST_F(Title, PadTracesLeaveWithTheirCodesOnTheirSteps) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, uint16_t>> presses;
    int stick;  // 0 none, 1 ready without a bonus file
    uint32_t romKind;
    uint32_t code;
    int step;
    bool queries;  // the memory stick was asked
  } cases[] = {
      {"new game, no stick", {{20, kStart}, {60, kConfirm}}, 0, 0, 19, 77, true},
      {"new game, ready stick", {{20, kStart}, {60, kConfirm}}, 1, 0, 19, 95, true},
      {"extras", {{20, kStart}, {40, kDown}, {45, kDown}, {50, kDown}, {60, kConfirm}}, 1, 0, 22, 75, false},
      {"no start", {}, 1, 0, 4, 2116, false},
      {"rom kind 1, entry 1", {{20, kStart}, {40, kDown}, {60, kConfirm}}, 1, 1, 20, 75, false},
      {"rom kind 1, entry 2",
       {{20, kStart}, {40, kDown}, {44, kDown}, {48, kDown}, {60, kConfirm}},
       1,
       1,
       21,
       75,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSaveStandIn();
    std::filesystem::remove_all(ms_);
    if (c.stick) InsertStick();
    GetSystemConfig()->SetRomKind(c.romKind);
    // The 2200 steps have to reach past 2116, where the title leaves by itself if START is never
    // pressed.
    Script(c.presses, 2200);
    Open();
    // This drops the queries counted so far, so the check after the run sees the run's own.
    hostfs::TakeDevctlCount();
    EXPECT_EQ(Run(2200), std::make_pair(c.code, c.step));
    EXPECT_EQ(hostfs::TakeDevctlCount() > 0, c.queries);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Step(proc_.get()), c.code) << "the code repeats";
    proc_.reset();
  }
}

// Three entries stand 18 apart from 188, at 188, 206 and 224, and the fourth stays hidden. START
// at 20 is followed by enough steps for the menu to be open at 36.
TEST_F(Title, RomKindOneShowsThreeEntriesOfGroupFifteen) {
  GetSystemConfig()->SetRomKind(1);
  Script({{20, kStart}}, 40);
  COTitleMenuPage* page = Open();
  for (int i = 0; i < 36; ++i) Step(proc_.get());
  ASSERT_TRUE(page->InState(&COTitleMenuPage::Menu));
  EXPECT_EQ(page->GetEntryCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(page->GetEntry(i)->IsVisible());
    EXPECT_EQ(page->GetEntry(i)->GetY(), 188.0f + 18.0f * i);
    EXPECT_EQ(static_cast<const CMTextRep*>(page->GetEntry(i)->GetRep())->GetString().GetText()[0], u'R');
  }
  EXPECT_FALSE(page->GetEntry(3)->IsVisible());
}

// The step counts add up: 15, then 35, 49, 50 and 85. The fader needs 128 / 16 = 8 steps, so it
// has long settled by 49. Cancel at 50 hides the entries but leaves the cursor at 1, where the
// down at 40 put it, and the reopened menu starts from there.
TEST_F(Title, TheMenuOpensOverTheDarkenedBackgroundAndCancelKeepsTheCursor) {
  Script({{20, kStart}, {40, kDown}, {50, kCancel}, {70, kStart}}, 120);
  COTitleMenuPage* page = Open();
  for (int i = 0; i < 15; ++i) Step(proc_.get());
  EXPECT_EQ(page->GetPrompt()->GetY(), 256.0f);
  for (int i = 0; i < 20; ++i) Step(proc_.get());  // step 35: the menu opens
  EXPECT_FALSE(page->GetPrompt()->IsVisible());
  for (int i = 0; i < 14; ++i) Step(proc_.get());  // step 49
  EXPECT_EQ(static_cast<CMFaderImp*>(page->GetFader())->GetLevel(), 128) << "darkened to 128 by 16 a step";
  EXPECT_EQ(page->GetCursor(), 1);
  EXPECT_EQ(page->GetEntry(1)->GetRep()->GetColor().r, 1.0f) << "the cursor's entry is white";
  Step(proc_.get());  // 50: cancel
  EXPECT_TRUE(page->InState(&COTitleMenuPage::WaitStart));
  EXPECT_TRUE(page->GetPrompt()->IsVisible());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(page->GetEntry(i)->IsVisible());
  for (int i = 0; i < 35; ++i) Step(proc_.get());  // 85: open again after START at 70
  EXPECT_TRUE(page->InState(&COTitleMenuPage::Menu));
  EXPECT_EQ(page->GetCursor(), 1);
  EXPECT_TRUE(page->GetEntry(1)->IsVisible());
}

// The up at 40 finds the cursor at 0 and leaves it there. Six downs follow at 44, 48 and so on to
// 64; three of them move it to 3 and the rest change nothing.
TEST_F(Title, TheCursorStopsAtBothEnds) {
  std::vector<std::pair<int, uint16_t>> presses = {{20, kStart}, {40, kUp}};
  for (int k = 0; k < 6; ++k) presses.push_back({44 + 4 * k, kDown});
  Script(presses, 80);
  COTitleMenuPage* page = Open();
  for (int i = 0; i < 40; ++i) Step(proc_.get());
  EXPECT_EQ(page->GetCursor(), 0);
  for (int i = 0; i < 30; ++i) Step(proc_.get());
  EXPECT_EQ(page->GetCursor(), 3);
}

TEST_F(Title, PicturePagesStayCentredAndNeverEnd) {
  // On the 480 by 272 screen, centring at (44, 109) fits a picture of 392 by 54, and at (170, 116)
  // one of 140 by 40.
  for (auto [param, x, y] : {std::tuple{0, 44.0f, 109.0f}, {1, 170.0f, 116.0f}}) {
    Open(param);
    auto* page = dynamic_cast<COTitlePicturePage*>(proc_->GetPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetPicture()->GetX(), x);
    EXPECT_EQ(page->GetPicture()->GetY(), y);
    // The 2500 steps outlast the 2116 after which an idle menu page leaves, so a picture page has
    // no such timeout.
    EXPECT_EQ(RunToExit(proc_.get(), 2500).first, 0u);
  }
  proc_.reset();
  proc_.reset(static_cast<COTitleProcImp*>(COTitleProc::Factory()));
  EXPECT_EQ(RunToExit(proc_.get(), 10).first, 0u) << "without SetParam nothing runs";
}

TEST_F(Title, EachCreationResetsTheSettingsAndLoadsTheSoundGroups) {
  // A volume that differs from the default shows that creation writes the settings anew instead of
  // keeping what it finds.
  GetSystemConfig()->SetMasterVol(0.25f);
  Open();
  EXPECT_NE(GetSystemConfig()->GetMasterVol(), 0.25f);
  // Comparing whole vectors fixes the order of the two groups as well as their numbers.
  EXPECT_EQ(GetSoundMngFake()->seGroupLog, (std::vector<int32_t>{367, 384}));
  proc_.reset();
  EXPECT_EQ(GetSoundMng(), nullptr) << "the title destroys its sound manager";
}

// ---- the bonus list ----

TEST_F(Title, TheBonusTextPutsEachRewardOnItsLine) {
  // The text has five bracketed lines whatever the list holds. Crests count from 226, so 230 gives
  // crest4. Items stand in the order of the layout, not of the list: 53 before 49 still reads
  // item49, item53. Numbers without a place in the layout, such as 7 or 300, leave no trace.
  CMMessage* m = GetTextResource()->GetMessage();
  struct Case {
    std::vector<uint32_t> list;
    std::u16string text;
  } cases[] = {
      {{226, 75, 33, 37, 41}, u"<*crest0><*item75><*item33*item37><*item41><>"},
      {{230, 53, 49, 1, 2}, u"<*crest4><><*item49*item53><><>"},
      {{7, 8, 300}, u"<><><><><>"},
  };
  for (const Case& c : cases) {
    CMWString out;
    BuildBonusText(m, c.list.data(), static_cast<int32_t>(c.list.size()), &out);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.GetText())), c.text);
  }
}

TEST_F(Title, ALongItemNameFillsItsLineAndNoFurther) {
  // The eight units past the line are a guard area; the fill value shows whether the append wrote
  // beyond its limit.
  uint16_t line[kBonusLineUnits + 8];
  std::fill(std::begin(line), std::end(line), 0x7777);
  line[0] = u'*', line[1] = 0;
  const uint16_t* name = GetTextResource()->GetMessage()->GetItemNameByLanguage(45);
  // The test needs a name that overruns the line, so the length of this one is checked first.
  ASSERT_EQ(CMWString::Length(name), 200);
  AppendWideText(line, kBonusLineUnits, name);
  EXPECT_EQ(CMWString::Length(line), kBonusLineUnits - 1);
  EXPECT_EQ(line[kBonusLineUnits - 1], 0);
  EXPECT_EQ(line[kBonusLineUnits], 0x7777) << "nothing past the line";
  // A code whose parameter would not fit is left out with it.
  const uint16_t coded[] = {u'a', CMWString::kCodeParam, 9, 0};
  // The capacity counts the terminator: x, y, a and 0 fill all four units, which leaves no room
  // for the code and its parameter.
  uint16_t small[4] = {u'x', u'y', 0, 0x7777};
  AppendWideText(small, 4, coded);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(small)), u"xya");
  // A 0 after a code ends the text, and the code goes with it: nothing after
  // the 0 is read, and the line does not end in half a code.
  const uint16_t cut[] = {u'a', CMWString::kCodeNameBreak, 0, u'b', 0};
  uint16_t room[16] = {};
  AppendWideText(room, 16, cut);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(room)), u"a");
  EXPECT_EQ(CMWString::Length(room, 16), 1);
}

// Words are little-endian: 44, 1, 0, 0 is 44 + 256 = 300, the highest value accepted, and 45, 1,
// 0, 0 is 301. Values out of range are skipped without ending the list.
TEST_F(Title, BonusFilesGiveUpToTwelveRewardsInRange) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> list;
  } cases[] = {
      {{}, {}},
      {{226, 0, 0}, {}},                                // short
      {{226, 0, 0, 0, 75, 0, 0, 0, 1}, {226, 75}},      // the tail byte is no word
      {{0, 0, 0, 0, 45, 1, 0, 0, 44, 1, 0, 0}, {300}},  // 0 and 301 are ignored
  };
  for (const Case& c : cases) {
    uint32_t out[kBonusMax];
    int32_t n = ParseBonusList(c.bytes.data(), c.bytes.size(), out);
    EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.list);
  }
  std::vector<uint8_t> many;
  // Fourteen valid words go in; the first twelve are kept, so the last slot holds 12, and the
  // output array is not overrun.
  for (uint32_t i = 1; i <= 14; ++i) many.insert(many.end(), {static_cast<uint8_t>(i), 0, 0, 0});
  uint32_t out[kBonusMax];
  EXPECT_EQ(ParseBonusList(many.data(), many.size(), out), 12);
  EXPECT_EQ(out[11], 12u);
}

// Reward 9 is in range but has no place in the text, so the dialog still opens with five empty
// lines. Without a file there is no dialog, yet the title leaves with 19 all the same.
TEST_F(Title, TheBonusDialogShowsTheListAndCountZeroSkipsIt) {
  struct Case {
    std::vector<uint32_t> words;
    bool file;
    int dialogs;
    std::string text;
  } cases[] = {
      {{226, 75}, true, 1, "ShowText <*crest0><*item75><><><>"},
      {{9}, true, 1, "ShowText <><><><><>"},
      {{}, false, 0, ""},
  };
  for (const Case& c : cases) {
    ResetSaveStandIn();
    std::filesystem::remove_all(ms_);
    InsertStick(c.words, c.file);
    Script({{20, kStart}, {60, kConfirm}}, 200);
    Open();
    EXPECT_EQ(Run(200).first, 19u);
    EXPECT_EQ(CountLog("ShowText"), c.dialogs);
    if (c.dialogs) {
      EXPECT_EQ(CountLog(c.text), 1) << GetSaveStandInLog().back();
    }
    uint32_t saved[CMSaveImage::kMaxExtraWords] = {};
    const int32_t n = GetProcMng()->GetSaveImage()->GetExtraWords(saved);
    // The save image receives the words as the file gave them, including those the text does not
    // show.
    EXPECT_EQ(std::vector<uint32_t>(saved, saved + n), c.words);
    proc_.reset();
  }
}

TEST_F(Title, AStickThatNeverGetsReadyAsksAfterThreeHundredSteps) {
  struct Case {
    int32_t button;
    bool leaves;
  } cases[] = {{CMMsgDialogMng::kNo, true}, {CMMsgDialogMng::kYes, false}, {CMMsgDialogMng::kBack, false}};
  for (const Case& c : cases) {
    ResetSaveStandIn();
    GetSaveStandInScript().button = c.button;
    hostfs::SetMemoryStick(hostfs::MemoryStick::kNotReady);
    Script({{20, kStart}, {60, kConfirm}}, 500);
    COTitleMenuPage* page = Open();
    int asked = 0;
    uint32_t code = 0;
    for (int step = 1; step <= 500 && !code; ++step) {
      code = Step(proc_.get());
      // This keeps the first step at which a dialog is in the log; later steps leave it alone.
      if (!asked && CountLog("ShowText") == 1) asked = step;
    }
    // 61 CheckStick, 62..361 ReadBonus (frames 0..299), 362 AskContinue.
    EXPECT_EQ(asked, 362);
    EXPECT_EQ(CountLog("SetOptionYesNo"), 1);
    EXPECT_EQ(CountLog("ShowText Go on without?"), 1);
    EXPECT_EQ(GetProcMng()->GetSaveImage()->GetExtraWords(nullptr), 0);
    // Of the three answers kNo leaves with 19, while kYes and kBack lead to the menu again, where
    // the loop runs out its 500 steps with code 0.
    EXPECT_EQ(code != 0, c.leaves);
    if (c.leaves) {
      EXPECT_EQ(code, 19u);
    } else
      EXPECT_TRUE(page->InState(&COTitleMenuPage::Menu));
    proc_.reset();
  }
}

// ---- loads ----

TEST_F(Title, LoadsLeaveOrReturnAsTheSaveManagerAnswers) {
  // Result 15 ends the load well, and 12 counts the same when the status word is 15. With status 7
  // a 12 starts the manager again, so two starts are logged. Entry 2 also needs its slot to exist,
  // and otherwise returns to the menu as an access error does.
  struct Case {
    const char* name;
    int entry;
    std::vector<int32_t> results;
    int32_t statusWord;
    bool slotExists;
    uint32_t code;
    int starts;
  } cases[] = {
      {"load ok", 1, {15}, 15, false, 20, 1},
      {"continue ok with its slot", 2, {15}, 15, true, 21, 1},
      {"continue ok without its slot", 2, {15}, 15, false, 0, 1},
      {"12 with status 15", 1, {12}, 15, false, 20, 1},
      {"12 with another status restarts", 1, {12, 15}, 7, false, 20, 2},
      {"access error", 1, {7}, 15, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSaveStandIn();
    GetSaveStandInScript().results = c.results;
    GetSaveStandInScript().statusWord = c.statusWord;
    GetSaveStandInScript().slotExists = c.slotExists;
    std::vector<std::pair<int, uint16_t>> presses = {{20, kStart}, {60, kConfirm}};
    // The downs are appended behind the later confirm, so Script has to accept presses that are
    // not sorted by step.
    for (int k = 0; k < c.entry; ++k) presses.push_back({40 + 4 * k, kDown});
    Script(presses, 400);
    COTitleMenuPage* page = Open();
    int loadDone = 0;
    uint32_t code = 0;
    for (int step = 1; step <= 400 && !code; ++step) {
      // The manager is looked up before the step as well as after it, because the end of a load
      // shows only as the change from present to gone.
      bool loading = GetSaveMng() != nullptr;
      code = Step(proc_.get());
      if (loading && !GetSaveMng()) loadDone = step;
      if (GetSaveMng()) {
        EXPECT_EQ(Clock()->GetTop(), 222);
      }
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(CountLog("Start 3 0 2816"), c.starts);
    if (!c.code) {
      // The menu comes back 15 steps after the load ended.
      ASSERT_GT(loadDone, 0);
      EXPECT_TRUE(page->InState(&COTitleMenuPage::Menu));
    }
    proc_.reset();
  }
}

TEST_F(Title, AFailedLoadReopensTheMenuFifteenStepsLater) {
  GetSaveStandInScript().results = {7};
  Script({{20, kStart}, {40, kDown}, {60, kConfirm}}, 300);
  COTitleMenuPage* page = Open();
  int done = 0;
  for (int step = 1; step <= 300 && !done; ++step) {
    bool loading = GetSaveMng() != nullptr;
    Step(proc_.get());
    if (loading && !GetSaveMng()) done = step;
  }
  ASSERT_GT(done, 0);
  // Fourteen steps stay in OpenMenu and the fifteenth, taken after the loop, enters Menu. The
  // cursor's entry is then visible again.
  for (int i = 1; i < 15; ++i) {
    Step(proc_.get());
    EXPECT_TRUE(page->InState(&COTitleMenuPage::OpenMenu)) << i;
  }
  Step(proc_.get());
  EXPECT_TRUE(page->InState(&COTitleMenuPage::Menu));
  EXPECT_TRUE(page->GetEntry(1)->IsVisible());
}

}  // namespace
}  // namespace titletest
