// The page table, the shared fade and the page helpers.
#include "menu/CMMenuPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "flow/CMProcMng.h"
#include "ui/CMTelop.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"

namespace {

using menutest::MenuTest;

// A panel that keeps what the fade tells it.
class RecordingPanel final : public CMMenuPanel {
 public:
  void Layout(float, float, float) override {}
  void Show(bool visible, int32_t, int32_t) override { shown = visible; }
  // One entry is kept per call, so the length of the list also tells how often the fade coloured
  // the panel.
  void SetColour(float, float, float, float a) override { alphas.push_back(a); }
  bool shown = false;
  std::vector<float> alphas;
};

// The smallest page UpdateFade can work on: a root and the base fields. It is built on the stack
// and never enters the page table.
class FadePage final : public CMMenuPage {
 public:
  FadePage() { MakeRoot(1); }
  // The root is not freed with the page by the base class, as the table tests show by deleting
  // roots after Destroy, so this page has to do it.
  ~FadePage() override { delete Root(); }
  void Update(uint16_t, uint16_t, uint16_t) override {}
  void Show(uint8_t, int32_t) override {}
};

// What one UpdateFade call should return, and the root's alpha after it on a scale of 0 to 255.
struct FadeFrame {
  int result;
  int rootAlpha;
};

using PageFadeTest = MenuTest;

// The results are -1 on the call that starts the fade, 1 while it runs and on the landing call,
// and 0 once steady. The alpha is the truncated fraction of 255: call 1 gives 255 / 7 = 36 and
// call 2 gives 72. Full alpha comes on the seventh call, but landing takes one more, so 0 first
// appears on the ninth.
TEST_F(PageFadeTest, SevenFramesInThenLandingThenSteadyForBothAlphaMaxima) {
  const std::vector<FadeFrame> expected = {{-1, 36}, {1, 72},  {1, 109}, {1, 145}, {1, 182},
                                           {1, 218}, {1, 255}, {1, 255}, {0, 255}};
  for (float alphaMax : {1.0f, 1.5f}) {
    SCOPED_TRACE(alphaMax);
    SetMenuFadeLength(7);
    FadePage page;
    RecordingPanel panel;
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(CMMenuPage::UpdateFade(&page, page.Root(), &panel, 1, 0, 1, nullptr, alphaMax), expected[i].result);
      // The same numbers hold for both maxima, so alphaMax does not reach the root: at 1.5 the
      // first call still gives 36, not 54.
      EXPECT_EQ(Alpha(page.Root()), expected[i].rootAlpha);
    }
    // The panel takes the unscaled fraction of alphaMax.
    ASSERT_EQ(panel.alphas.size(), expected.size());
    EXPECT_FLOAT_EQ(panel.alphas[0], alphaMax / 7.0f);
    EXPECT_FLOAT_EQ(panel.alphas[6], alphaMax);
    EXPECT_TRUE(panel.shown);
    EXPECT_EQ(page.shown, 1);
  }
}

