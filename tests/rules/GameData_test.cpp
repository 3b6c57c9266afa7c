// The rules' data: every value the design fixes is present, and every index
// in the tables lands in range.
#include "rules/GameData.h"

#include <gtest/gtest.h>

#include "rules/CTCharStatus.h"
#include "rules/CTPossessions.h"
#include "rules/ItemTables.h"
#include "rules/TechniqueTable.h"

namespace {

TEST(GameData, IndicesAreInRange) { EXPECT_EQ(CheckGameData(), ""); }

// GetCharTypeRecord takes a zero-based index, so type 81 is read at 80 and record 0 belongs to
// type 1.
TEST(GameData, CharacterTypes) {
  const CharTypeRecord& player = GetCharTypeRecord(0);
  EXPECT_EQ(player.level, 1);
  EXPECT_EQ(player.maxHp, 100);
  EXPECT_EQ(player.stats[0], 20);
  EXPECT_EQ(player.stats[1], 28);
  EXPECT_EQ(player.stats[2], 10);
  EXPECT_EQ(player.element, 5);
  for (int32_t type = 81; type <= 83; ++type) {
    const CharTypeRecord& r = GetCharTypeRecord(type - 1);
    // One sum stands for seven separate zero checks, which holds as long as none of the fields can
    // be negative.
    EXPECT_EQ(r.level + r.maxHp + r.stats[0] + r.stats[1] + r.stats[2] + r.element + r.weaponForm, 0) << type;
    for (uint8_t b : r.chainSlots) EXPECT_EQ(b, 0) << type;
  }
}

TEST(GameData, EnemyLevels) {
  EXPECT_EQ(GetEnemyFirstRecord(2), 2);
  const EnemyLevelRecord* r = FindEnemyLevelRecord(2, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->level, 1);
  EXPECT_EQ(r->maxHp, 800);
  // Packs the three stats into one number, three decimal digits each: 10 + 10 x 1000 + 10 x
  // 1000000 = 10010010, so all three must be 10.
  EXPECT_EQ(r->stats[0] + r->stats[1] * 1000 + r->stats[2] * 1000000, 10010010);
  EXPECT_EQ(r->chainSet, 1);
  EXPECT_EQ(r->expReward, 60);
  // A new hero meets the common kinds first: every one of them stays weaker
  // than every large kind and boss (types past 51 own one record).
  const EnemyLevelRecord* kke = FindEnemyLevelRecord(0x23, 0);
  EXPECT_EQ(kke->level, 1);
  // Types 0x16 and 0x23 are 22 and 35, below the limit of 51, so both of their variants are
  // compared; 0x4a and 0x57 are 74 and 87 and have variant 0 alone. That gives 6 common records
  // against 4 strong ones, 24 pairs, each checked for HP and defence.
  for (int32_t common : {0x16, 0x23, 0x4a, 0x57})
    for (int32_t strong : {0x4b, 0x55, 0x5b, 0x5f})
      for (int32_t v = 0; v < (common <= 51 ? 2 : 1); ++v) {
        EXPECT_LT(FindEnemyLevelRecord(common, v)->maxHp, FindEnemyLevelRecord(strong, 0)->maxHp) << common;
        EXPECT_LT(FindEnemyLevelRecord(common, v)->stats[2], FindEnemyLevelRecord(strong, 0)->stats[2]) << common;
      }
  EXPECT_EQ(FindEnemyLevelRecord(98, 0), nullptr);
  // Types 1 to 51 own two records and 52 to 97 one, 51 x 2 + 46 = 148, so type 97 sits in the last
  // one. Its variant 1 would run off the table and must fall back to variant 0, while a type
  // without records gives null.
  EXPECT_EQ(FindEnemyLevelRecord(97, 1), FindEnemyLevelRecord(97, 0));  // past the 148 records
  EXPECT_EQ(GetEnemyFirstRecord(0), 0);
  EXPECT_EQ(GetChainSet(0), nullptr);
  EXPECT_EQ(GetChainSet(89), nullptr);
  EXPECT_EQ(GetEnemyChainData(165), nullptr);
}

// A drop record is reached in two steps, from type to drop number to record. A type that drops
// nothing, such as 98, has drop number 0.
TEST(GameData, DropsOfTypeTwentyFour) {
  const uint8_t* r = GetDropRecord(GetDropNumber(24));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[0], 2);
  int32_t candidates = 0;
  // Byte 0 is the number of rolls, so the candidates' weights start at byte 1; a weight of 0 means
  // the candidate cannot be drawn.
  for (int32_t c = 1; c <= kDropCandidates; ++c) candidates += r[c] != 0;
  EXPECT_EQ(candidates, 33);
  EXPECT_EQ(r[1], 2);    // item 1
  EXPECT_EQ(r[22], 10);  // item 22
  EXPECT_EQ(r[68], 1);   // technique 1 (reward 76)
  EXPECT_EQ(r[286], 100);
  EXPECT_EQ(r[287], 100);
  EXPECT_EQ(GetDropMoneyAmount(24), 25);
  EXPECT_EQ(GetDropIronAmount(24), 1);
  EXPECT_EQ(GetDropNumber(696), 135);
  EXPECT_EQ(GetDropNumber(98), 0);
  EXPECT_EQ(GetDropRecord(136), nullptr);
}

