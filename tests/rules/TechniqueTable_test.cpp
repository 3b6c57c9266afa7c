// Chain numbering, learned chains, special-chain progress, the published
// chain, enemy attack chains and the confiscation of techniques.
#include "rules/TechniqueTable.h"

#include <gtest/gtest.h>

#include "StatusLinksDouble.h"
#include "rules/CTChainList.h"
#include "rules/CTCharStatus.h"

namespace {

using ChainTest = StatusTest;

// A global number is the position of a chain with the categories laid end to end. Category 1
// starts at 7, so (0, 3) is 3 and (1, 0) is 7. The two reverse lookups must split the number into
// the same pair again.
TEST_F(ChainTest, GlobalNumbering) {
  AttachChainTable();
  struct Case {
    int32_t category, index, global;
  } cases[] = {{0, 0, 0}, {0, 3, 3}, {1, 0, 7}, {5, 0, 35}, {7, 0, 45}, {10, 1, 49}, {11, 0, 50}, {11, 4, 54}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetChainIndex(c.category, c.index), c.global) << c.category << "," << c.index;
    EXPECT_EQ(GetChainCategory(c.global), c.category) << c.global;
    EXPECT_EQ(GetChainIndexInCategory(c.global), c.index) << c.global;
  }
  // Chain 54 is (11, 4), the last one. The number after it yields category 12, not -1, so a caller
  // can't use the category alone to reject it; the chain pointer is what turns null.
  EXPECT_EQ(GetChainCategory(55), 12);
  // A category past the table adds no base, and the index comes back as it went in.
  EXPECT_EQ(GetChainIndex(13, 4), 4);
  EXPECT_EQ(GetChainByIndex(55), nullptr);
  EXPECT_EQ(GetChainByIndex(35)[0], 2);
  // An index past its category's count gives no chain.
  EXPECT_EQ(GetChain(7, 1), nullptr);
  EXPECT_EQ(GetChain(12, 0), nullptr);
  EXPECT_EQ(GetChainStep(0, 5, 6), 30);
  // With the table detached the lookups answer -1 or 0 instead of reading it.
  DetachChainTable();
  EXPECT_EQ(GetChainCategory(3), -1);
  EXPECT_EQ(GetChainIndexInCategory(3), -1);
  EXPECT_EQ(GetChainStep(0, 0, 0), 0);
}

// Ids 1 to 150 run in blocks of 30, one per school: 31 is (31 - 1) / 30 = school 1, index 0. Ids
// 151 and 155 come after the blocks and take index 30 of schools 0 and 4. The element is separate
// from the school number: school 1 has element 2 here, and 156 has element 1 though its school is
// 0.
TEST_F(ChainTest, TechniqueSchools) {
  AttachTechniqueTable();
  struct Case {
    int32_t id, school, schoolIndex, element;
  } cases[] = {{1, 0, 0, 0},    {30, 0, 29, 0},  {31, 1, 0, 2},   {61, 2, 0, 4},  {91, 3, 0, 3},
               {150, 4, 29, 1}, {151, 0, 30, 0}, {155, 4, 30, 1}, {156, 0, 0, 1}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetTechniqueSchool(c.id), c.school) << c.id;
    EXPECT_EQ(GetTechniqueSchoolIndex(c.id), c.schoolIndex) << c.id;
    EXPECT_EQ(GetTechniqueElement(c.id), c.element) << c.id;
  }
  EXPECT_EQ(FindTechnique(170), nullptr);
  DetachTechniqueTable();
}

TEST_F(ChainTest, LearnedChainsAndSpecialProgress) {
  CTChainList list;
  // AddChain returns the entry it filled. The length comes from the table at once, while the ten
  // steps start at 0.
  EXPECT_EQ(list.AddChain(0, 0), 0);
  EXPECT_EQ(list.GetLength(0, 0), 4);
  for (int s = 0; s < 10; ++s) EXPECT_EQ(list.GetStep(0, 0, s), 0);
  EXPECT_EQ(list.SetStep(1, 1, 0, 36), 0);  // not learned

  list.AddChain(11, 0);
  EXPECT_EQ(list.GetLength(11, 0), 2);
  // Progress adds up over calls: 29 opens nothing, one more makes 30, which opens the third step
  // as 255 and starts the count again at 0.
  EXPECT_EQ(list.AdvanceSpecial(0, 29), 0);
  EXPECT_EQ(list.GetLength(11, 0), 2);
  EXPECT_EQ(list.AdvanceSpecial(0, 1), 1);
  EXPECT_EQ(list.GetLength(11, 0), 3);
  EXPECT_EQ(list.GetStep(11, 0, 2), 255);
  EXPECT_EQ(list.progress[0], 0);
  EXPECT_EQ(GetChain(11, 0)[2], 255);
  // Category 11 has indexes 0 to 4, so there is no special chain 5 to advance.
  EXPECT_EQ(list.AdvanceSpecial(5, 100), 0);

  // A special chain not learned opens in the working copy only.
  EXPECT_EQ(list.AdvanceSpecial(1, 60), 1);
  EXPECT_EQ(GetChain(11, 1)[3], 255);
  EXPECT_EQ(list.GetLength(11, 1), 0);

  // Entries 0 and 1 are taken by (0, 0) and (11, 0). Repeating (1, 0) still uses up an entry per
  // call, which is what fills the list; a full list answers kChainListEntries, one past the last
  // valid entry.
  for (int e = 2; e < kChainListEntries; ++e) list.AddChain(1, 0);
  EXPECT_EQ(list.AddChain(2, 0), kChainListEntries);
}