TEST_F(PageFadeTest, FadeOutMirrorsDownToHidden) {
  SetMenuFadeLength(7);
  FadePage page;
  // Both fields are set by hand to look like a page that has landed visible, so the first hiding
  // call starts a real fade-out.
  page.shown = page.target = 1;
  std::vector<int> alphas, results;
  for (int i = 0; i < 9; ++i) {
    results.push_back(CMMenuPage::UpdateFade(&page, page.Root(), nullptr, 0, 0, 0, nullptr, 1.0f));
    alphas.push_back(Alpha(page.Root()));
  }
  // A fade-out also begins with -1, so that result alone does not mean the page is appearing. The
  // first alpha is 6/7 of 255, truncated to 218, and the seventh is 0.
  EXPECT_EQ(results, (std::vector<int>{-1, 1, 1, 1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(alphas[0], 218);
  EXPECT_EQ(alphas[6], 0);
  EXPECT_FALSE(page.Root()->IsVisible());
}

TEST_F(PageFadeTest, LengthZeroLandsInOneCallWithoutARebuild) {
  SetMenuFadeLength(0);
  FadePage page;
  // With no frames to interpolate, the starting call is also the landing call and returns 1. The
  // -1 that asks for a rebuild does not come, so a caller that rebuilds only on -1 does nothing
  // here.
  EXPECT_EQ(CMMenuPage::UpdateFade(&page, page.Root(), nullptr, 1, 0, 0, nullptr, 1.0f), 1);
  EXPECT_EQ(page.shown, 1);
  EXPECT_EQ(CMMenuPage::UpdateFade(&page, page.Root(), nullptr, 1, 0, 0, nullptr, 1.0f), 0);
  EXPECT_EQ(CMMenuPage::UpdateFade(&page, page.Root(), nullptr, 0, 0, 0, nullptr, 1.0f), 1);
  EXPECT_EQ(page.shown, 0);
}

TEST_F(PageFadeTest, HideDuringFadeInIsAtOnceSteadyHidden) {
  SetMenuFadeLength(7);
  FadePage page;
  RecordingPanel panel;
  for (int i = 0; i < 3; ++i) CMMenuPage::UpdateFade(&page, page.Root(), &panel, 1, 0, 0, nullptr, 1.0f);
  // Three calls into the seven the page has not landed, so hiding it does not start a fade-out:
  // the call returns 0 at once, hides root and panel and sends the panel alpha 0.
  EXPECT_EQ(CMMenuPage::UpdateFade(&page, page.Root(), &panel, 0, 0, 0, nullptr, 1.0f), 0);
  EXPECT_EQ(page.shown, 0);
  EXPECT_FALSE(page.Root()->IsVisible());
  EXPECT_FALSE(panel.shown);
  EXPECT_EQ(panel.alphas.back(), 0.0f);
}

using PageTableTest = MenuTest;

TEST_F(PageTableTest, FactoryRefusesIdsOutsideTheTableAndMakesHiddenPages) {
  // Ids 45 and -1 lie just outside the table at either end. Id 0 is within it but is no page, so
  // Find gives null for it as well.
  EXPECT_EQ(CMMenuPage::Factory(45), nullptr);
  EXPECT_EQ(CMMenuPage::Factory(-1), nullptr);
  EXPECT_EQ(CMMenuPage::Find(0), nullptr);
  EXPECT_EQ(CMMenuPage::Find(45), nullptr);
  for (int id = 1; id < kMenuPageCount; ++id) EXPECT_EQ(CMMenuPage::Find(id), nullptr) << id;

  SetMenuFadeLength(7);
  // Factory returns the root window, not the page; the page itself is reached through Find.
  CMWindow* root = CMMenuPage::Factory(2);
  ASSERT_NE(root, nullptr);
  CMMenuPage* page = CMMenuPage::Find(2);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Root(), root);
  EXPECT_FALSE(root->IsVisible());
  // Only the first visible call of the fade asks for a rebuild.
  int rebuilds = 0;
  // Twelve calls run past the nine that a seven-frame fade needs to become steady, so a second -1
  // at landing or afterwards would be counted.
  for (int i = 0; i < 12; ++i)
    rebuilds += CMMenuPage::UpdateFade(page, root, nullptr, 1, 0, 0, nullptr, 1.0f) == -1 ? 1 : 0;
  EXPECT_EQ(rebuilds, 1);
  EXPECT_TRUE(root->IsVisible());

  // A second factory call replaces the page; Destroy empties the entry.
  CMWindow* again = CMMenuPage::Factory(2);
  EXPECT_NE(CMMenuPage::Find(2), nullptr);
  // The first page had landed with shown at 1, so 0 here proves that the entry holds a new page.
  EXPECT_EQ(CMMenuPage::Find(2)->shown, 0);
  CMMenuPage::Destroy(2);
  EXPECT_EQ(CMMenuPage::Find(2), nullptr);
  // Neither replacing nor destroying a page frees its root, so both windows are still the test's
  // to delete.
  delete again;
  delete root;
}

TEST_F(PageTableTest, PlainRootIsNoPageAndMoveWaitsForTheRebuild) {
  CMWindow* plain = CMMenuPage::Factory(0);
  ASSERT_NE(plain, nullptr);
  // Id 0 makes a bare window with no page behind it, which has its own getter because Find does
  // not report it.
  EXPECT_EQ(CMMenuPage::GetPlainRoot(), plain);
  EXPECT_EQ(CMMenuPage::Find(0), nullptr);
  CMMenuPage::Destroy(0);
  EXPECT_EQ(CMMenuPage::GetPlainRoot(), nullptr);

  SetMenuFadeLength(7);
  CMWindow* root = CMMenuPage::Factory(5);
  CMMenuPage::MoveById(5, 30, 40);
  CMMenuPage::MoveById(44, 1, 1);  // absent: nothing
  // MoveById only stores the position. The root stays at 0 until the first visible call of the
  // fade, made through ShowById below, applies it and clears movePending.
  EXPECT_EQ(root->GetX(), 0.0f);
  CMMenuPage::ShowById(5, 1, -1);
  EXPECT_EQ(root->GetX(), 30.0f);
  EXPECT_EQ(root->GetY(), 40.0f);
  EXPECT_EQ(CMMenuPage::Find(5)->movePending, 0);
  CMMenuPage::DestroyAll();
  delete root;
}

struct TimeCase {
  bool playTime;
  int32_t frames;
  const char* text;
};

TEST_F(PageTableTest, TimeTexts) {
  // Both texts count 30 frames to a second. Play time is hours and minutes: 108000 frames are one
  // hour, one frame less is still 00:59, and hours may take three digits. The other form is
  // seconds and hundredths: 45 frames are 1.5 s, 1800 stay 60:00 without turning into a minute,
  // and 29 give 96.67 hundredths, cut to 96.
  const TimeCase cases[] = {{true, 107999, "00:59"}, {true, 108000, "01:00"}, {true, 108000 * 123, "123:00"},
                            {false, 45, "01:50"},    {false, 1800, "60:00"}, {false, 29, "00:96"}};
  CMWindowText* text = CreateMessageText(1, 0, 0, 0);
  ASSERT_NE(text, nullptr);
  for (const TimeCase& c : cases) {
    if (c.playTime)
      SetPlayTimeText(text, c.frames);
    else
      SetSecondsText(text, c.frames);
    EXPECT_EQ(Label(text), c.text) << c.frames;
  }
  delete text;
}

TEST_F(PageTableTest, MessageTextsShowTheirMessageInTheLanguagesFont) {
  CMWindowText* text = CreateMessageText(46, 3, 8, 21);
  ASSERT_NE(text, nullptr);
  // The label spells out the two numbers that chose the message, so 46 and 3 read as 46.3 and a
  // mix-up of the arguments would show.
  EXPECT_EQ(Label(text), "46.3");
  EXPECT_EQ(text->GetX(), 8.0f);
  EXPECT_EQ(text->GetY(), 21.0f);
  EXPECT_EQ(MenuFontKind(), 2);  // US English
  SetMessageText(text, 26, 1);
  EXPECT_EQ(Label(text), "26.1");
  delete text;
}

TEST_F(PageTableTest, ButtonGuideTakesEntriesUpToTheFirstEnd) {
  auto* guide = new CMWindowButtonGuide;
  ASSERT_NE(guide, nullptr);
  RegisterButtonGuide(guide);
  // The first -1 ends the list, so one entry counts here; the later call with four real entries
  // fills every argument and needs no end mark.
  SetButtonGuide(1, -1, -1, -1);
  guide->Layout();
  EXPECT_EQ(guide->GetShownCount(), 1);
  SetButtonGuide(0, 1, 2, 3);
  guide->Layout();
  EXPECT_EQ(guide->GetShownCount(), 4);
  // The registration goes before the guide is deleted, so SetButtonGuide has no pointer left to a
  // freed window.
  RegisterButtonGuide(nullptr);
  SetButtonGuide(0, 1, -1, -1);  // none registered: nothing
  delete guide;
}

TEST_F(PageTableTest, ShowTelopKeepsAShownCaptionAndRefusesToHideNone) {
  // The caption is held by the process manager, so that has to exist before ShowTelop is called.
  CMProcMng::Create();
  ASSERT_NE(GetProcMng(), nullptr);
  // Number 0 asks to hide the caption; with none up there is nothing to fade, and the call returns
  // false.
  EXPECT_FALSE(ShowTelop(0, 30));
  EXPECT_TRUE(IsTelopFadeDone());
  ASSERT_TRUE(ShowTelop(5, 30));
  CMTelop* caption = GetProcMng()->GetCaption();
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(ShowTelop(7, 30));
  // The second request succeeds but makes no new caption: the pointer is the same and it is still
  // fading in.
  EXPECT_EQ(GetProcMng()->GetCaption(), caption);
  EXPECT_EQ(caption->GetState(), CMTelop::kFadingIn);
  EXPECT_TRUE(ShowTelop(0, 30));
  EXPECT_EQ(caption->GetState(), CMTelop::kFadingOut);
  // Hiding only starts the fade-out, so the caption object is still there and the fade is reported
  // as unfinished.
  EXPECT_FALSE(IsTelopFadeDone());
  CMProcMng::Destroy();
}

}  // namespace