TEST(GameData, TechniqueTable) {
  const TechniqueRecord* t = TechniqueRecords();
  struct Spot {
    int32_t id, element, power, rank, flag;
  } spots[] = {{1, 0, 20, 1, 0},    {13, 0, 50, 3, 0},   {28, 0, 95, 4, 1},   {30, 0, 100, 6, 1},
               {51, 2, 75, 1, 1},   {59, 2, 120, 5, 1},  {87, 4, 100, 1, 1},  {109, 3, 65, 5, 1},
               {128, 1, 30, 4, 0},  {150, 1, 100, 4, 0}, {151, 0, 130, 1, 1}, {152, 2, 150, 1, 1},
               {153, 4, 140, 1, 1}, {155, 1, 130, 1, 1}, {156, 1, 35, 1, 0},  {169, 1, 50, 1, 0}};
  for (const Spot& s : spots) {
    // Ids start at 1 and the array at 0, hence the shift by one.
    const TechniqueRecord& r = t[s.id - 1];
    EXPECT_EQ(r.id, s.id);
    EXPECT_EQ(r.element, s.element) << s.id;
    EXPECT_EQ(r.power, s.power) << s.id;
    EXPECT_EQ(r.rank, s.rank) << s.id;
    EXPECT_EQ(r.flag, s.flag) << s.id;
  }
  int32_t flagged = 0;
  for (int32_t id = 1; id <= kTechniqueCount; ++id) {
    EXPECT_EQ(t[id - 1].id, id);
    EXPECT_GT(t[id - 1].power, 0) << id;
    // Adding up the flags counts the flagged techniques only while each flag is 0 or 1.
    flagged += t[id - 1].flag;
    // The first 150 ids form five blocks of 30, one element to a block, and the block number goes
    // through the remap. Id 51 is in block (51 - 1) / 30 = 1, which gives element 2; id 128 is in
    // block 4, which gives element 1. Later ids follow no such pattern: 151 is of element 0 and
    // 152 of element 2.
    if (id <= 150) {
      EXPECT_EQ(t[id - 1].element, RemapElementBackward((id - 1) / 30)) << id;
    }
  }
  EXPECT_EQ(flagged, 23);
}

TEST(GameData, ChainTable) {
  const int32_t counts[kChainCategories] = {7, 7, 7, 7, 7, 5, 5, 1, 1, 1, 2, 5};
  for (int32_t c = 0; c < kChainCategories; ++c) {
    EXPECT_EQ(GetChainCountOf(c), counts[c]) << c;
    for (int32_t i = 0; i < counts[c]; ++i) {
      const uint8_t* chain = GetConstantChain(c, i);
      ASSERT_NE(chain, nullptr);
      // A chain may not be empty. Later steps may hold 0, which marks an unused slot and passes
      // the upper bound below.
      EXPECT_NE(chain[0], 0) << c << "," << i;
      for (int32_t s = 0; s < kChainSteps; ++s)
        if (c != kSpecialCategory) {
          EXPECT_LE(chain[s], kTechniqueCount) << c << "," << i;
        }
    }
  }
  const uint8_t finishing[6] = {10, 13, 15, 20, 22, 151};
  for (int s = 0; s < 6; ++s) EXPECT_EQ(GetConstantChain(0, 6)[s], finishing[s]);
  EXPECT_EQ(GetConstantChain(0, 6)[6], 0);
  EXPECT_EQ(GetConstantChain(10, 1)[9], 169);
  EXPECT_EQ(GetConstantChain(5, 4)[7], 114);
  EXPECT_EQ(GetConstantChain(11, 4)[5], 255);
  EXPECT_EQ(GetConstantChain(11, 4)[6], 0);
  EXPECT_TRUE(IsFinishingChain(10, 1));
  EXPECT_FALSE(IsFinishingChain(10, 0));
  EXPECT_EQ(GetSpecialThreshold(9), 200);
  // The forward remap undoes the backward one here: block 4 gives element 1, and element 1 gives 4
  // again. Element 5, outside the five blocks, falls to 0.
  EXPECT_EQ(RemapElementForward(1), 4);
  EXPECT_EQ(RemapElementForward(5), 0);
}

