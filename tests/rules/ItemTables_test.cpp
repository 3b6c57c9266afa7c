// Item and meal effects, accessory bonuses, and the drop rolls.
#include "rules/ItemTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StatusLinksDouble.h"
#include "rules/CTCharStatus.h"
#include "rules/GameData.h"

namespace {

using ItemTest = StatusTest;

TEST_F(ItemTest, ItemEffects) {
  CTCharStatus p(kPlayerTypeId, 0);
  // The revival item does nothing to a living status.
  p.ApplyItemEffect(5, 1);
  EXPECT_TRUE(World().effects.empty());

  p.maxHp = 300, p.hp = 50;
  p.ApplyItemEffect(4, 1);
  EXPECT_EQ(p.GetHp(), 300);
  EXPECT_EQ(GetHealMarker(), 15);

  // Two uses in one frame heal twice and show once.
  World().effects.clear();
  p.hp = 100;
  p.ApplyItemEffect(1, 1);
  p.ApplyItemEffect(1, 1);
  EXPECT_EQ(p.GetHp(), 140);
  ASSERT_EQ(World().effects.size(), 1u);
  EXPECT_EQ(World().effects[0].second, 6);
  p.ClearShownEffects();
  p.ApplyItemEffect(1, 1);
  EXPECT_EQ(World().effects.size(), 2u);

  // The highest item ids have their own bits too.
  p.ApplyItemEffect(20, 1);
  EXPECT_EQ(p.stats[2].buff, 50);
  EXPECT_EQ(p.buffTimer[2], 900u);
  EXPECT_EQ(World().effects.back().second, 32);

  p.hp = 0;
  p.flags &= ~kStatusAlive;
  p.ailmentB = 40;
  p.ApplyItemEffect(5, 1);
  EXPECT_TRUE(p.IsAlive());
  EXPECT_EQ(p.GetHp(), 300);
  EXPECT_EQ(p.ailmentB, 0);
  EXPECT_EQ(World().effects.back().second, 21);

  p.GiveReward(61, 1);  // the gauge charges only with the sword
  p.gauge = 0;
  p.ApplyItemEffect(10, 1);  // item 2 and item 7
  EXPECT_EQ(p.gauge, 100);   // element level 1 holds 100
  EXPECT_EQ(World().effects.back().second, 14);

  // An enemy shows nothing.
  CTCharStatus e(5, 0);
  const size_t shown = World().effects.size();
  e.ApplyItemEffect(17, 1);
  EXPECT_EQ(e.item17Timer, 450);
  EXPECT_EQ(World().effects.size(), shown);
}

TEST_F(ItemTest, MealsBuffAndHeal) {
  struct Case {
    int32_t meal, stat, buff, hpAfter;
  } cases[] = {{1, 2, 5, 60},  {25, 2, 20, 200}, {8, 1, 5, 60},  {17, 1, 15, 200},
               {5, 0, 10, 40}, {13, 0, 5, 40},   {28, 0, 10, 40}};
  for (const Case& c : cases) {
    CTCharStatus p(kPlayerTypeId, 0);
    p.maxHp = 200, p.hp = 40;
    p.ailmentA = p.ailmentB = p.ailmentC = 9;
    p.ApplyMealEffect(c.meal);
    EXPECT_EQ(p.stats[c.stat].buff, c.buff) << c.meal;
    EXPECT_EQ(p.buffTimer[c.stat], 18000u) << c.meal;
    EXPECT_EQ(p.GetHp(), c.hpAfter) << c.meal;
  }
  CTCharStatus p(kPlayerTypeId, 0);
  p.ailmentB = 9;
  p.ApplyMealEffect(20);
  EXPECT_EQ(p.ailmentB, 0);
}

TEST_F(ItemTest, AccessoriesAndKinds) {
  CTCharStatus p(kPlayerTypeId, 0);
  p.SetAccessory(0, 45);
  p.SetAccessory(1, 58);
  EXPECT_EQ(p.GetAccessoryBonus(0), 20);
  EXPECT_EQ(p.GetAccessoryBonus(1), 20);
  EXPECT_EQ(p.GetAccessoryBonus(2), 5);
  EXPECT_EQ(p.SetAccessory(2, 45), -1);
  EXPECT_EQ(p.SetAccessory(0, 68), 0);
  // Regeneration accessories start and stop their timers.
  p.SetAccessory(0, 59);
  EXPECT_EQ(p.regenTimer, 90);
  p.SetAccessory(1, 60);
  EXPECT_EQ(p.gaugeRegenTimer, 30);
  p.SetAccessory(0, 0);
  EXPECT_FALSE(p.HasRegenTimer());
  EXPECT_TRUE(p.HasGaugeRegenTimer());

  struct Kind {
    int32_t item, use, limit;
    const char* model;
  } kinds[] = {{1, 1, 10, "heal_00.vtr"},    {5, 0, 1, "gogyou_00.vtr"}, {6, 1, 1, "grass_00.vtr"},
               {16, 1, 10, "snake_00.vtr"},  {22, 2, 10, "bomb_00.vtr"}, {24, 3, 10, "amulet_00.vtr"},
               {28, 7, 10, "amulet_00.vtr"}, {29, 2, 1, "time_00.vtr"},  {34, 0, 1, "hair_00.vtr"},
               {53, 0, 1, "ring_00.vtr"},    {61, 0, 1, "sword_00.vtr"}, {73, 0, 1, "bugei_00.vtr"}};
  for (const Kind& k : kinds) {
    EXPECT_EQ(GetItemUseKindOf(k.item), k.use) << k.item;
    EXPECT_EQ(GetItemStackLimit(k.item), k.limit) << k.item;
    EXPECT_STREQ(GetItemModelName(k.item), k.model) << k.item;
  }
  EXPECT_STREQ(GetItemModelName(0), "heal_00.vtr");
  EXPECT_STREQ(GetItemModelName(100), "kenfu_00.vtr");
  EXPECT_STREQ(GetItemModelName(250), "bugei_00.vtr");
  EXPECT_STREQ(GetItemModelName(294), "taichi_00.vtr");
  EXPECT_STREQ(GetItemModelName(295), "tetsu_00.vtr");
  EXPECT_EQ(GetItemModelName(296), nullptr);
}

TEST_F(ItemTest, OneCandidateOfWeightFive) {
  uint8_t record[kDropRecordSize] = {};
  record[0] = 1;
  record[3] = 5;
  DropPair out[1];
  for (uint32_t r = 0; r < 10; ++r) {
    World().rolls = {0, r};  // the shuffle, then the roll
    EXPECT_EQ(RollDropRecord(record, out, 1), r < 5 ? 1 : 0) << r;
  }
  EXPECT_EQ(out[0].reward, 3);
  EXPECT_EQ(out[0].count, 1);
}

// Candidates 2 (weight 3), 70 (weight 4) and 9 (weight 2); two rolls. The
// shuffle swaps each position with a drawn one, then each roll walks the
// shuffled list.
TEST_F(ItemTest, ShuffleAndDrawOrder) {
  uint8_t record[kDropRecordSize] = {};
  record[0] = 2;
  record[2] = 3;
  record[9] = 2;
  record[70] = 4;
  // Index order 2, 9, 70. Swaps: 0<->2 gives 70, 9, 2; 1<->1; 2<->0 gives
  // 2, 9, 70. Roll 1: r = 4 of 30 walks 3, 5: candidate 9 is drawn. Roll 2:
  // r = 5 of 20 walks 3, 7: candidate 70 (reward 78).
  World().rolls = {2, 1, 0, 4, 5};
  DropPair out[2];
  ASSERT_EQ(RollDropRecord(record, out, 2), 2);
  EXPECT_EQ(out[0].reward, 9);
  EXPECT_EQ(out[1].reward, 78);
  EXPECT_EQ(World().draws, 5);

  // A roll at or past the total weight draws nothing; the buffer's capacity
  // bounds what is written whatever the roll count says.
  World().rolls = {0, 0, 0, 9, 39};
  World().draws = 0;
  ASSERT_EQ(RollDropRecord(record, out, 1), 0);
  record[0] = 200;
  World().rolls = {0, 0, 0, 0, 0, 0};
  DropPair one[1];
  EXPECT_EQ(RollDropRecord(record, one, 1), 1);
}

TEST_F(ItemTest, SeededDropsRepeat) {
  DropPair first[8], second[8];
  SeedRandom();
  World().rolls.clear();
  const int32_t n = RollEnemyDrops(24, first, 8);
  SeedRandom();
  ASSERT_EQ(RollEnemyDrops(24, second, 8), n);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(first[i].reward, second[i].reward);
  EXPECT_LE(n, 2);
  EXPECT_EQ(RollEnemyDrops(98 + 600, first, 8), 0);  // 698: no drop number
}

TEST_F(ItemTest, MoneyAtFullChanceFailsOnceIn101) {
  for (uint32_t r : {0u, 99u, 100u, 201u}) {
    World().rolls = {r};
    EXPECT_EQ(RollMoneyDrop(24), r % 101 == 100 ? 0 : 25) << r;
    World().rolls = {r};
    EXPECT_EQ(RollIronDrop(24), r % 101 == 100 ? 0 : 1) << r;
  }
  EXPECT_EQ(RollMoneyDrop(200), 0);
  EXPECT_EQ(GetDropNumber(659), 98);
}

}  // namespace
