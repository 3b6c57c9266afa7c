// The save confirmation dialog: choosing, cancelling, confirming, the waits on
// the save-data utility and what a failure, a retry and a resume do, with the
// clear count of one cleared game counted once.
#include <gtest/gtest.h>

#include <string>

#include "core/PowerState.h"
#include "iface/CMSaveMng.h"
#include "tests/ui/MenuWindowFixture.h"
#include "tests/ui/SaveImageDouble.h"
#include "ui/CMWindowSaveConfirm.h"
#include "ui/CMWindowText.h"

namespace {

// The save manager's status word as a test sets it.
int32_t g_statusWord = 0;
class SaveMngDouble final : public CMSaveMng {
 public:
  bool Start(int32_t, int32_t, uint8_t*, uint32_t, const char*) override { return true; }
  void Update() override {}
  void Draw(VtgPacket*) override {}
  void Service() override {}
  int32_t GetState() override { return kIdle; }
  int32_t GetResult() override { return 0; }
  int32_t GetSaveDataStatusWord() override { return g_statusWord; }
};

std::u16string TextOf(const CMWindowText* w) {
  const auto* rep = static_cast<const CMTextRep*>(w->GetRep());
  return reinterpret_cast<const char16_t*>(rep->GetString().GetText());
}

class SaveConfirm : public uitest::MenuWindows {
 protected:
  void SetUp() override {
    uitest::MenuWindows::SetUp();
    g_powerState.Reset();
    GetMenuWindowStandIn().image = &image_;
    GetMenuWindowStandIn().dataMenu = true;
    GetMenuWindowStandIn().outcome = 0;
    image_.clearCount = 4;
    BindSaveMng([]() -> CMSaveMng* { return new SaveMngDouble; });
    CreateSaveMng();
    g_statusWord = 0;
    dialog_ = new CMWindowSaveConfirm;
    ASSERT_NE(dialog_, nullptr);
    ASSERT_NE(dialog_->Rep(), nullptr);
  }
  void TearDown() override {
    delete dialog_;
    DestroySaveMng();
    BindSaveMng(nullptr);
    g_powerState.Reset();
    uitest::MenuWindows::TearDown();
  }
  // One logic step as the data menu runs it: Step, then Update.
  int32_t Run(uint16_t pressed = 0, uint16_t repeat = 0) {
    Press(pressed, repeat);
    const int32_t r = dialog_->Step();
    Release();
    dialog_->Update();
    return r;
  }
  // From the question to the wait: a choice, confirm, confirm again.
  void SaveOnce() {
    Run(0, kPadLeft);
    Run(kPadConfirm);
    ASSERT_EQ(R()->GetState(), CMWindowSaveConfirmRep::kConfirm);
    Run(kPadConfirm);
    ASSERT_EQ(R()->GetState(), CMWindowSaveConfirmRep::kWait);
  }
  // The question is wider than minWidth, centred across the screen on
  // whole pixels, at row y.
  void ExpectQuestionCentred(float minWidth, float y) const {
    const float width = R()->GetQuestion()->GetTextWidth();
    ASSERT_GT(width, minWidth);
    EXPECT_EQ(R()->GetQuestion()->GetX(), static_cast<float>(static_cast<int>((480.0f - width) / 2.0f)));
    EXPECT_EQ(R()->GetQuestion()->GetY(), y);
  }
  CMWindowSaveConfirmRep* R() const { return dialog_->Rep(); }
  std::string Log() { return GetMenuWindowStandIn().log.Take(); }
  uitest::SaveImageDouble image_;
  CMWindowSaveConfirm* dialog_ = nullptr;
};

TEST_F(SaveConfirm, AsksWithTheQuestionCentredAndBothChoices) {
  EXPECT_EQ(R()->GetFader().GetState(), CMFader::kCovered) << "held black from construction";
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(R()->GetState(), CMWindowSaveConfirmRep::kChoose);
  EXPECT_EQ(TextOf(R()->GetQuestion()), u"Save the game?");
  ASSERT_NO_FATAL_FAILURE(ExpectQuestionCentred(100.0f, 100.0f));
  EXPECT_TRUE(R()->GetQuestion()->IsVisible());
  EXPECT_TRUE(R()->GetChoice(0)->IsVisible());
  EXPECT_TRUE(R()->GetChoice(1)->IsVisible());
  EXPECT_FALSE(R()->GetLine()->IsVisible());
  EXPECT_EQ(R()->GetCursor(), -1);
  EXPECT_EQ(R()->GetLine()->GetX(), 340.0f);
}

TEST_F(SaveConfirm, TheFirstDirectionSelectsAndConfirmBeforeItDoesNothing) {
  struct Case {
    uint16_t direction;
    int32_t cursor;
  };
  for (const Case& c : {Case{kPadLeft, 0}, Case{kPadRight, 1}}) {
    SCOPED_TRACE(c.cursor);
    delete dialog_;
    dialog_ = new CMWindowSaveConfirm;
    Run();
    const uint32_t sounds = GetSoundMngFake()->seCount;
    Run(kPadConfirm);
    EXPECT_EQ(R()->GetState(), CMWindowSaveConfirmRep::kChoose) << "no choice yet";
    EXPECT_EQ(GetSoundMngFake()->seCount, sounds);
    Run(0, c.direction);
    EXPECT_EQ(R()->GetCursor(), c.cursor);
    EXPECT_EQ(LastSe(), 367);
    const VtgColor& chosen = R()->GetChoice(c.cursor)->GetRep()->GetColor();
    const VtgColor& other = R()->GetChoice(1 - c.cursor)->GetRep()->GetColor();
    EXPECT_FLOAT_EQ(chosen.r, 1.0f);
    EXPECT_FLOAT_EQ(other.r, 128.0f / 255.0f);
    Run(0, c.direction);
    EXPECT_EQ(GetSoundMngFake()->seCount, sounds + 1) << "the same choice again plays nothing";
  }
}

TEST_F(SaveConfirm, CancelOrTheSecondChoiceEndsAtTheNextStep) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second);
    delete dialog_;
    dialog_ = new CMWindowSaveConfirm;
    Run();
    if (second) Run(0, kPadRight);
    EXPECT_EQ(Run(second ? kPadConfirm : kPadCancel), 0);
    EXPECT_EQ(LastSe(), 370);
    EXPECT_EQ(Run(), 17);
    EXPECT_EQ(dialog_->Update(), 17);
    EXPECT_TRUE(image_.saves.empty());
  }
}

