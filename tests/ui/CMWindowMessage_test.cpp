// The message window: typing speed, pauses, skipping, name and page breaks,
// automatic and voice-driven page turns, and its buffer bounds.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/SoundMngFake.h"
#include "tests/ui/UiFixture.h"
#include "ui/CMWindowMessage.h"

namespace {

using uitest::U;

// Owns the window under test and steps it by hand: one Update is one step, so the tests can count
// steps exactly. TearDown deletes the window while the window manager still exists, then puts back
// the global state a test may have changed: sound manager, host language and pad.
class Message : public uitest::WithManager {
 protected:
  void SetUp() override {
    WithManager::SetUp();
    w = new CMWindowMessage;
    w->SetFont(1);
    Press(0);
  }
  void TearDown() override {
    delete w;
    DestroySoundMng();
    CMSystemConfig::SetHostLanguage(-1);
    Press(0);
    WithManager::TearDown();
  }
  // The value stays until the next call, so a test clears it with Press(0) after the step that
  // should see it.
  static void Press(uint16_t buttons) { GetPadState(0)->buttons.pressed = buttons; }
  void Say(const std::u16string& text) { w->SetMessage(reinterpret_cast<const uint16_t*>(text.c_str())); }
  CMWindowMessageRep* Rep() const { return static_cast<CMWindowMessageRep*>(w->GetRep()); }
  std::u16string Shown() const {
    return reinterpret_cast<const char16_t*>(static_cast<const CMTextRep*>(w->GetRep())->GetString().GetText());
  }
  size_t ShownLength() const { return Shown().size(); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) w->Update();
  }
  // Runs until the page is typed and waiting.
  void TypeAll() {
    // The bound keeps a page that never comes to wait from hanging the run. A page that already
    // waits gets no update.
    for (int i = 0; i < 10000 && Rep()->GetState() != CMWindowMessageRep::kWait; ++i) w->Update();
  }

  // The whole first page typed at once, in voice mode.
  void SayAtOnceByVoice(const std::u16string& text) {
    Say(text);
    w->SetSpeed(0);
    w->SetVoiceMode(true);
    TypeAll();
  }

  CMWindowMessage* w = nullptr;
};

TEST_F(Message, SpeedTwoTypesEverySecondStepWithItsSound) {
  BindSoundMng(MakeSoundMngFake);
  CreateSoundMng();
  Say(U("ABCD"));
  w->SetSpeed(2);
  w->SetTypeSound(true);
  Steps(1);  // builds the page
  EXPECT_EQ(Rep()->GetState(), CMWindowMessageRep::kTyping);
  // The first character comes right after the build, then one every second step: steps 1, 3, 5 and
  // 7 type A to D, hence four sounds.
  const size_t expect[] = {1, 1, 2, 2, 3, 3, 4};
  for (size_t n : expect) {
    Steps(1);
    EXPECT_EQ(ShownLength(), n);
  }
  EXPECT_EQ(GetSoundMngFake()->seCount, 4u);
  EXPECT_EQ(GetSoundMngFake()->lastSe, 381);
  EXPECT_EQ(Rep()->GetState(), CMWindowMessageRep::kWait);
}

TEST_F(Message, PauseCodeHoldsTypingFortyFiveSteps) {
  // The literal is split because \x1AB would be read as one hex escape. The pause code counts in
  // the shown length: 1 for A, 2 with the code, 3 with B.
  Say(U("A\x1A" "B"));
  w->SetSpeed(1);
  Steps(3);  // build, A, pause code
  ASSERT_EQ(ShownLength(), 2u);
  Steps(44);
  EXPECT_EQ(ShownLength(), 2u);
  Steps(1);
  EXPECT_EQ(ShownLength(), 3u);
}

TEST_F(Message, ConfirmFinishesThePageAtTheNextTypingStep) {
  Say(U("ABCDEFGH"));
  // At speed 3, A comes on step 2 and the next typing step is 5. A confirm on step 3 is remembered
  // after its release, and step 5 types B to H together.
  w->SetSpeed(3);
  Steps(2);
  ASSERT_EQ(ShownLength(), 1u);
  Press(kPadConfirm);
  Steps(1);
  Press(0);
  EXPECT_EQ(ShownLength(), 1u);  // the countdown still runs
  Steps(2);
  EXPECT_EQ(ShownLength(), 8u);
  EXPECT_EQ(Rep()->GetState(), CMWindowMessageRep::kWait);
}

TEST_F(Message, CancelSkipsOnlyWhereConfirmIsTheCircle) {
  struct Case {
    int language;
    size_t shown;
  } cases[] = {{0, 8}, {1, 2}, {2, 8}, {4, 2}};
  for (const auto& c : cases) {
    CMSystemConfig::SetHostLanguage(c.language);
    Say(U("ABCDEFGH"));
    w->SetSpeed(1);
    // Build and A. The step with cancel then shows either the whole page, 8, or just the next
    // character, 2.
    Steps(2);
    Press(kPadCancel);
    Steps(1);
    Press(0);
    EXPECT_EQ(ShownLength(), c.shown) << "language " << c.language;
  }
}

