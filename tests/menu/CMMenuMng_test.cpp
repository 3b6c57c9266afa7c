// The menu manager frame by frame: opening, changing and closing groups,
// focus, requests, the flag word and the reset between runs.
#include "menu/CMMenuMng.h"

#include <gtest/gtest.h>

#include <vector>

#include "TechniqueFixture.h"
#include "menu/CMMenuHelpPage.h"
#include "menu/CMMenuPageTable.h"

namespace {

// The technique group closes at once without a learned chain: the player
// knows one.
class MenuMngTest : public menutest::TechniqueTest {
 protected:
  void SetUp() override {
    TechniqueTest::SetUp();
    LearnFilled(0);
  }
};

std::vector<int> LivePages() {
  std::vector<int> ids;
  for (int id = 1; id < kMenuPageCount; ++id)
    if (CMMenuPage::Find(id)) ids.push_back(id);
  return ids;
}

TEST_F(MenuMngTest, OpeningFromClosedMakesTheGroupInTheFrameOfTheRequest) {
  EXPECT_EQ(CMMenuMng::Update(), nullptr);
  CMMenuMng::RequestGroup(1);
  CMWindow* root0 = CMMenuMng::Update();
  ASSERT_NE(root0, nullptr);
  EXPECT_TRUE(CMMenuMng::IsOpen());
  EXPECT_EQ(LivePages(), (std::vector<int>{1, 2, 43}));
  EXPECT_TRUE(CMMenuMng::IsFocused(1));
  EXPECT_EQ(GetMenuFadeLength(), 7);
  // Every page was shown: they all fade (the help page only once opened).
  EXPECT_EQ(CMMenuPage::Find(1)->target, 1);
  // The second status page waits hidden behind the first.
  EXPECT_EQ(CMMenuPage::Find(2)->target, 0);
  EXPECT_EQ(CMMenuPage::Find(43)->target, 0);
  EXPECT_TRUE(CMMenuPage::Find(1)->Root()->IsVisible());
  EXPECT_FALSE(CMMenuPage::Find(43)->Root()->IsVisible());
  // The help page hangs under root 1, the others under root 0.
  EXPECT_EQ(CMMenuMng::GetRoot(1)->GetFirstChild(), CMMenuPage::Find(43)->Root());
  EXPECT_EQ(root0->GetFirstChild(), CMMenuPage::Find(1)->Root());
}

TEST_F(MenuMngTest, ClosingFadesOutThenDestroysOnTheNextFrame) {
  CMMenuMng::RequestGroup(5);
  Frames(10);
  EXPECT_EQ(LivePages(), (std::vector<int>{4, 5, 11, 12, 13, 14, 15, 43}));
  CMMenuMng::RequestGroup(0);
  Frames(8);  // the frame of the request and 7 more: 7 interpolated + landing
  EXPECT_EQ(CMMenuPage::Find(5)->shown, 0);
  EXPECT_TRUE(CMMenuMng::IsOpen());
  EXPECT_EQ(LivePages().size(), 8u);
  Frames(1);
  EXPECT_TRUE(LivePages().empty());
  EXPECT_FALSE(CMMenuMng::IsOpen());
  EXPECT_EQ(CMMenuMng::GetRoot(0), nullptr);
  EXPECT_EQ(CMMenuMng::GetRoot(1), nullptr);
  EXPECT_EQ(CMMenuMng::GetCurrentGroup(), 0);
}

// The multiplayer pages are built above the menus: a page with its root
// node alone stands in for each.
class RootOnlyPage final : public CMMenuPage {
 public:
  RootOnlyPage() { MakeRoot(1); }
  void Update(uint16_t, uint16_t, uint16_t) override {}
  void Show(uint8_t visible, int32_t) override {
    if (UpdateFade(this, Root(), nullptr, visible, 0, 1, nullptr, 1.0f) == -1) ApplyMove();
  }
};

TEST_F(MenuMngTest, ClosingWithFlag8OpensTheVersusSetUpInThatFrame) {
  constexpr int32_t kFirstMultiplayerPage = 22, kLastMultiplayerPage = 41;
  for (int32_t id = kFirstMultiplayerPage; id <= kLastMultiplayerPage; ++id)
    SetMenuPageMaker(id, []() -> CMMenuPage* { return new RootOnlyPage; });
  struct Unregister {
    ~Unregister() {
      for (int32_t id = kFirstMultiplayerPage; id <= kLastMultiplayerPage; ++id) SetMenuPageMaker(id, nullptr);
    }
  } unregister;
  CMMenuMng::RequestGroup(5);
  Frames(10);
  CMMenuMng::SetFlags(8);
  CMMenuMng::RequestGroup(0);
  Frames(8);
  EXPECT_EQ(CMMenuMng::GetCurrentGroup(), 5);
  Frames(1);
  EXPECT_EQ(CMMenuMng::GetCurrentGroup(), 10);
  EXPECT_EQ(LivePages(), (std::vector<int>{22, 23, 24, 25, 26, 27, 28, 29, 30, 41}));
  EXPECT_TRUE(CMMenuMng::IsFocused(26));
  EXPECT_TRUE(CMMenuMng::TestFlags(8));  // the flag word survives the change
}

TEST_F(MenuMngTest, ARequestDuringTheFadeOutRetargets) {
  CMMenuMng::RequestGroup(1);
  Frames(10);
  CMMenuMng::RequestGroup(0);
  Frames(3);
  CMMenuMng::RequestGroup(3);
  Frames(5);
  EXPECT_EQ(CMMenuMng::GetCurrentGroup(), 1);
  Frames(1);
  EXPECT_EQ(CMMenuMng::GetCurrentGroup(), 3);
  EXPECT_EQ(LivePages(), (std::vector<int>{7, 8, 9, 10, 43}));
  EXPECT_TRUE(CMMenuMng::IsFocused(8));
  EXPECT_EQ(CMMenuPage::Find(8)->target, 1);
}

TEST_F(MenuMngTest, SelectOpensHelpOnlyWithoutAPendingChange) {
  CMMenuMng::RequestGroup(1);
  Frames(10);
  CMMenuMng::RequestGroup(2);
  Frames(1, {kPadSelect});
  EXPECT_FALSE(CMMenuMng::IsHelpOpen());
  Frames(10);
  EXPECT_EQ(CMMenuMng::GetCurrentGroup(), 2);
  Frames(1, {kPadSelect});
  EXPECT_TRUE(CMMenuMng::IsHelpOpen());
}

TEST_F(MenuMngTest, FocusMovesAtTheEndOfTheFrameAndReturns) {
  CMMenuMng::RequestGroup(5);
  Frames(2);
  EXPECT_TRUE(CMMenuMng::IsFocused(5));
  CMMenuMng::MoveFocus(4);
  EXPECT_FALSE(CMMenuMng::IsFocused(4));
  Frames(1);
  EXPECT_TRUE(CMMenuMng::IsFocused(4));
  Frames(3);
  CMMenuMng::ReturnFocus();
  Frames(1);
  EXPECT_TRUE(CMMenuMng::IsFocused(5));
  CMMenuMng::SetFocus(12);  // at once
  EXPECT_TRUE(CMMenuMng::IsFocused(12));
}

TEST_F(MenuMngTest, RequestBitsAreOneShotAndGroupCreationDropsThem) {
  CMMenuMng::PostRequest(7);
  CMMenuMng::PostRequest(39);
  EXPECT_TRUE(CMMenuMng::TakeRequest(7));
  EXPECT_FALSE(CMMenuMng::TakeRequest(7));
  EXPECT_FALSE(CMMenuMng::TakeRequest(8));
  EXPECT_EQ(CMMenuMng::SetMode(5), 0);
  EXPECT_EQ(CMMenuMng::SetMode(6), 5);
  CMMenuMng::SetFlags(64 | 4);
  CMMenuMng::RequestGroup(2);
  Frames(1);
  EXPECT_FALSE(CMMenuMng::TakeRequest(39));
  EXPECT_EQ(CMMenuMng::GetMode(), 0);
  EXPECT_TRUE(CMMenuMng::TestFlags(64));
  CMMenuMng::ClearFlags(76);
  EXPECT_FALSE(CMMenuMng::TestFlags(4 | 64));
}

TEST_F(MenuMngTest, GroupsAndBitsOutsideTheirRangesChangeNothing) {
  CMMenuMng::RequestGroup(1);
  Frames(2);
  for (int group : {14, -1, 1000}) CMMenuMng::RequestGroup(group);
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 1);
  Frames(12);
  EXPECT_EQ(CMMenuMng::GetCurrentGroup(), 1);
  EXPECT_EQ(CMMenuPage::Find(1)->shown, 1);
  for (int n : {64, -1, 1 << 20}) CMMenuMng::PostRequest(n);
  for (int n = 0; n < 64; ++n) EXPECT_FALSE(CMMenuMng::TakeRequest(n)) << n;
  EXPECT_FALSE(CMMenuMng::TakeRequest(64));
}