TEST_F(ChainTest, InstallingTheTableResetsTheWorkingCopy) {
  {
    // The inner scope ends this list before the next is built. The opened step sits in a copy
    // outside the list, so it would carry over if building a new list did not restore it.
    CTChainList list;
    list.AdvanceSpecial(0, 30);
    EXPECT_EQ(GetChain(11, 0)[2], 255);
  }
  CTChainList again;
  EXPECT_EQ(GetChain(11, 0)[2], 0);
}

TEST_F(ChainTest, SteppingThroughTheSelectedChain) {
  CTCharStatus p(kPlayerTypeId, 0);
  EXPECT_EQ(p.NextChainTechnique(), 1);
  EXPECT_EQ(p.NextChainTechnique(), 2);
  EXPECT_EQ(p.NextChainTechnique(), 3);
  // Three techniques are set but the chain is four long, so step 3 is not yet the last.
  EXPECT_FALSE(p.flags & kStatusLastStep);
  p.GetChainList()->SetStep(0, 0, 3, 6);
  EXPECT_EQ(p.NextChainTechnique(), 6);
  EXPECT_TRUE(p.flags & kStatusLastStep);
  // Stepping past the end gives 0 and rewinds, so the next call would begin the chain again.
  EXPECT_EQ(p.NextChainTechnique(), 0);
  EXPECT_EQ(p.chainStep, 0);
  EXPECT_EQ(p.GetChainSlotIndex(0), 0);
  EXPECT_EQ(p.GetChainSlotIndex(1), -1);
  EXPECT_EQ(p.GetCurrentChainCategory(), 0);
  // Slot 1 holds no chain, hence the category -1 after moving there.
  EXPECT_EQ(p.NextChainSlot(), 1);
  EXPECT_EQ(p.GetCurrentChainCategory(), -1);
}

TEST_F(ChainTest, PublishedChainStopsAtTheFirstFreeStep) {
  CTCharStatus p(kPlayerTypeId, 0);
  p.GetChainList()->SetStep(0, 0, 2, 255);
  p.GetChainList()->SetStep(0, 0, 3, 6);
  p.SelectChainSlot(0);
  // Techniques are published as id less one, so 1 and 2 appear as 0 and 1. The 6 behind the free
  // step stays hidden, yet the length is still the full 4.
  const std::vector<int32_t> want = {0, 1, -1, -1, -1, -1, -1, -1, -1, -1};
  EXPECT_EQ(World().published, want);
  EXPECT_EQ(World().publishedLength, 4);
  EXPECT_FALSE(World().publishedFinishing);
  EXPECT_EQ(p.specialChain, -1);

  // A finishing chain, and a slot of no chain.
  p.GetChainList()->AddChain(0, 5);
  p.SetChainSlot(2, GetChainIndex(0, 5));
  EXPECT_TRUE(p.TakeChainSlotChanged());
  p.SelectChainSlot(2);
  EXPECT_TRUE(World().publishedFinishing);
  EXPECT_EQ(World().publishedLength, 7);
  p.SelectChainSlot(4);
  for (int s = 0; s < 10; ++s) EXPECT_EQ(p.GetPublishedChain()[s], -1);
}

TEST_F(ChainTest, EnemyChainsFillElevenWords) {
  CTCharStatus e(2, 0);
  int32_t out[11];
  ASSERT_EQ(e.GetEnemyChain(0, out), 1);
  EXPECT_EQ(out[10], -1);
  EXPECT_GE(out[0], 0);
  EXPECT_GE(e.CountEnemyChains(), 1);
  EXPECT_EQ(e.GetEnemyChain(5, out), 0);
  for (int uncovered : {98, 100}) {
    CTCharStatus u(uncovered, 0);
    // Filling with 7 first proves that a refused call still writes -1 to the whole array, so
    // callers never see old steps.
    for (int32_t& v : out) v = 7;
    EXPECT_EQ(u.GetEnemyChain(0, out), 0) << uncovered;
    for (int32_t v : out) EXPECT_EQ(v, -1);
    EXPECT_EQ(u.CountEnemyChains(), 0);
  }
}

