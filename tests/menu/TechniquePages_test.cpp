// The technique screens of menu groups 5 and 11: the lists they build and
// the hand-offs between the technique list, the chain list and the slots,
// frame by frame through the menu manager.
#include <gtest/gtest.h>

#include <vector>

#include "TechniqueFixture.h"
#include "core/CMHeapMng.h"
#include "menu/CMChainListPage.h"
#include "menu/CMChainSlotPage.h"
#include "menu/CMTechniqueListPage.h"

namespace {

using menutest::TechniqueTest;
using namespace techmenu;

std::vector<int> Ids(const TechniqueListEntry* e, int32_t n) {
  std::vector<int> out;
  for (int32_t i = 0; i < n; ++i) out.push_back(e[i].id);
  return out;
}

CMTechniqueListPage* Techniques() { return static_cast<CMTechniqueListPage*>(CMMenuPage::Find(4)); }
CMChainListPage* Chains() { return static_cast<CMChainListPage*>(CMMenuPage::Find(5)); }
CMChainSlotPage* Slots() { return static_cast<CMChainSlotPage*>(CMMenuPage::Find(11)); }

TEST_F(TechniqueTest, TechniqueListGroupsByElementOnFreshPages) {
  struct Case {
    std::vector<int> owned;
    std::vector<int> inChain;  // learned into free-form chain 50, one copy each
    bool freeOnly;
    std::vector<int> want;
  };
  const std::vector<Case> cases = {
      {{1, 2, 31}, {}, false, {1, 2, 0, 0, 0, 0, 31}},
      {{1, 151, 153}, {}, false, {1, 0, 0, 0, 0, 0, 151, 153}},
      {{151, 153}, {}, false, {151, 153}},
      {{1, 2}, {2}, true, {1}},
      {{1, 2}, {2}, false, {1, 2}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    for (int id : c.owned) Give(id);
    Learn(50);
    for (size_t k = 0; k < c.inChain.size(); ++k) SetStep(50, static_cast<int32_t>(k), c.inChain[k]);
    TechniqueListEntry out[kTechniqueListCapacity];
    const int32_t n = BuildTechniqueList(out, 255, 255, c.freeOnly);
    EXPECT_EQ(Ids(out, n), c.want) << "owned " << c.owned.size() << " free only " << c.freeOnly;
  }
}

TEST_F(TechniqueTest, ChainListSharesThePageOfCategoriesSevenToNine) {
  // 45 is category 7, 47 category 9, 48 category 10.
  ASSERT_EQ(GetChainCategory(45), 7);
  ASSERT_EQ(GetChainCategory(47), 9);
  ASSERT_EQ(GetChainCategory(48), 10);
  Learn(0);
  Learn(45);
  Learn(47);
  Learn(48);
  ChainListEntry out[kChainListCapacity];
  const int32_t n = BuildChainList(out, 255);
  std::vector<int> got;
  for (int32_t i = 0; i < n; ++i) got.push_back(out[i].chainPlusOne);
  EXPECT_EQ(got, (std::vector<int>{1, 0, 0, 0, 46, 48, 0, 0, 49}));
}

TEST_F(TechniqueTest, OpeningWithoutLearnedChainsClosesAtOnce) {
  CMMenuMng::RequestGroup(5);
  CMMenuMng::Update();
  EXPECT_EQ(Shared().sel.chain, kNone);
  Frames(2);
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
}

TEST_F(TechniqueTest, CancelClosesFromTheFirstPagesAndStepsBackElsewhere) {
  LearnFilled(0);
  Open();
  EXPECT_EQ(Focus(), 5);
  EXPECT_EQ(Mode(), kBrowseChains);
  // Chain list to technique list with R, then cancel there closes.
  EXPECT_TRUE(PressLeadsTo(kR, 4, kBrowseTechniques));
  Frames(10);
  Press(kCancel);
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);

  Frames(12);
  Open();
  // Confirm a technique: the chain list in mode 10; cancel goes back to mode 7.
  Press(kL);
  Frames(10);
  EXPECT_TRUE(PressLeadsTo(kConfirm, 5, kChooseChainForTechnique));
  EXPECT_EQ(Shared().listFilter, 2);
  Frames(10);
  Press(kCancel);
  EXPECT_EQ(Focus(), 4);
  EXPECT_EQ(Mode(), kBrowseTechniques);
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 5);
  // Back on the chain list, cancel closes.
  Press(kR);
  Frames(10);
  Press(kCancel);
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
}

TEST_F(TechniqueTest, VersusSetUpStartsOnTheSlotsAndCancelSwitchesToSlotChoice) {
  LearnFilled(0);
  CMMenuMng::SetFlags(4);
  Open();
  EXPECT_EQ(Focus(), 11);
  EXPECT_EQ(Mode(), kSlots);
  ASSERT_NE(Slots()->Panel(), nullptr);
  EXPECT_EQ(Slots()->Panel()->FrameHeight(), 27.0f);
  Sounds();
  Press(kDown);
  Press(kUp);
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{372, 372}));
  EXPECT_EQ(Slots()->cursor, 0);

  CMMenuMng::SetFocus(5);
  CMMenuMng::SetMode(kBrowseChains);
  Frames(10);
  Press(kCancel);
  EXPECT_EQ(Mode(), kChooseChainForSlot);
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 5);
}