TEST_F(MenuMngTest, CloseDropsEverythingAtOnce) {
  CMMenuMng::RequestGroup(4);
  Frames(3);
  CMMenuMng::Close();
  EXPECT_FALSE(CMMenuMng::IsOpen());
  EXPECT_TRUE(LivePages().empty());
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
  // Released sprites go back at the next manager update.
  CMMenuMng::Update();
  EXPECT_EQ(CMMenuMng::Update(), nullptr);
}

// The two halves run in this order: the second starts from what the reset
// left, not from what the first made.
TEST_F(MenuMngTest, ResetFirstRunLeavesAnOpenMenu) {
  CMMenuMng::RequestGroup(7);
  CMMenuMng::SetFlags(16);
  CMMenuMng::PostRequest(3);
  Frames(4, {kPadSelect});
  EXPECT_TRUE(CMMenuMng::IsOpen());
}

TEST_F(MenuMngTest, ResetSecondRunStartsClean) {
  EXPECT_FALSE(CMMenuMng::IsOpen());
  EXPECT_EQ(CMMenuMng::GetCurrentGroup(), 0);
  EXPECT_FALSE(CMMenuMng::TestFlags(0xFFFFFFFFu));
  EXPECT_FALSE(CMMenuMng::TakeRequest(3));
  EXPECT_TRUE(LivePages().empty());
  EXPECT_EQ(GetMenuFadeLength(), 0);
  EXPECT_TRUE(Sprites()->Sprites().empty());
}

}  // namespace
