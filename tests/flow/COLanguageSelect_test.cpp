// The language select: cursor wrap, the blinking confirmation, the voice
// choice stored even when cancelled, the apply state, and the waving flag's
// first vertices against values worked out by hand from its formulas.
#include "flow/COLanguageSelectProc.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/CMSystemConfig.h"
#include "flow/CMProcMngImp.h"
#include "tests/flow/TitleFixture.h"

namespace titletest {
namespace {

class LanguageSelect : public TitleWorld {
 protected:
  // The two choices are globals that outlive a screen, so they are zeroed before the screen is
  // built; otherwise one test's choice would carry into the next.
  void SetUp() override {
    TitleWorld::SetUp();
    LanguageSelectIndex = 0;
    VoiceLanguageFlag = 0;
    screen_.reset(new COLanguageSelect);
  }
  // The screen goes first, while the world it uses still stands. The language is then put back
  // before the text is created again, since tests here change both the host's language and the
  // stored one.
  void TearDown() override {
    screen_.reset();
    CMSystemConfig::SetHostLanguage(-1);
    GetSystemConfig()->SetLanguage(1);
    CMTextResource::Create();
    TitleWorld::TearDown();
  }
  // Presses on the given steps (from 1), then runs `steps` updates; the last result.
  uint32_t Run(const std::vector<std::pair<int, uint16_t>>& presses, int steps) {
    // Step numbers start from 1 again on each call, while the screen keeps its state from one call
    // to the next.
    Script(presses, steps);
    uint32_t r = 0;
    for (int i = 0; i < steps; ++i) {
      GetPadMng()->Update();
      r = screen_->Update();
    }
    return r;
  }
  std::unique_ptr<COLanguageSelect> screen_;
};

// There are five languages, 0 to 4, so LEFT from 0 gives 4 and RIGHT from 4 gives 0.
TEST_F(LanguageSelect, TheLanguageCursorWraps) {
  Run({{1, kPadLeft}}, 1);
  EXPECT_EQ(screen_->GetLanguageCursor(), 4);
  Run({{1, kPadRight}}, 1);
  EXPECT_EQ(screen_->GetLanguageCursor(), 0);
  EXPECT_EQ(GetSoundMngFake()->lastSe, 367);
  EXPECT_EQ(GetSoundMngFake()->seGroupLog, (std::vector<int32_t>{367}));
}

TEST_F(LanguageSelect, ConfirmBlinksThirtyOneStepsThenOneThenAsksForTheVoice) {
  Run({{1, kPadRight}, {2, kPadConfirm}}, 2);
  EXPECT_EQ(LanguageSelectIndex, 1);
  EXPECT_EQ(screen_->GetState(), 1);
  Run({}, 30);
  EXPECT_EQ(screen_->GetState(), 1);
  Run({}, 1);
  EXPECT_EQ(screen_->GetState(), 2) << "state 1 lasts 31 steps";
  Run({}, 1);
  EXPECT_EQ(screen_->GetState(), 3) << "state 2 one step";
  // Cancel while blinking goes back one state.
  std::unique_ptr<COLanguageSelect> other(new COLanguageSelect);
  screen_.swap(other);
  other.reset();
  // The confirm on step 1 starts the blinking, and the cancel on step 5 falls well inside its 31
  // steps.
  Run({{1, kPadConfirm}, {5, kPadCancel}}, 5);
  EXPECT_EQ(screen_->GetState(), 0);
  EXPECT_EQ(screen_->GetAlpha(), 0.0f);
}

TEST_F(LanguageSelect, ACancelledVoiceChoiceIsStillStored) {
  // The confirm takes step 1, the blinking lasts to step 32 and state 2 to step 33, so 34 steps
  // reach the voice choice with one to spare.
  Run({{1, kPadConfirm}}, 34);
  ASSERT_EQ(screen_->GetState(), 3);
  Run({{1, kPadRight}, {2, kPadCancel}}, 2);
  EXPECT_EQ(screen_->GetState(), 0);
  EXPECT_EQ(VoiceLanguageFlag, 1);
}

TEST_F(LanguageSelect, ApplyingSetsTheLanguageRebuildsTheTextAndAsksForProcess25OnEveryStep) {
  Run({{1, kPadLeft}, {2, kPadConfirm}}, 35);
  ASSERT_EQ(screen_->GetState(), 3);
  Run({{1, kPadConfirm}}, 1);
  ASSERT_EQ(screen_->GetState(), 4);
  EXPECT_EQ(VoiceLanguageFlag, 0);
  auto* mng = static_cast<CMProcMngImp*>(GetProcMng());
  for (int i = 0; i < 3; ++i) {
    // The request is wiped before each step, so finding 25 again proves that the step asked anew.
    mng->SetPendingProcess(0);
    EXPECT_EQ(Run({}, 1), 1u);
    EXPECT_EQ(mng->GetPendingId(), 25);
  }
  EXPECT_EQ(GetSystemConfig()->GetStoredLanguage(), 8) << "Spanish, the cursor's 4 plus 4";
  EXPECT_NE(GetTextResource(), nullptr);
}

TEST_F(LanguageSelect, AEuropeanLanguageStartsTheGameHere) {
  // The first process is chosen when the manager is created, so the host language has to be set
  // between destroying the old manager and creating the new one.
  CMProcMng::Destroy();
  CMSystemConfig::SetHostLanguage(5);
  CMProcMng::Create();
  EXPECT_EQ(static_cast<CMProcMngImp*>(GetProcMng())->GetPendingId(), 33);
}

TEST_F(LanguageSelect, TheFlagsFirstVerticesFollowTheWaveFormulas) {
  // Nine edge rows of 13 vertices. Columns count from -1, so the vertex for row e, column c is at
  // (c + 1) + 13 * e; row 1, column 1 is at 15.
  COLanguageSelect::FlagVertex grid[13 * 9];
  screen_->WaveFlag(14.0f, 66.0f, 84.0f, 48.0f, grid);
  struct Want {
    int e, c;
    float x, y, u, v, grey;
  } wants[] = {
      {0, -1, 14.1554518f, 66.2228699f, 4.125f, 3.84375f, 0.92433548f},
      {0, 0, 21.0f, 66.0f, 10.541667f, 3.84375f, 1.0f},
      {0, 1, 28.0601063f, 66.0932159f, 16.958334f, 3.84375f, 0.969335675f},
      {1, -1, 14.1351833f, 72.1539612f, 4.125f, 8.96875f, 0.942170858f},
      {1, 0, 21.0f, 72.0f, 10.541667f, 8.96875f, 1.0f},
      {1, 1, 28.0974846f, 72.1767578f, 16.958334f, 8.96875f, 0.945151627f},
  };
  for (const Want& w : wants) {
    const auto& g = grid[(w.c + 1) + 13 * w.e];
    SCOPED_TRACE(testing::Message() << "edge row " << w.e << ", column " << w.c);
    EXPECT_FLOAT_EQ(g.position.x, w.x);
    EXPECT_FLOAT_EQ(g.position.y, w.y);
    EXPECT_FLOAT_EQ(g.uv.x, w.u);
    EXPECT_FLOAT_EQ(g.uv.y, w.v);
    EXPECT_FLOAT_EQ(g.grey, w.grey);
  }
  // The next call has moved on.
  screen_->WaveFlag(14.0f, 66.0f, 84.0f, 48.0f, grid);
  // Index 2 is row 0, column 1. Column 0 would be a poor witness, as it sat exactly at its rest
  // place, 14 + 7 = 21, on the first call.
  EXPECT_NE(grid[2].position.x, 28.0601063f);
}

}  // namespace
}  // namespace titletest