TEST_F(ChainTest, EnemySlotsStepTheTableChain) {
  CTCharStatus e(5, 0);
  // A slot is two words, category plus one and index, so a first word of 0 means empty.
  e.chainSlots[0] = 1, e.chainSlots[1] = 0;  // chain (0, 0): 1 2 3 6
  EXPECT_EQ(e.GetChainSlotStep(0, 0), 1);
  EXPECT_FALSE(e.flags & kStatusLastStep);
  EXPECT_EQ(e.GetChainSlotStep(0, 3), 6);
  EXPECT_TRUE(e.flags & kStatusLastStep);
  EXPECT_EQ(e.GetChainSlotStep(0, 4), 0);
  EXPECT_EQ(e.GetChainSlotStep(1, 0), 0);
}

TEST_F(ChainTest, ConfiscationAndReturn) {
  CTCharStatus p(kPlayerTypeId, 0);
  CTPossessions& inv = *p.GetPossessions();
  // The highest owned technique of 1..30 is 3, the third step of chain
  // (0, 0); the player also learned chain (0, 2), whose first step is 5.
  EXPECT_EQ(p.ConfiscateTechnique(), 1);
  EXPECT_EQ(p.GetConfiscatedTechnique(), 3);
  EXPECT_EQ(inv.GetTechnique(3), 0);
  EXPECT_EQ(p.GetChainList()->GetStep(0, 0, 2), 0);
  EXPECT_EQ(p.chainSlots[0], 1);  // not the first step: the slot stays

  inv.AddTechnique(5, 98);
  p.GetChainList()->AddChain(0, 2);
  p.GetChainList()->SetStep(0, 2, 0, 5);
  p.SetChainSlot(3, GetChainIndex(0, 2));
  p.ReturnConfiscatedTechnique();
  EXPECT_EQ(inv.GetTechnique(3), 1);
  EXPECT_EQ(p.ConfiscateTechnique(), 1);
  EXPECT_EQ(p.GetConfiscatedTechnique(), 5);
  // Slot 3 begins at word 2 * 3 = 6. Technique 5 was the first step of its chain, so losing it
  // empties the slot, unlike the loss of 3 above.
  EXPECT_EQ(p.chainSlots[6], 0);
  EXPECT_EQ(p.chainSlots[0], 1);

  // The return caps at 99 copies.
  inv.AddTechnique(5, 10);
  EXPECT_EQ(p.ReturnConfiscatedTechnique(), 1);
  EXPECT_EQ(inv.GetTechnique(5), 99);
  // Returning clears the record, so a second return has nothing to give and answers 0.
  EXPECT_EQ(p.GetConfiscatedTechnique(), 0);
  EXPECT_EQ(p.ReturnConfiscatedTechnique(), 0);
}

TEST_F(ChainTest, ConfiscatingASpecialStepReopensIt) {
  CTCharStatus p(kPlayerTypeId, 0);
  CTChainList& list = *p.GetChainList();
  list.AddChain(11, 0);
  // The step is written in both places that hold it, the learned list and the shared copy.
  // Confiscation has to undo both: 255 reopens the copy, 0 clears the list.
  list.SetStep(11, 0, 0, 3);
  GetSpecialChainCopy(0)[0] = 3;
  p.ConfiscateTechnique();
  EXPECT_EQ(GetChain(11, 0)[0], 255);
  EXPECT_EQ(list.GetStep(11, 0, 0), 0);
}

TEST_F(ChainTest, CategoryTenChainsComeWithTheirTechniques) {
  CTCharStatus p(kPlayerTypeId, 0);
  // Reward numbers for techniques are the id plus 75, so this gives technique 157.
  EXPECT_EQ(p.GiveReward(75 + 157, 1), 1);
  EXPECT_EQ(p.GetChainList()->GetLength(10, 0), 4);
  EXPECT_EQ(p.GetChainList()->GetStep(10, 0, 1), 157);
  EXPECT_EQ(p.GetChainList()->GetStep(10, 0, 0), 0);
  // The new chain went into slot 5, whose first word is 2 * 5 = 10; category 10 plus one is stored
  // as 11.
  EXPECT_EQ(p.chainSlots[10], 11);
  EXPECT_EQ(p.LearnTechniqueChain(12), 0);
  EXPECT_EQ(p.CountTechniqueInChains(157), 1);
}

}  // namespace