TEST_F(SaveConfirm, ConfirmSavesTheClearedGameAndWaitsForTheUtility) {
  Run();
  Run(0, kPadLeft);
  Run(kPadConfirm);
  EXPECT_EQ(LastSe(), 369);
  EXPECT_EQ(TextOf(R()->GetQuestion()), u"Saving now");
  // Centred on the screen, 32 rows above the middle (10 rows high).
  ASSERT_NO_FATAL_FAILURE(ExpectQuestionCentred(50.0f, 99.0f));
  EXPECT_TRUE(R()->GetLine()->IsVisible());
  EXPECT_FALSE(R()->GetChoice(0)->IsVisible());
  for (int i = 0; i < 3; ++i) Run();
  EXPECT_EQ(R()->GetState(), CMWindowSaveConfirmRep::kConfirm) << "waits for confirm";
  EXPECT_TRUE(image_.saves.empty());
  Run(kPadConfirm);
  EXPECT_EQ(image_.saves, std::vector<uint8_t>{5});
  EXPECT_EQ(Log(), "EnterSavingState");
  EXPECT_FALSE(R()->GetQuestion()->IsVisible());
  EXPECT_FALSE(R()->GetLine()->IsVisible());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Run(), 0);
  EXPECT_EQ(R()->GetState(), CMWindowSaveConfirmRep::kWait);
  GetMenuWindowStandIn().outcome = 1;
  EXPECT_EQ(Run(), 17);
  EXPECT_EQ(Log(), "EnterAfterSaveState");
  EXPECT_EQ(R()->GetState(), CMWindowSaveConfirmRep::kEnd);
}

