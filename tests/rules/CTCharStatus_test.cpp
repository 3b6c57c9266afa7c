// Status objects: the new player, levels, HP and stats, enemy records, the
// live list, versus preparation and the determinism of the status rolls.
#include "rules/CTCharStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StatusLinksDouble.h"
#include "core/Random.h"
#include "platform/Rtc.h"
#include "rules/GameData.h"
#include "rules/TechniqueTable.h"

namespace {

using CharStatusTest = StatusTest;

TEST_F(CharStatusTest, NewPlayerStartsWithTheDesignedStatus) {
  // The constructor alone makes all of this: no set-up call follows before the checks.
  CTCharStatus p(kPlayerTypeId, 0);
  CTPossessions& inv = *p.GetPossessions();
  // The values are widened to 64 bits so that fields of different types fit one table. Two stored
  // forms matter in it: a chain slot is category + 1 and then index, with 0 as empty, and a quick
  // slot is pouch entry + 1, so the 2 in slot 0 means entry 1.
  struct Row {
    const char* what;
    int64_t actual, expected;
  } rows[] = {
      {"hp", p.GetHp(), 100},
      {"max hp", p.maxHp, 100},
      {"level", p.level, 1},
      {"stat 0", p.GetStat(0, 3), 20},
      {"stat 1", p.GetStat(1, 3), 28},
      {"stat 2", p.GetStat(2, 3), 10},
      {"element", p.GetElement(), 0},
      {"element level 0", p.elementLevel[0], 1},
      {"element level 1", p.elementLevel[1], 0},
      {"element level 4", p.elementLevel[4], 0},
      {"proficiency 0", p.proficiency[0], 1},
      {"proficiency 3", p.proficiency[3], 1},
      {"chain slot 0 category+1", p.chainSlots[0], 1},
      {"chain slot 0 index", p.chainSlots[1], 0},
      {"chain slot 1", p.chainSlots[2], 0},
      {"learned length (0,0)", p.GetChainList()->GetLength(0, 0), 4},
      {"learned step 0", p.GetChainList()->GetStep(0, 0, 0), 1},
      {"learned step 1", p.GetChainList()->GetStep(0, 0, 1), 2},
      {"learned step 2", p.GetChainList()->GetStep(0, 0, 2), 3},
      {"learned step 3", p.GetChainList()->GetStep(0, 0, 3), 0},
      {"technique 1 copies", inv.GetTechnique(1), 1},
      {"technique 3 copies", inv.GetTechnique(3), 1},
      {"technique 6 copies", inv.GetTechnique(6), 0},
      {"entry 0 item", inv.GetPouchItem(0), 68},
      {"entry 0 mark", inv.GetPouchMark(0), 1},
      {"entry 1 item", inv.GetPouchItem(1), 1},
      {"entry 1 count", inv.GetPouchCount(1), 2},
      {"entry 2 item", inv.GetPouchItem(2), 2},
      {"entry 2 count", inv.GetPouchCount(2), 1},
      {"quick slot 0", p.quickSlots[0], 2},
      {"quick slot 0 item", p.GetQuickSlotItem(0), 1},
      {"weapon form", p.GetWeaponForm(), 7},
      {"money", p.GetMoney(), 100},
      {"gauge", p.gauge, 300},
      {"alive", p.IsAlive(), 1},
  };
  for (const Row& r : rows) EXPECT_EQ(r.actual, r.expected) << r.what;
  EXPECT_EQ(GetPlayerStatus(), &p);
}

TEST_F(CharStatusTest, VersusSetUpLeavesOutTheStartingChainAndItems) {
  for (int mode = 0; mode < 2; ++mode) {
    // Either condition is enough alone: versus play in the first pass, menu flag 16 in the second.
    // Both are set before the status is built because its constructor reads them.
    World().versus = mode == 0;
    World().menuFlags = mode == 1 ? 16 : 0;
    CTCharStatus p(kPlayerTypeId, 0);
    EXPECT_EQ(p.GetChainList()->GetLength(0, 0), 0) << mode;
    EXPECT_EQ(p.GetPossessions()->GetPouchItem(0), 68) << mode;
    EXPECT_EQ(p.GetPossessions()->GetPouchItem(1), 0) << mode;
    EXPECT_EQ(p.GetMoney(), 0) << mode;
  }
}

TEST_F(CharStatusTest, LevelUpSharesTheGrowth) {
  // Each stat gains 2, and 6 more points are split by growth. Growth 3, 0, 3 turns 50, 50, 50 into
  // 55, 52, 55, because 3 of the 6 go to each grown stat. The sum stops at 200, as the row
  // starting at 199 shows.
  struct Case {
    uint16_t growth[3];
    uint8_t base[3];
    uint8_t after[3];
  } cases[] = {
      {{6, 0, 0}, {20, 28, 10}, {28, 30, 12}},       {{1, 1, 1}, {20, 28, 10}, {24, 32, 14}},
      {{0, 0, 0}, {20, 28, 10}, {24, 32, 14}},  // no growth: shares 2, 2, 2
      {{0, 6, 0}, {199, 199, 199}, {200, 200, 200}}, {{3, 0, 3}, {50, 50, 50}, {55, 52, 55}},
  };
  for (const Case& c : cases) {
    CTCharStatus p(kPlayerTypeId, 0);
    for (int k = 0; k < 3; ++k) p.growth[k] = c.growth[k], p.stats[k].base = c.base[k];
    // Leftover experience is put in to show that LevelUp clears it. Growth is spent in the same
    // way, and its sum is zero afterwards.
    p.experience = 50;
    p.LevelUp();
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(p.stats[k].base, c.after[k])
          << "growth " << c.growth[0] << "/" << c.growth[1] << "/" << c.growth[2] << " stat " << k;
    EXPECT_EQ(p.level, 2);
    // A level adds 48 to the maximum HP, 100 to 148, and current HP is filled to the new maximum.
    EXPECT_EQ(p.maxHp, 148);
    EXPECT_EQ(p.GetHp(), 148);
    EXPECT_EQ(p.experience, 0);
    EXPECT_EQ(p.growth[0] + p.growth[1] + p.growth[2], 0);
  }
}

TEST_F(CharStatusTest, LevelThreeOpensTheFirstAbility) {
  CTCharStatus p(kPlayerTypeId, 0);
  EXPECT_EQ(p.TakeLevelUpEvent(), 0);
  p.LevelUp();
  EXPECT_FALSE(p.HasAbility0());
  // Taking the event also clears it. The plain level-up reads 1, the one that opens the ability
  // reads 3, and a second take gives 0.
  EXPECT_EQ(p.TakeLevelUpEvent(), 1);
  p.LevelUp();
  EXPECT_TRUE(p.HasAbility0());
  EXPECT_EQ(p.TakeLevelUpEvent(), 3);
  EXPECT_EQ(p.TakeLevelUpEvent(), 0);
  EXPECT_EQ(p.GetExpToNextLevel(), 260);
  // Level 20 is the last one: nothing is left to the next level, and added experience is dropped.
  p.SetLevel(20);
  EXPECT_EQ(p.GetExpToNextLevel(), 0);
  p.AddExp(10);
  EXPECT_EQ(p.experience, 0);
}

TEST_F(CharStatusTest, HpAndItsPercent) {
  // Shown HP drops the fraction, 50.7 to 50, but 0.5 shows as 1 so that a living status never
  // reads 0. The percent has the same floor: 1 of 1000 gives 1 and not 0. A maximum of 0 must give
  // 0 without dividing.
  struct Case {
    float hp;
    uint16_t max;
    int32_t hpShown, percent;
  } cases[] = {
      {0.5f, 100, 1, 1}, {0, 100, 0, 0},          {100, 100, 100, 100}, {50.7f, 100, 50, 50},
      {1, 1000, 1, 1},   {999.9f, 1000, 999, 99}, {5, 0, 0, 0},
  };
  CTCharStatus p(kPlayerTypeId, 0);
  for (const Case& c : cases) {
    p.hp = c.hp, p.maxHp = c.max;
    EXPECT_EQ(p.GetHp(), c.hpShown) << c.hp << " of " << c.max;
    EXPECT_EQ(p.GetHpPercent(), c.percent) << c.hp << " of " << c.max;
  }
  // 90 + 30 would be 120, and healing stops at the maximum.
  p.maxHp = 100, p.hp = 90;
  EXPECT_EQ(p.Heal(30), 100);
}

TEST_F(CharStatusTest, StatPartsCapAndStatDown) {
  CTCharStatus p(kPlayerTypeId, 0);
  p.stats[1] = {195, 50};
  p.SetAccessory(0, 37);  // +20 to stat 1
  // Part 1 is the base and part 2 the bonus with accessories: 195 and 50 + 20 = 70. Together they
  // make 265, capped at 200. The stat down comes after the cap, so 30 leaves 170; taken before it,
  // 235 would still read 200. It spares the base read alone and cannot push a stat below 1: 10 -
  // 49 gives 1. Stat 3 does not exist and reads 0.
  struct Case {
    int32_t stat, parts, downStat, downAmount, expected;
  } cases[] = {
      {1, 3, 0, 0, 200},  {1, 1, 0, 0, 195},  {1, 2, 0, 0, 70}, {1, 3, 1, 30, 170},
      {1, 1, 1, 30, 195}, {1, 3, 2, 30, 200}, {3, 3, 0, 0, 0},  {2, 3, 2, 49, 1},
  };
  for (const Case& c : cases) {
    p.statDownStat = static_cast<uint8_t>(c.downStat);
    p.statDownAmount = static_cast<int8_t>(c.downAmount);
    EXPECT_EQ(p.GetStat(c.stat, c.parts), c.expected) << "stat " << c.stat << " parts " << c.parts;
  }
}

TEST_F(CharStatusTest, TypesTakeTheirRecords) {
  {
    // The braces around each case destroy its status before the next one is built, so the cases do
    // not meet in the live list.
    CTCharStatus boss(96, 0);
    EXPECT_EQ(boss.maxHp, 1200);
    EXPECT_EQ(boss.GetHp(), 1200);
    EXPECT_EQ(GetElementHp(5), 1500);
  }
  {
    CTCharStatus e(2, 0);
    EXPECT_EQ(e.level, 1);
    EXPECT_EQ(e.maxHp, 800);
    EXPECT_EQ(e.GetStat(0, 1), 10);
    EXPECT_EQ(e.GetExpReward(), 60);
    // An enemy has no chain list, and a reward given to it is refused with 0. Callers must test
    // the pointer before using it.
    EXPECT_EQ(e.GetChainList(), nullptr);
    EXPECT_EQ(e.GiveReward(1, 1), 0);
  }
  {
    // Types of 101 and more read type 2's record.
    CTCharStatus far(150, 0);
    // Records are indexed from type 1, so index 1 is type 2.
    const CharTypeRecord& two = GetCharTypeRecord(1);
    EXPECT_EQ(far.maxHp, two.maxHp);
    EXPECT_EQ(far.element, two.element);
    EXPECT_EQ(far.chainSlots[0], two.chainSlots[0]);
    EXPECT_EQ(far.GetExpReward(), 0);
  }
  {
    CTCharStatus dummy(702, 0);
    EXPECT_EQ(dummy.maxHp, 100);
    EXPECT_EQ(dummy.GetStat(2, 1), 30);
  }
  {
    // A variant past the table falls back to the type's first record.
    CTCharStatus last(97, 15);
    // The status keeps the variant it was asked for; the fallback applies to the record lookup
    // alone.
    EXPECT_EQ(last.GetVariant(), 15);
    EXPECT_EQ(last.maxHp, GetEnemyLevelRecord(GetEnemyFirstRecord(97)).maxHp);
    CTCharStatus uncovered(98, 0);
    EXPECT_EQ(uncovered.GetExpReward(), 0);
  }
}

TEST_F(CharStatusTest, LiveListRunsNewestFirstAndTablesFollowIt) {
  {
    // The player is built between two enemies so that its place in the list shows that it is not
    // found by being first or last.
    CTCharStatus a(5, 0);
    CTCharStatus player(kPlayerTypeId, 0);
    CTCharStatus b(5, 1);
    EXPECT_EQ(GetStatusListHead(), &b);
    EXPECT_EQ(GetStatusCount(), 3);
    EXPECT_EQ(GetPlayerStatus(), &player);
    EXPECT_EQ(FindCharStatus(5, nullptr), &b);
    // A search starts at the given status, so passing the next of the last hit continues it. From
    // there it passes over the player and reaches the older enemy.
    EXPECT_EQ(FindCharStatus(5, b.next), &a);
    EXPECT_EQ(FindCharStatus(1, nullptr), nullptr);
    EXPECT_NE(GetChain(0, 0), nullptr);
  }
  // With the three statuses gone, table lookups must answer null or 0 and not point into released
  // data.
  EXPECT_EQ(GetStatusCount(), 0);
  EXPECT_EQ(GetPlayerStatus(), nullptr);
  EXPECT_EQ(GetChain(0, 0), nullptr);
  EXPECT_EQ(FindTechnique(1), nullptr);
  EXPECT_EQ(GetAttackTableByte(1), 0);
}

TEST_F(CharStatusTest, ExperienceAndGrowthStopInVersusPlay) {
  CTCharStatus p(kPlayerTypeId, 0);
  p.AddExp(40);
  p.AddGrowth(1, 3);
  World().versus = true;
  // The same amounts again, now during versus play: totals still at 40 and 3 show that the second
  // pair was dropped.
  p.AddExp(40);
  p.AddGrowth(1, 3);
  EXPECT_EQ(p.experience, 40);
  EXPECT_EQ(p.growth[1], 3);
}

TEST_F(CharStatusTest, PrepareVersusModes) {
  for (int mode : {0, 1}) {
    CTCharStatus p(kPlayerTypeId, 0);
    // Slot 0 is emptied while slots 3 and 4 (bytes 6 to 9) are filled. Both modes must end with
    // slot 3's pair in slot 0 and with slot 4 empty, so a fighter starts with a chain in the first
    // slot.
    p.chainSlots[0] = 0, p.chainSlots[1] = 0;
    p.chainSlots[6] = 3, p.chainSlots[7] = 2;
    p.chainSlots[8] = 1, p.chainSlots[9] = 1;
    p.SetAccessory(1, 40);
    p.experience = 77;
    EXPECT_EQ(p.PrepareVersus(mode), mode == 1 ? 1 : 0);
    EXPECT_EQ(p.chainSlots[0], 3) << mode;
    EXPECT_EQ(p.chainSlots[1], 2) << mode;
    EXPECT_EQ(p.chainSlots[8], 0) << mode;
    if (mode == 1) {
      // Mode 1 keeps the player's own level, accessories, quick slots and experience.
      EXPECT_EQ(p.level, 1);
      EXPECT_EQ(p.GetAccessory(1), 40);
      EXPECT_EQ(p.quickSlots[0], 2);
      EXPECT_EQ(p.experience, 77);
    } else {
      // Mode 0 replaces the player's progress with a fixed level 5: 100 HP and four levels of 48
      // give 292. The ability that opens at level 3 comes with it.
      EXPECT_EQ(p.level, 5);
      EXPECT_EQ(p.maxHp, 292);
      EXPECT_EQ(p.GetStat(1, 1), 45);
      EXPECT_EQ(p.GetStat(2, 1), 10);
      EXPECT_EQ(p.GetAccessory(1), 0);
      EXPECT_EQ(p.quickSlots[0], 0);
      // The pouch entry's mark has to go together with the quick slot, since each of the two
      // points to the other.
      EXPECT_EQ(p.GetPouchQuickMark(1), 0);
      EXPECT_EQ(p.elementLevel[0], 0);
      EXPECT_EQ(p.GetWeaponForm(), 7);
      EXPECT_TRUE(p.HasAbility0());
      EXPECT_EQ(p.experience, 0);
    }
  }
  // Type 1 gets weapon form 1 from the same mode that gives the player form 7.
  CTCharStatus second(1, 0);
  second.PrepareVersus(0);
  EXPECT_EQ(second.GetWeaponForm(), 1);
}

TEST_F(CharStatusTest, NewCycleKeepsPossessionsAndResetsTheLevel) {
  CTCharStatus p(kPlayerTypeId, 0);
  // Reward 61 puts the sword in entry 0 in place of item 68. The upgrade and level 12 add more to
  // undo: after the reset entry 0 holds 68 again, the sword level is 0 and the weapon form is back
  // at 7.
  p.GiveReward(61, 1);
  p.UpgradeSword();
  p.SetLevel(12);
  p.ailmentA = 100;
  p.ResetForNewCycle();
  EXPECT_EQ(p.level, 1);
  EXPECT_EQ(p.GetStat(1, 1), 28);
  EXPECT_EQ(p.ailmentA, 0);
  EXPECT_EQ(p.GetPossessions()->GetPouchItem(0), 68);
  EXPECT_EQ(p.GetPossessions()->GetPouchMark(0), 1);
  EXPECT_EQ(p.GetWeaponForm(), 7);
  EXPECT_EQ(p.GetSwordLevel(), 0);
  EXPECT_EQ(p.chainSlots[10], 11);  // slot 5: category 10 + 1
  EXPECT_EQ(p.chainSlots[11], 1);
  // The chain in slot 5 is also in the learned list: its tenth step is technique 169.
  EXPECT_EQ(p.GetChainList()->GetStep(10, 1, 9), 169);
}

// Generator B alone outside a field; inside one the seconds of the clock are
// added, so a fixed clock gives the same rolls after the same seed.
TEST_F(CharStatusTest, StatusRandomRepeatsWithAFixedClock) {
  // Null selects the built-in source, which is the one under test here.
  SetStatusRandomSource(nullptr);
  auto draw = [] {
    std::vector<uint32_t> v;
    // Each draw starts from the same seed, so two lists can differ only through the clock.
    SeedRandom();
    for (int i = 0; i < 16; ++i) v.push_back(StatusRandom(1000));
    return v;
  };
  World().field = true;
  rtc::DateTime t{2000, 1, 1, 0, 0, 17, 0};
  rtc::SetFixedTime(&t);
  const std::vector<uint32_t> first = draw();
  EXPECT_EQ(draw(), first);
  t.second = 18;
  rtc::SetFixedTime(&t);
  const std::vector<uint32_t> later = draw();
  // One second more raises each roll by one, and the modulo wraps 999 to 0.
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(later[i], (first[i] + 1) % 1000);
  World().field = false;
  SeedRandom();
  // The raw value is read first and the generator seeded again, so that StatusRandom draws the
  // same number. Outside a field it must equal that number modulo the range, without the seconds.
  const uint32_t raw = GetRandomB(0);
  SeedRandom();
  EXPECT_EQ(StatusRandom(1000), raw % 1000);
  // A range of 0 answers 0, since a modulo by zero is undefined.
  EXPECT_EQ(StatusRandom(0), 0u);
  // The fixed time is global and would otherwise stay in force for later tests.
  rtc::SetFixedTime(nullptr);
}

}  // namespace
