// The possessions block: limits, pouch stacking and sorting, rewards, quick
// slots, and the 508-byte layout the save block copies.
#include "rules/CTPossessions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StatusLinksDouble.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"

namespace {

using PossessionsTest = StatusTest;

TEST_F(PossessionsTest, MoneyAndIronLimits) {
  CTPossessions p;
  // A refused amount comes back as the distance past the limit, negative, and nothing changes:
  // 89990 + 20 is 10 over 90000 and gives -10, and 5 - 6 gives -1. An accepted amount returns the
  // new total.
  struct Case {
    const char* what;
    int32_t start, add, result, after;
  } cases[] = {
      {"over the limit", 89990, 20, -10, 89990},
      {"to the limit", 89990, 10, 90000, 90000},
      {"below zero", 5, -6, -1, 5},
  };
  for (const Case& c : cases) {
    p = CTPossessions();
    p.AddMoney(c.start);
    EXPECT_EQ(p.AddMoney(c.add), c.result) << c.what;
    EXPECT_EQ(p.GetMoney(), c.after) << c.what;
  }
  p = CTPossessions();
  EXPECT_EQ(p.SubMoney(1), -1);
  EXPECT_EQ(p.GetMoney(), 0);
  // Carried iron ends at 59999, not at a round number, so one more is already 1 too many.
  EXPECT_EQ(p.AddIron(59999), 59999);
  EXPECT_EQ(p.AddIron(1), -1);
  // Stored amounts follow the storehouse level's caps.
  EXPECT_EQ(p.AddStoredMoney(1001), -1);  // level 0 keeps 1000
  // Level 4 raises the caps to 1000000 money and 5000 iron, so 5001 iron is 1 over. The failed
  // withdrawal after it must leave the full amount in place.
  p.SetStoreLevel(4);
  EXPECT_EQ(p.AddStoredMoney(1000000), 1000000);
  EXPECT_EQ(p.AddStoredIron(5001), -1);
  EXPECT_EQ(p.SubStoredMoney(1000001), -1);
  EXPECT_EQ(p.GetStoredMoney(), 1000000);
}

TEST_F(PossessionsTest, TechniqueCopiesStopAt99) {
  CTPossessions p;
  // Technique 0 is no technique, and adding it does nothing. Adding 0 copies of a real one simply
  // returns its count.
  EXPECT_EQ(p.AddTechnique(0, 5), 0);
  EXPECT_EQ(p.AddTechnique(7, 99), 99);
  EXPECT_EQ(p.AddTechnique(7, 1), -1);
  EXPECT_EQ(p.AddTechnique(7, 0), 99);
  EXPECT_EQ(p.SubTechnique(7, 100), -1);
  EXPECT_EQ(p.GetCollectionPercent(), 1);
  // The percentage counts different techniques and not copies: 99 copies of one give 1, and 75
  // kinds give 50. Technique 7 is already full, so its extra copy is refused and changes nothing.
  for (int id = 1; id <= 75; ++id) p.AddTechnique(id, 1);
  EXPECT_EQ(p.GetCollectionPercent(), 50);
}

TEST_F(PossessionsTest, PouchStacks) {
  CTPossessions p;
  // A stack holds 10, so 15 make one of 10 and one of 5. The return value is the count of the last
  // stack touched and not the number added, which is why 5 is expected.
  EXPECT_EQ(p.AddPouchItem(1, 15), 5);
  EXPECT_EQ(p.GetPouchCount(0), 10);
  EXPECT_EQ(p.GetPouchCount(1), 5);
  EXPECT_EQ(p.GetPouchItem(1), 1);
  EXPECT_EQ(p.AddPouchItem(1, 0), -1);

  // A marked stack is not topped up: the items start another stack.
  p.SetPouchMark(1, 2);
  EXPECT_EQ(p.AddPouchItem(1, 3), 3);
  EXPECT_EQ(p.GetPouchCount(1), 5);
  EXPECT_EQ(p.GetPouchItem(2), 1);
  EXPECT_EQ(p.GetPouchCount(2), 3);

  // Items that do not stack take one entry each.
  EXPECT_EQ(p.AddPouchItem(40, 2), 1);
  EXPECT_EQ(p.GetPouchItem(3), 40);
  EXPECT_EQ(p.GetPouchItem(4), 40);

  // A full pouch refuses new stacks.
  CTPossessions full;
  // The filler is a different item from the one added next, so topping up a stack cannot hide the
  // lack of a free entry.
  for (int e = 0; e < kPouchEntries; ++e) full.SetPouchEntry(e, 30, 1);
  EXPECT_EQ(full.AddPouchItem(2, 1), -1);
  // Taking 2 from a stack of 1 is refused with the negative amount. Taking the last one returns 0
  // and clears the item number as well, which frees the entry.
  EXPECT_EQ(full.TakePouchCount(0, 2), -2);
  EXPECT_EQ(full.TakePouchCount(0, 1), 0);
  EXPECT_EQ(full.GetPouchItem(0), 0);
  // An entry past the end gives -1, while an empty one gives 0.
  EXPECT_EQ(full.GetPouchItem(30), -1);
}

TEST_F(PossessionsTest, SortingMergesStacksAndMovesEmptiesLast) {
  CTPossessions p;
  // The stacks of item 5 hold 7 + 6 = 13 and are packed again as 10 and 3. Item 3 comes first
  // because the order is by item number, and the gap in entry 1 moves to the end.
  const int32_t start[4][2] = {{5, 7}, {0, 0}, {3, 2}, {5, 6}};
  for (int e = 0; e < 4; ++e) p.SetPouchEntry(e, start[e][0], start[e][1]);
  p.SortPouch();
  const int32_t want[4][2] = {{3, 2}, {5, 10}, {5, 3}, {0, 0}};
  for (int e = 0; e < 4; ++e) {
    EXPECT_EQ(p.GetPouchItem(e), want[e][0]) << e;
    EXPECT_EQ(p.GetPouchCount(e), want[e][1]) << e;
  }
}

TEST_F(PossessionsTest, StorehouseEntriesWithinTheLevel) {
  CTPossessions p;
  // Level 0 has ten entries, and ten different items fill them, so an eleventh kind finds no
  // place.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p.AddStoredItem(1 + i, 1), 1);
  EXPECT_EQ(p.AddStoredItem(12, 1), -1);
  p.SetStoreLevel(1);
  // Amounts over a stack of 10 and negative ones are refused as negative numbers. Neither may use
  // up entry 10, where item 12 lands with the valid amount.
  EXPECT_EQ(p.AddStoredItem(12, 11), -11);
  EXPECT_EQ(p.AddStoredItem(12, -2), -2);
  EXPECT_EQ(p.AddStoredItem(12, 4), 4);
  EXPECT_EQ(p.GetStoredItem(10), 12);
}

TEST_F(PossessionsTest, Rewards) {
  CTCharStatus s(kPlayerTypeId, 0);
  CTPossessions& inv = *s.GetPossessions();
  ASSERT_EQ(inv.GetPouchItem(0), 68);
  ASSERT_EQ(inv.GetPouchMark(0), 1);
  // The sword takes over the very entry of item 68 together with its mark, so the equipped place
  // stays the same while the item changes.
  EXPECT_EQ(s.GiveReward(61, 1), 1);
  EXPECT_EQ(FindPackedEntry(inv.Bytes() + possessions::kPouch, kPouchEntries, 68), -1);
  EXPECT_EQ(inv.GetPouchItem(0), 61);
  EXPECT_EQ(inv.GetPouchMark(0), 1);
  EXPECT_EQ(s.GetWeaponForm(), s.GetSwordLevel());
  EXPECT_TRUE(s.HasSwordBit());
  EXPECT_TRUE(s.TakeEquipChanged());

  // A technique at 99 copies takes no more, but the reward still counts.
  inv.AddTechnique(10, 99 - inv.GetTechnique(10));
  // Rewards above 75 are techniques, counted from there: 85 is technique 10.
  EXPECT_EQ(s.GiveReward(75 + 10, 1), 1);
  EXPECT_EQ(inv.GetTechnique(10), 99);
  EXPECT_EQ(GetTechniqueNotice() & 3, 3u);

  // The new player carries 100, so 89900 reaches the limit of 90000 exactly, and a single coin
  // more is refused.
  EXPECT_EQ(s.GiveReward(294, 89900), 1);
  EXPECT_EQ(s.GiveReward(294, 1), 0);
  EXPECT_EQ(s.GiveReward(295, 20), 1);
  EXPECT_EQ(s.GetIron(), 20);

  // Chains: new ones count once; GiveRewardCounted counts known ones too.
  EXPECT_EQ(s.GiveReward(245 + 7, 1), 1);
  EXPECT_EQ(s.GetChainList()->GetLength(1, 0), 4);
  EXPECT_EQ(s.GiveReward(245 + 7, 1), 0);
  EXPECT_EQ(s.GiveRewardCounted(245 + 7, 1), 1);
  EXPECT_EQ(s.GiveReward(296, 1), 1);
  EXPECT_EQ(s.GetChainList()->GetLength(11, 0), 2);
  // 301 lies past the last reward and 0 is none, so both give nothing.
  EXPECT_EQ(s.GiveReward(301, 1), 0);
  EXPECT_EQ(s.GiveReward(0, 1), 0);
}

TEST_F(PossessionsTest, BonusRewards) {
  CTCharStatus s(kPlayerTypeId, 0);
  CTChainList& chains = *s.GetChainList();
  // 226 needs chain 251 (0, 6) newly learned; known, it is skipped entirely.
  chains.AddChain(0, 6);
  // The count is read beforehand so that the check does not depend on what the new player starts
  // with.
  const int32_t before = s.GetTechniqueCount(151);
  const int32_t first[] = {226};
  s.GiveBonusRewards(first, 1);
  EXPECT_EQ(s.GetTechniqueCount(151), before);

  // 227 teaches chain (1, 6) and brings technique 152 with it. Item 2 is already in the pouch and
  // 41 is in the storehouse, so neither is given again; item 40 is new and takes the first free
  // entry, 3.
  const int32_t second[] = {227, 2, 40, 41};
  World().storehouse = {41};
  s.GiveBonusRewards(second, 4);
  EXPECT_EQ(chains.GetLength(1, 6), 6);
  EXPECT_EQ(s.GetTechniqueCount(152), 1);
  EXPECT_EQ(s.GetPouchCount(2), 1);  // item 2 was owned already
  EXPECT_EQ(FindPackedEntry(s.GetPossessions()->Bytes() + possessions::kPouch, kPouchEntries, 40), 3);
  EXPECT_EQ(FindPackedEntry(s.GetPossessions()->Bytes() + possessions::kPouch, kPouchEntries, 41), -1);
}

TEST_F(PossessionsTest, QuickSlotsFollowTheirEntries) {
  CTCharStatus s(kPlayerTypeId, 0);
  // Entry 1: item 1 x2 in slot 0; entry 2: item 2 x1.
  s.SetQuickSlot(3, 2);
  EXPECT_EQ(s.GetPouchQuickMark(2), 4);
  EXPECT_TRUE(s.TakeQuickSlotsChanged());
  s.SetQuickSlot(4, 2);  // the same entry moves to slot 4
  EXPECT_EQ(s.quickSlots[3], 0);
  EXPECT_EQ(s.GetPouchQuickMark(2), 5);
  s.SetQuickSlot(1, 0);  // item 68 is no quick item
  EXPECT_EQ(s.quickSlots[1], 0);

  // Slots 0 and 4 trade entries 1 and 2, and the marks must follow: entry 1 now carries 5 and
  // entry 2 carries 1.
  s.SwapQuickSlots(0, 4);
  EXPECT_EQ(s.GetQuickSlotItem(0), 2);
  EXPECT_EQ(s.GetPouchQuickMark(1), 5);
  EXPECT_EQ(s.GetPouchQuickMark(2), 1);

  // Moving the items in the pouch must not change what a slot offers, so the slots are pointed at
  // the new entries.
  s.SwapPouchEntries(1, 2);
  EXPECT_EQ(s.GetQuickSlotItem(0), 2);
  EXPECT_EQ(s.GetQuickSlotItem(4), 1);

  // Using the last one empties the slot and the mark.
  EXPECT_EQ(s.UseQuickSlotItem(0), 1);
  EXPECT_EQ(s.quickSlots[0], 0);
  EXPECT_EQ(s.UseQuickSlotItem(0), 0);
  EXPECT_EQ(s.GetQuickSlotCount(4), 2);

  s.LockQuickSlotCycle();
  EXPECT_EQ(s.NextQuickSlot(), 0);
  s.UnlockQuickSlotCycle();
  // The cycle goes to slot 1 although it is empty: empty slots are not skipped.
  EXPECT_EQ(s.NextQuickSlot(), 1);

  // The stored slot value minus 1 is the entry. Clearing the mark from the pouch side must empty
  // the slot too.
  s.SetPouchQuickMark(s.quickSlots[4] - 1, 0);
  EXPECT_EQ(s.quickSlots[4], 0);
}

TEST_F(PossessionsTest, SwordUpgrades) {
  CTCharStatus s(kPlayerTypeId, 0);
  s.GiveReward(61, 1);
  EXPECT_EQ(s.GetSwordUpgradeIron(), 20);
  EXPECT_EQ(s.GetSwordUpgradeMoney(), 1000);
  // The upgrades succeed although the player has far less than the price of 1000 money, so
  // UpgradeSword does not demand payment; a caller has to charge for it.
  for (int l = 1; l <= 6; ++l) EXPECT_EQ(s.UpgradeSword(), 1);
  EXPECT_EQ(s.UpgradeSword(), 0);
  EXPECT_EQ(s.GetSwordLevel(), 6);
  EXPECT_EQ(s.GetWeaponForm(), 6);
  // Each level is an item of its own: six levels above 61 is 67. At the top there is no next
  // price, hence -1.
  EXPECT_EQ(s.GetPouchItem(0), 67);
  EXPECT_EQ(s.GetSwordUpgradeIron(), -1);
}

// The 508 bytes at the offsets the save file keeps them at, written out by
// hand: what the writer and the reader could both get wrong shows here.
TEST_F(PossessionsTest, ByteLayoutRoundTrips) {
  uint8_t bytes[kPossessionsSize] = {};
  // Numbers are stored low byte first: 0x8F + 0x5F * 256 + 0x01 * 65536 is 89999.
  bytes[0] = 0x8F, bytes[1] = 0x5F, bytes[2] = 0x01;  // carried money 89999
  bytes[4] = 0xE8, bytes[5] = 0x03;                   // stored money 1000
  bytes[8] = 0x5F, bytes[9] = 0xEA;                   // carried iron 59999
  bytes[10] = 0xC8;                                   // stored iron 200
  bytes[12] = 3;                                      // technique 1: 3 copies
  bytes[180] = 99;                                    // technique 169: 99 copies
  // An entry takes four bytes: the item in two, then count and mark. Entry e starts at 182 + 4 *
  // e, which puts entry 29 at 298; the store entries follow from 302 in the same way.
  bytes[182] = 68, bytes[184] = 1, bytes[185] = 1;    // pouch 0: item 68 x1, mark 1
  bytes[298] = 4, bytes[300] = 10;                    // pouch 29: item 4 x10
  bytes[302] = 33, bytes[304] = 1;                    // store 0: item 33 x1
  bytes[498] = 75, bytes[500] = 1;                    // store 49: item 75 x1
  bytes[504] = 1;                                     // storehouse level 1

  CTPossessions p;
  std::string error;
  ASSERT_TRUE(p.Load(bytes, kPossessionsSize, &error)) << error;
  EXPECT_EQ(p.GetMoney(), 89999);
  EXPECT_EQ(p.GetStoredMoney(), 1000);
  EXPECT_EQ(p.GetIron(), 59999);
  EXPECT_EQ(p.GetStoredIron(), 200);
  EXPECT_EQ(p.GetTechnique(1), 3);
  EXPECT_EQ(p.GetTechnique(169), 99);
  EXPECT_EQ(p.GetPouchItem(0), 68);
  EXPECT_EQ(p.GetPouchMark(0), 1);
  EXPECT_EQ(p.GetPouchItem(29), 4);
  EXPECT_EQ(p.GetPouchCount(29), 10);
  EXPECT_EQ(p.GetStoredItem(0), 33);
  EXPECT_EQ(p.GetStoredItem(49), 75);
  EXPECT_EQ(p.GetStoreLevel(), 1);

  uint8_t out[kPossessionsSize];
  p.Save(out);
  // Comparing the whole block also checks that bytes between the fields are written as zero.
  EXPECT_EQ(std::memcmp(out, bytes, kPossessionsSize), 0);

  // And the other way: operations land at those offsets.
  CTPossessions q;
  q.AddMoney(70000);
  q.AddTechnique(169, 2);
  q.SetPouchEntry(29, 1, 7);
  q.SetStoreLevel(3);
  q.Save(out);
  EXPECT_EQ(out[0] | out[1] << 8 | out[2] << 16, 70000);
  EXPECT_EQ(out[180], 2);
  EXPECT_EQ(out[298], 1);
  EXPECT_EQ(out[300], 7);
  EXPECT_EQ(out[504], 3);
}

TEST_F(PossessionsTest, LoadRefusesValuesOutOfRange) {
  // Each row breaks one limit in an otherwise zero block. In multi-byte values the high byte is
  // enough: 2 in byte 2 makes 131072 money, and 4 in byte 5 makes 1024 stored money, over the 1000
  // of storehouse level 0.
  struct Case {
    const char* what;
    int32_t offset;
    uint8_t value;
  } cases[] = {
      {"storehouse level", 504, 5}, {"carried money", 2, 2},       {"stored money", 5, 4},  
      {"carried iron", 9, 0xFF},    {"stored iron", 10, 101},      {"technique copies", 100, 100},
      {"pouch item", 183, 1},       {"pouch count", 184, 11},      {"pouch mark", 185, 7},
      {"storehouse item", 302, 76}, {"storehouse count", 304, 11},
  };
  for (const Case& c : cases) {
    uint8_t bytes[kPossessionsSize] = {};
    bytes[c.offset] = c.value;
    CTPossessions p;
    // Money put in beforehand shows that a refused block leaves the object as it was, with no part
    // loaded.
    p.AddMoney(5);
    std::string error;
    EXPECT_FALSE(p.Load(bytes, kPossessionsSize, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(p.GetMoney(), 5) << c.what;
  }
  uint8_t bytes[kPossessionsSize] = {};
  CTPossessions p;
  std::string error;
  EXPECT_FALSE(p.Load(bytes, kPossessionsSize - 1, &error));
  // The message must name the size it was given, 507, which is one byte short.
  EXPECT_NE(error.find("507"), std::string::npos);
}

}  // namespace