TEST_F(TechniqueTest, TechniqueListRefusesAndKeepsItsCursor) {
  LearnFilled(0);
  Learn(50);
  for (int id : {1, 2, 3}) Give(id);
  Open();
  Press(kR);
  Frames(10);
  Sounds();
  Press(kLeft);
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{372}));
  EXPECT_EQ(Techniques()->listPage, 0);
  EXPECT_EQ(Techniques()->cursor, 0);

  // Mode 8 on a technique whose only copy sits in a chain: nothing changes.
  const int32_t id = Techniques()->Current()->id;
  SetStep(50, 1, id);
  Shared().sel.chain = 50;
  Shared().sel.step = 0;
  Shared().sel.stepTechnique = static_cast<uint8_t>(id);
  CMMenuMng::SetMode(kChooseStepTechnique);
  Techniques()->BuildList();
  // Listed only without the free-only filter: place on a full entry directly.
  Techniques()->entries[0] = {static_cast<uint8_t>(id), 1, 0};
  Techniques()->count = 1;
  Techniques()->entryState = 2;
  Press(kConfirm);
  EXPECT_EQ(Focus(), 4);
  EXPECT_EQ(Mode(), kChooseStepTechnique);
  EXPECT_EQ(GetSpecialChainCopy(0)[0], kFreeStep);
}

TEST_F(TechniqueTest, SlotChoiceRefusesAChainWhoseFirstStepIsEmpty) {
  LearnFilled(0);
  Learn(1);
  Open();
  Shared().slotToFill = 2;
  CMMenuMng::SetMode(kChooseChainForSlot);
  Sounds();
  Press(kDown);
  ASSERT_EQ(Chains()->Current()->chainPlusOne, 2);
  Press(kConfirm);
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{367, 372}));
  EXPECT_EQ(status->GetChainSlotIndex(2), -1);
  Press(kUp);
  Press(kConfirm);
  EXPECT_EQ(status->GetChainSlotIndex(2), 0);
  EXPECT_EQ(Mode(), kSlots);
}

TEST_F(TechniqueTest, SlotsFillSwapAndTheSixthSwitches) {
  LearnFilled(0);
  LearnFilled(1);
  status->SetChainSlot(1, 0);
  status->SetChainSlot(3, 1);
  Open();
  Press(kTriangle);
  Frames(10);
  ASSERT_EQ(Focus(), 11);
  // Empty slot 3 sends the player to the chain list for it.
  Press(kDown);
  Press(kDown);
  EXPECT_TRUE(PressLeadsTo(kConfirm, 5, kChooseChainForSlot));
  EXPECT_EQ(Shared().slotToFill, 2);
  Frames(10);
  EXPECT_TRUE(PressLeadsTo(kCancel, 11, kSlots));
  Frames(10);

  // Slot 2 then slot 4 swap; a cancel afterwards only returns to mode 18.
  Press(kUp);
  Press(kConfirm);
  EXPECT_EQ(Mode(), kSlotPicked);
  Press(kDown);
  Press(kDown);
  Press(kConfirm);
  EXPECT_EQ(status->GetChainSlotIndex(1), 1);
  EXPECT_EQ(status->GetChainSlotIndex(3), 0);
  Press(kCancel);
  EXPECT_EQ(Mode(), kSlots);
  EXPECT_EQ(Focus(), 11);

  // Slot 6 refuses without event flag 313 and toggles 48 and 49 with it.
  Press(kDown);
  Press(kDown);
  Sounds();
  Press(kConfirm);
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{372}));
  SetEventFlag(313);
  status->LearnCategory10Chain(0);
  ASSERT_EQ(status->GetChainSlotIndex(5), 48);
  Press(kConfirm);
  EXPECT_EQ(status->GetChainSlotIndex(5), 49);
  Press(kConfirm);
  EXPECT_EQ(status->GetChainSlotIndex(5), 48);
}

}  // namespace

namespace {

TEST_F(TechniqueTest, ASettledGroupAllocatesNothing) {
  LearnFilled(0);
  LearnFilled(1);
  Learn(50);
  for (int id : {1, 2, 31, 61, 151}) Give(id, 2);
  status->SetChainSlot(0, 0);
  const uint32_t closed = GetHeapMng()->GetUsedCount();
  Open();
  Frames(20);
  ASSERT_GT(GetHeapMng()->GetUsedCount(), closed) << "the pages live on the game heap";
  const uint32_t before = GetHeapMng()->GetUsedCount();
  Frames(100);
  EXPECT_EQ(GetHeapMng()->GetUsedCount(), before);
}

}  // namespace
