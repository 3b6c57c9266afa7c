// The chain step page: filling ordinary chains, arranging free-form ones,
// its wrapping cursor and the record it shows for the record page.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TechniqueFixture.h"
#include "menu/CMChainStepPage.h"
#include "menu/CMTechniqueListPage.h"

namespace {

using namespace techmenu;

constexpr int32_t kFreeChain = 50;

CMChainStepPage* Steps() { return static_cast<CMChainStepPage*>(CMMenuPage::Find(12)); }

class ChainStepTest : public menutest::TechniqueTest {
 protected:
  // Opens group 5 and the steps of the first chain of the list.
  void OpenSteps() {
    Open();
    Press(kConfirm);
    Frames(10);
    ASSERT_EQ(Focus(), 12);
  }
  std::vector<int> Learned(int32_t chain) {
    std::vector<int> out;
    for (int k = 0; k < 10; ++k) out.push_back(Step(chain, k));
    return out;
  }
};

TEST_F(ChainStepTest, AnOrdinaryStepWithoutAFreeCopyIsRefused) {
  Learn(0);
  const uint8_t* chain = GetChainByIndex(0);
  // The one copy of step 0's technique sits in another learned chain.
  Give(chain[0]);
  Learn(kFreeChain);
  SetStep(kFreeChain, 0, chain[0]);
  OpenSteps();
  EXPECT_EQ(Mode(), kStepsFromBrowse);
  EXPECT_EQ(Steps()->cells[0].state, 2);
  Sounds();
  Press(kConfirm);
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{370}));
  EXPECT_EQ(Step(0, 0), 0);
  // With a second copy the step fills, and a second confirm empties it.
  Give(chain[0]);
  CMMenuMng::PostRequest(12);
  Press(kConfirm);
  EXPECT_EQ(Step(0, 0), chain[0]);
  Press(kConfirm);
  EXPECT_EQ(Step(0, 0), 0);
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{369, 374}));
  // Cancel goes back to the chain list in mode 9.
  Frames(1, {kCancel});
  EXPECT_EQ(Focus(), 5);
  EXPECT_EQ(Mode(), kBrowseChains);
  EXPECT_EQ(Shared().listFilter, 3);
}

TEST_F(ChainStepTest, FreeFormStepsExchangeOrOpenTheTechniqueList) {
  Learn(kFreeChain);
  status->GetChainList()->SetLength(kSpecialCategory, 0, 3);
  uint8_t* table = GetSpecialChainCopy(0);
  const uint8_t start[10] = {1, 31, 255, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(table, start, 10);
  Give(1);
  Give(31);
  SetStep(kFreeChain, 0, 1);
  SetStep(kFreeChain, 1, 31);
  SetStep(kFreeChain, 2, 255);
  OpenSteps();
  EXPECT_EQ(Mode(), kFreeStepsFromBrowse);
  Press(kConfirm);
  EXPECT_EQ(Steps()->picked, 0);
  Press(kRight);
  Press(kConfirm);
  EXPECT_EQ(std::vector<int>(table, table + 3), (std::vector<int>{31, 1, 255}));
  EXPECT_EQ(Learned(kFreeChain)[0], 31);
  EXPECT_EQ(Learned(kFreeChain)[1], 1);
  EXPECT_EQ(Steps()->picked, 255);

  Press(kRight);
  EXPECT_TRUE(PressLeadsTo(kConfirm, 4, kChooseStepTechnique));
  EXPECT_EQ(Shared().sel.step, 2);

  // Only techniques with a free copy are offered; confirm places one and
  // hands the strip back.
  Give(2);
  CMMenuMng::PostRequest(4);
  Frames(10);
  auto* list = static_cast<CMTechniqueListPage*>(CMMenuPage::Find(4));
  // 1 and 31 have no free copy; 31's element still pads the page first.
  ASSERT_EQ(list->entries[0].id, 2);
  ASSERT_EQ(list->Current()->id, 2);
  for (int i = 1; i < list->count; ++i) EXPECT_EQ(list->entries[i].id, 0);
  EXPECT_TRUE(PressLeadsTo(kConfirm, 12, kFreeStepsFromBrowse));
  EXPECT_EQ(table[2], 2);
  EXPECT_EQ(Learned(kFreeChain)[2], 2);
  EXPECT_EQ(Shared().listFilter, 1);
}

TEST_F(ChainStepTest, LeftOnTheFirstStepWrapsToTheLast) {
  int32_t seven = -1;
  for (int32_t k = 0; k < 50 && seven < 0; ++k) {
    const uint8_t* c = GetChainByIndex(k);
    int32_t n = 0;
    while (c && n < 10 && c[n]) ++n;
    if (n == 7 && GetChainCategory(k) != 10) seven = k;
  }
  ASSERT_GE(seven, 0);
  LearnFilled(seven);
  OpenSteps();
  ASSERT_EQ(Steps()->stepCount, 7);
  EXPECT_EQ(Steps()->cursor, 0);
  Press(kLeft);
  EXPECT_EQ(Steps()->cursor, 6);
  Press(kRight);
  EXPECT_EQ(Steps()->cursor, 0);
}

TEST_F(ChainStepTest, WithTheRecordPageFocusedTheStripShowsItsRecord) {
  LearnFilled(0);
  Learn(kFreeChain);
  uint8_t records[100] = {}, stamps[40] = {};
  const uint8_t stored[10] = {1, 2, 3, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(records, stored, 10);
  ASSERT_TRUE(StorePageRecord(records, stamps));
  Open();
  Shared().sel.chain = kFreeChain;
  CMMenuMng::SetFocus(15);
  CMMenuMng::SetMode(kRecordLoad);
  CMMenuMng::PostRequest(12);
  Frames(2);
  EXPECT_EQ(Label(Steps()->widgets[CMChainStepPage::kTitle]), "37.2");
  EXPECT_EQ(Steps()->stepCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Steps()->cells[i].id, stored[i]);
    EXPECT_EQ(Steps()->cells[i].state, 0);
  }
}

}  // namespace