// The design's fixed tables, kept here apart from the code that holds them.
TEST(GameData, DesignTables) {
  const int32_t hp[20] = {100, 148, 196, 244, 292, 340, 388, 436, 483, 530,
                          577, 624, 671, 718, 765, 812, 859, 906, 953, 1000};
  // One entry fewer than the HP table, because level 20 has no next level and must report 0.
  const int32_t exp[19] = {125,  180,  260,  360,  480,  550,  685,  855,  1065, 1330,
                           1660, 2075, 2590, 3235, 4040, 5050, 6310, 7500, 8200};
  {
    CTCharStatus p(kPlayerTypeId, 0);
    for (int32_t level = 1; level <= 20; ++level) {
      p.SetLevel(level);
      // With no experience gathered, the figure compared is the full cost of the level.
      p.experience = 0;
      EXPECT_EQ(p.maxHp, hp[level - 1]) << level;
      EXPECT_EQ(p.GetExpToNextLevel(), level < 20 ? exp[level - 1] : 0) << level;
    }
  }
  const uint32_t money[5] = {1000, 5000, 10000, 100000, 1000000};  // the storehouse's caps
  const uint16_t iron[5] = {100, 200, 500, 1000, 5000};
  for (int32_t l = 0; l < 5; ++l) {
    EXPECT_EQ(GetStoreLevelCaps(l).money, money[l]);
    EXPECT_EQ(GetStoreLevelCaps(l).iron, iron[l]);
    EXPECT_EQ(GetStoreLevelCaps(l).items, 10 * (l + 1));
  }
  const int32_t swordIron[6] = {20, 50, 100, 200, 500, 1000};
  const int32_t swordMoney[6] = {1000, 3000, 7000, 15000, 30000, 65000};
  for (int32_t l = 0; l < 6; ++l) {
    EXPECT_EQ(GetSwordUpgradeIronOf(l), swordIron[l]);
    EXPECT_EQ(GetSwordUpgradeMoneyOf(l), swordMoney[l]);
  }
  const int32_t power[16] = {1, 3, 5, 7, 9, 11, 13, 1, 2, 4, 6, 8, 10, 12, 14, 0};
  // The table has to be attached before its bytes are read, and is detached afterwards so that it
  // does not stay attached for later tests.
  AttachAttackTable();
  for (int32_t f = 0; f < 16; ++f) EXPECT_EQ(GetAttackTableByte(f), power[f]) << f;
  DetachAttackTable();
  const int32_t thresholds[9] = {0, 30, 60, 90, 120, 120, 150, 150, 200};
  for (int32_t p = 1; p <= 9; ++p) EXPECT_EQ(GetSpecialThreshold(p), thresholds[p - 1]);
  const int32_t finishing[17][2] = {{0, 5}, {1, 5}, {2, 3}, {2, 4}, {2, 5}, {3, 5}, {4, 4}, {4, 5}, {7, 0},
                                    {8, 0}, {9, 0}, {0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {10, 1}};
  // The count and the list work together: the 17 listed pairs are distinct and each must be
  // marked, so a total of 17 proves that no other chain is. A new finishing chain needs both its
  // pair and the total changed.
  int32_t marked = 0;
  for (int32_t c = 0; c < kChainCategories; ++c)
    for (int32_t i = 0; i < GetChainCountOf(c); ++i) marked += IsFinishingChain(c, i);
  EXPECT_EQ(marked, 17);
  for (const auto& f : finishing) EXPECT_TRUE(IsFinishingChain(f[0], f[1])) << f[0] << "," << f[1];
}

}  // namespace
