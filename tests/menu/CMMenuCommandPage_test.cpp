// The command menu page over the item screen's group: its set-up kinds, the
// answers it leaves for its owner and the modes it takes input in.
#include <gtest/gtest.h>

#include <vector>

#include "MenuFixture.h"
#include "MenuStatusStandIn.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "menu/CMMenuCommandPage.h"
#include "menu/CMMenuStatus.h"

namespace {

using menutest::MenuStatusStandIn;
using menutest::MenuTest;

class CommandPageTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    BindMenuStatus(&status);
  }
  void TearDown() override {
    MenuTest::TearDown();
    // The host language outlives a single test, and the first test changes it, so it goes back to
    // -1 here; otherwise later tests would run in whatever language was set last.
    CMSystemConfig::SetHostLanguage(-1);
  }
  // Group 4 open with page 13 set up in the mode and faded in.
  static CMMenuCommandPage* Open(int32_t mode, int32_t kind) {
    CMMenuMng::RequestGroup(4);
    // Ten frames are more than the seven-frame menu fade, so the group is made and settled before
    // Setup. The second wait below does the same for the mode change.
    Frames(10);
    auto* page = static_cast<CMMenuCommandPage*>(CMMenuPage::Find(13));
    if (!page) return nullptr;
    page->Setup(kind);
    CMMenuMng::SetMode(mode);
    Frames(10);
    // The sound log starts empty, so a test can compare the whole list with what its own presses
    // caused.
    Sound()->seIds.clear();
    return page;
  }
  // Lines are counted over widgets 1 to 4 only; index 0 is left out.
  static int VisibleLines(const CMMenuCommandPage* page) {
    int n = 0;
    for (int i = 1; i <= 4; ++i) n += Visible(page->widgets[i]) ? 1 : 0;
    return n;
  }

  MenuStatusStandIn status;
};

TEST_F(CommandPageTest, TheFreeFormKindWidensTheFrameAndMovesThePage) {
  struct Case {
    int language, kind, width, lines, x, y;
  } cases[] = {{2, 2, 162, 3, 8, 64},
               {1, 2, 132, 3, 8, 64},
               {0, 0, 72, 2, 196, 110},
               {3, 1, 87, 3, 186, 110},
               {1, 1, 86, 3, 186, 110}};
  // The width depends on both language and kind: kind 2 gives 162 in language 2 but 132 in
  // language 1. The position follows the kind alone in these rows, and the bar is 12 narrower than
  // the panel, so 162 gives 150.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "language " << c.language << " kind " << c.kind);
    CMSystemConfig::SetHostLanguage(c.language);
    CMMenuCommandPage* page = Open(16, c.kind);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->panel->Width(), c.width);
    EXPECT_EQ(page->count, c.lines);
    EXPECT_EQ(VisibleLines(page), c.lines);
    EXPECT_EQ(page->Root()->GetX(), c.x);
    EXPECT_EQ(page->Root()->GetY(), c.y);
    EXPECT_EQ(page->panel->Bar()->width, c.width - 12);
    // Closing drops the page, so the next row opens a new one under its own language.
    CMMenuMng::Close();
  }
}

TEST_F(CommandPageTest, CancelInTheItemModeAnswersZeroAndKeepsTheFocus) {
  CMMenuCommandPage* page = Open(16, 1);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->target, 1);
  Frames(1, {kPadCancel});
  EXPECT_EQ(page->result, 0);
  EXPECT_EQ(Sound()->seIds, std::vector<int32_t>{370});
  // Focus stays on page 7 throughout: in mode 16 page 13 takes the pad without holding the focus.
  EXPECT_TRUE(CMMenuMng::IsFocused(7));
}

TEST_F(CommandPageTest, UpAndDownWrapOverTheLines) {
  CMMenuCommandPage* page = Open(16, 1);
  ASSERT_NE(page, nullptr);
  // Kind 1 has three lines, so the cursor runs from 0 to 2. The third press down wraps to 0, and
  // one press up from there wraps back to 2.
  for (int i = 0; i < 2; ++i) Press(kPadDown);
  EXPECT_EQ(page->cursor, 2);
  Press(kPadDown);
  EXPECT_EQ(page->cursor, 0);
  Press(kPadUp);
  EXPECT_EQ(page->cursor, 2);
  EXPECT_EQ(Sound()->seIds, (std::vector<int32_t>{367, 367, 367, 367}));
  // The bar stands on the cursor's line.
  Frames(1);
  // Lines are 16 apart and start 7 below the root: with the root at 110 and the cursor on 2, the
  // bar stands at 149.
  EXPECT_FLOAT_EQ(page->panel->Bar()->y, page->Root()->GetY() + 7 + 16 * 2);
  EXPECT_EQ(page->result, -1);
}

TEST_F(CommandPageTest, OutsideItsModesThePageIsHiddenAndIgnoresThePad) {
  CMMenuCommandPage* page = Open(4, 1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->target, 0);
  EXPECT_FALSE(page->Root()->IsVisible());
  CMMenuMng::SetFocus(13);  // so that the pouch page ignores the pad too
  Frames(1);
  Press(kPadDown);
  Press(kPadConfirm);
  // An unchanged cursor, a result still at -1 and an empty sound log together show that neither
  // press got through.
  EXPECT_EQ(page->cursor, 0);
  EXPECT_EQ(page->result, -1);
  EXPECT_TRUE(Sound()->seIds.empty());
}

TEST_F(CommandPageTest, TheChainModeHandsEachAnswerToItsPage) {
  struct Case {
    uint16_t button;
    int downs, result, focus, mode;
  } cases[] = {
      {kPadCancel, 0, 0, 5, 9}, {kPadConfirm, 0, 0, 5, 9}, {kPadConfirm, 1, 1, 15, 21}, {kPadConfirm, 2, 2, 15, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.downs);
    CMMenuCommandPage* page = Open(17, 2);
    ASSERT_NE(page, nullptr);
    // Unlike the mode 16 tests, this one gives page 13 the focus before pressing.
    CMMenuMng::SetFocus(13);
    Frames(1);
    for (int i = 0; i < c.downs; ++i) Press(kPadDown);
    Press(c.button);
    EXPECT_EQ(page->result, c.result);
    EXPECT_EQ(CMMenuMng::GetFocus(), c.focus);
    EXPECT_EQ(CMMenuMng::GetMode(), c.mode);
    CMMenuMng::Close();
  }
}

}  // namespace