TEST_F(Message, NameBreakFillsTheNameLine) {
  Say(U("Bob\x04\x01Hello\x05\x02!"));
  w->SetSpeed(0);
  // At speed 0 the first step builds the page and the second types all of it. The control codes
  // reach neither string.
  Steps(2);
  EXPECT_EQ(reinterpret_cast<const char16_t*>(Rep()->NameLine().GetString().GetText()), U("Bob"));
  EXPECT_EQ(Shown(), U("Hello!"));
  EXPECT_EQ(Rep()->GetState(), CMWindowMessageRep::kWait);
}

TEST_F(Message, AutoAdvanceTurnsSixtyFramesAfterTyping) {
  Say(U("one\x0Btwo"));
  w->SetSpeed(0);
  w->SetAutoAdvance(60);
  w->SetNextCursor(true);
  TypeAll();
  EXPECT_TRUE(Rep()->IsCursorVisible());
  // The count of 60 has to run out first: step 60 still waits, step 61 turns the page.
  Steps(60);
  EXPECT_EQ(Rep()->GetState(), CMWindowMessageRep::kWait);
  Steps(1);
  EXPECT_EQ(Rep()->GetState(), CMWindowMessageRep::kNextPage);
  EXPECT_FALSE(Rep()->IsCursorVisible());
  Steps(3);
  EXPECT_EQ(Shown(), U("two"));
  EXPECT_TRUE(w->IsTextEnd());
}

TEST_F(Message, VoiceModeTurnsAtTheMarkedFrameAndWhenSilent) {
  BindSoundMng(MakeSoundMngFake);
  CreateSoundMng();
  GetSoundMngFake()->lipSync = 40;  // speaking
  SayAtOnceByVoice(U("first\x0Bsecond"));
  Steps(20);
  EXPECT_EQ(Rep()->GetState(), CMWindowMessageRep::kWait);
  GetSoundMngFake()->voiceFrameMarked = true;
  Steps(1);
  EXPECT_EQ(Rep()->GetState(), CMWindowMessageRep::kNextPage);
  // Cleared before the second page is typed, or the mark would turn that page as well.
  GetSoundMngFake()->voiceFrameMarked = false;
  TypeAll();
  EXPECT_EQ(Shown(), U("second"));
  Steps(5);
  EXPECT_EQ(Rep()->GetState(), CMWindowMessageRep::kWait);
  GetSoundMngFake()->lipSync = 0;  // the voice fell silent
  Steps(2);
  EXPECT_TRUE(w->IsIdle());
}

TEST_F(Message, VoiceModeWithoutSoundWaitsForTheButton) {
  // No sound manager exists in this test, so there is no voice whose end could turn the page.
  SayAtOnceByVoice(U("x"));
  Steps(100);
  EXPECT_EQ(Rep()->GetState(), CMWindowMessageRep::kWait);
  w->SetNoVoiceWait(true);
  Steps(1);
  EXPECT_EQ(Rep()->GetState(), CMWindowMessageRep::kNextPage);
}

TEST_F(Message, IdleOneUpdateAfterTheLastConfirm) {
  Say(U("done"));
  w->SetSpeed(0);
  TypeAll();
  EXPECT_FALSE(w->IsIdle());
  Press(kPadConfirm);
  Steps(1);
  Press(0);
  EXPECT_FALSE(w->IsIdle());
  // The confirm step only starts the turn; this update finds no further page.
  Steps(1);
  EXPECT_TRUE(w->IsIdle());
}

TEST_F(Message, LongTextsAreCutToTheBuffers) {
  testing::internal::CaptureStdout();
  Say(std::u16string(3000, u'a'));
  w->SetSpeed(0);
  TypeAll();
  EXPECT_EQ(ShownLength(), 255u);
  int pages = 1;
  for (int i = 0; i < 100 && !w->IsIdle(); ++i) {
    Press(kPadConfirm);
    Steps(1);
    Press(0);
    TypeAll();
    // Counts only turns that leave something to show, so 1 means the first confirm ended the
    // message.
    if (!w->IsIdle()) ++pages;
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(pages, 1);  // one page: the rest of the message was cut, not paged
  // The break is a literal of its own because \x0B followed by the e of "end" would be read as one
  // hex escape.
  Say(std::u16string(300, u'b') + u"\x0B" + U("end"));
  w->SetSpeed(0);
  TypeAll();
  EXPECT_EQ(ShownLength(), 255u);
}

TEST_F(Message, TalkShowsAMessageOfTheFileAndTheCursorSits) {
  w->SetTalk(6, 1);
  w->ApplySpeedSetting();
  w->SetPosition(10, 20);
  EXPECT_EQ(w->GetX(), 26.0f);
  EXPECT_EQ(w->GetY(), 40.0f);
  EXPECT_EQ(Rep()->Cursor().GetPosition().x, float(int(16 * 26.0f + 8)));
  EXPECT_EQ(Rep()->Cursor().GetPosition().y, 20.0f);
  TypeAll();
  EXPECT_EQ(Shown(), U("Back"));
  w->ShowPage();
  EXPECT_TRUE(w->IsIdle());
  w->Clear();
  EXPECT_EQ(ShownLength(), 0u);
}

}  // namespace