// A failed save goes back to the question; saved again, the clear count ends
// one above where it started.
TEST_F(SaveConfirm, AFailureReturnsToTheQuestionAndTheRetryCountsTheClearOnce) {
  Run();
  SaveOnce();
  GetMenuWindowStandIn().outcomes = {2};
  Run();
  EXPECT_EQ(Log(), "EnterSavingState EnterAfterSaveState");
  EXPECT_EQ(R()->GetState(), CMWindowSaveConfirmRep::kAsk);
  Run();
  EXPECT_EQ(TextOf(R()->GetQuestion()), u"Save the game?");
  EXPECT_EQ(R()->GetCursor(), -1);
  SaveOnce();
  EXPECT_EQ(image_.saves, (std::vector<uint8_t>{5, 5}));
  EXPECT_EQ(image_.clearCount, 5);
  GetMenuWindowStandIn().outcome = 1;
  EXPECT_EQ(Run(), 17);
}

TEST_F(SaveConfirm, AResumeDuringTheWaitSavesAgainOrEndsByTheStatusWord) {
  Run();
  SaveOnce();
  Log();
  // Status word other than 15: a second save, still one clear.
  g_statusWord = 12;
  g_powerState.resumed = 1;
  Run();
  EXPECT_EQ(g_powerState.resumed, 0) << "the dialog clears the flag";
  EXPECT_EQ(image_.saves, (std::vector<uint8_t>{5, 5}));
  EXPECT_EQ(Log(), "EnterSavingState");
  EXPECT_EQ(R()->GetState(), CMWindowSaveConfirmRep::kWait);

  // 15: the end at once, without the fader and the texts moving on.
  g_statusWord = CMSaveMng::kSuccess;
  R()->GetFader().SetMode(6);  // covering from level 0: an update would raise it
  R()->GetLine()->AddFadeIn();
  g_powerState.resumed = 1;
  EXPECT_EQ(dialog_->Update(), 17);
  EXPECT_EQ(R()->GetState(), CMWindowSaveConfirmRep::kEnd);
  EXPECT_EQ(R()->GetFader().GetLevel(), 0);
  EXPECT_EQ(R()->GetLine()->GetRep()->GetAnimations().GetCount(), 1u);
  EXPECT_EQ(image_.saves.size(), 2u);
  EXPECT_EQ(dialog_->Step(), 17);
}

// Stopped by the system (3): the data menu leaves its saving state and the
// dialog waits, however long, until a resume starts the save again.
TEST_F(SaveConfirm, StoppedBySystemWaitsForAResume) {
  Run();
  SaveOnce();
  Log();
  GetMenuWindowStandIn().outcomes = {3};
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Log(), "EnterAfterSaveState");
  EXPECT_EQ(R()->GetState(), CMWindowSaveConfirmRep::kWait);
  g_powerState.resumed = 1;
  Run();
  EXPECT_EQ(Log(), "EnterSavingState");
  EXPECT_EQ(image_.saves, (std::vector<uint8_t>{5, 5}));
  GetMenuWindowStandIn().outcome = 1;
  EXPECT_EQ(Run(), 17);
}

// Without a data menu there is no utility to wait for.
TEST_F(SaveConfirm, WithoutADataMenuTheSaveEndsTheDialog) {
  GetMenuWindowStandIn().dataMenu = false;
  Run();
  SaveOnce();
  EXPECT_EQ(image_.saves, std::vector<uint8_t>{5});
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Run(), 17);
}

}  // namespace
