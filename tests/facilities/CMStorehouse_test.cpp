// The storehouse: slots by level, stacking and sorting, money and its caps,
// upgrades, the restore from a possessions block, and a seeded model run.
#include "facilities/CMStorehouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "rules/CTPossessions.h"
#include "rules/ItemTables.h"

namespace {

// The tests drive a storehouse through its public calls and read the slots and money back. Most
// work on a local object, and only the life-cycle test touches the shared one. Block lays out the
// bytes that the restore tests hand to RestoreStorehouse. ExpectInvariants is called only where
// counts and money stay within their limits, because both AddItem and a restore can put more in
// one slot than the stack limit allows. The last test compares the store with a plain table of
// units per item.
constexpr int32_t kStackable = 2;    // stack limit 10
constexpr int32_t kStackable2 = 14;  // stack limit 10
constexpr int32_t kSingle = 40;      // stack limit 1

// Used slots sorted by id, empties last, counts within the stack limit, and
// nothing beyond the level's slots.
void ExpectInvariants(const CMStorehouse& s) {
  const int32_t capacity = s.GetCapacity();
  bool empty = false;
  int32_t last = 0;
  for (int32_t i = 0; i < capacity; ++i) {
    // An empty slot must read as id 0 with count 0. Once one has been seen, a used slot after it
    // fails, so the items stay packed at the front.
    const int32_t id = s.GetItemId(i), count = s.GetItemCount(i);
    if (id == 0) {
      empty = true;
      EXPECT_EQ(count, 0) << "slot " << i;
      continue;
    }
    EXPECT_FALSE(empty) << "item after an empty slot at " << i;
    // Equal neighbours are allowed, since one item can fill several slots: 12 units at a limit of
    // 10 need two.
    EXPECT_GE(id, last) << "slot " << i;
    EXPECT_GE(id, 1);
    EXPECT_LE(id, kItemCount);
    EXPECT_GE(count, 1) << "slot " << i;
    EXPECT_LE(count, GetItemStackLimit(id)) << "slot " << i;
    last = id;
  }
  // The first index past the level's slots reads as id 0, like an empty slot. Only the count tells
  // them apart: -1 outside, 0 for empty.
  EXPECT_EQ(s.GetItemId(capacity), 0);
  EXPECT_EQ(s.GetItemCount(capacity), -1);
  EXPECT_GE(s.GetMoney(), 0);
  EXPECT_LE(s.GetMoney(), s.GetMoneyCap());
}

TEST(Storehouse, SingletonLifeCycle) {
  // This needs a process in which no shared storehouse is alive, so a test that creates one must
  // also destroy it.
  EXPECT_FALSE(CMStorehouse::Exists());
  EXPECT_EQ(CMStorehouse::Get(), nullptr);
  CMStorehouse::Create();
  CMStorehouse* first = CMStorehouse::Get();
  ASSERT_NE(first, nullptr);
  first->AddMoney(50);
  // A second Create keeps the living object and its contents, so the pointer and the 50 stay the
  // same.
  CMStorehouse::Create();
  EXPECT_EQ(CMStorehouse::Get(), first);
  EXPECT_EQ(first->GetMoney(), 50);
  CMStorehouse::Destroy();
  EXPECT_FALSE(CMStorehouse::Exists());
  EXPECT_EQ(CMStorehouse::Get(), nullptr);
}

TEST(Storehouse, LevelsSetSlotsCapsAndTheNextRow) {
  CMStorehouse s;
  EXPECT_EQ(s.GetItemId(10), 0);
  EXPECT_EQ(s.GetItemCount(10), -1);
  EXPECT_EQ(s.GetItemCount(9), 0);
  EXPECT_EQ(s.GetItemCount(-1), -1);
  // Entry n is the cost of going from level n to n + 1. The caps need a fifth entry because the
  // loop also reads the next level's.
  const int32_t fees[] = {500, 1000, 2000, 4000};
  // The storehouse's own caps, not the possessions' (100 and 1000 at the
  // first two levels): the save's stored money carries these.
  const int32_t caps[] = {1000, 5000, 10000, 100000, 1000000};
  for (int32_t level = 0; level < 4; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(s.GetLevel(), level);
    EXPECT_EQ(s.GetCapacity(), 10 * (level + 1));
    EXPECT_EQ(s.GetMoneyCap(), caps[level]);
    EXPECT_EQ(s.GetNextLevelCost(), fees[level]);
    EXPECT_EQ(s.GetNextCapacity(), 10 * (level + 2));
    EXPECT_EQ(s.GetNextMoneyCap(), caps[level + 1]);
    EXPECT_TRUE(s.CanUpgrade());
    // Upgrading comes last so that the checks above see the level before the step. It succeeds
    // with no money stored, so the store does not test the fee against its own money.
    EXPECT_TRUE(s.Upgrade());
  }
  EXPECT_EQ(s.GetCapacity(), 50);
  EXPECT_FALSE(s.CanUpgrade());
  EXPECT_FALSE(s.Upgrade());
  EXPECT_EQ(s.GetLevel(), 4);
  EXPECT_EQ(s.GetMaxLevel(), 4);
  s.AddItem(kStackable, 3);
  s.AddMoney(77);
  // Clear also takes the level back to 0, which is why ten slots are enough to look at afterwards.
  s.Clear();
  EXPECT_EQ(s.GetLevel(), 0);
  EXPECT_EQ(s.GetMoney(), 0);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(s.GetItemId(i), 0);
}

TEST(Storehouse, AddingFillsTheStackThenAnEmptySlotAndSorts) {
  CMStorehouse s;
  // The higher id goes in first, so finding kStackable in slot 0 proves the sort.
  s.AddItem(30, 1);
  s.AddItem(kStackable, 9);
  ASSERT_EQ(s.GetItemId(0), kStackable);
  s.AddItem(kStackable, 3);
  EXPECT_EQ(s.GetItemId(0), kStackable);
  EXPECT_EQ(s.GetItemId(1), kStackable);
  EXPECT_EQ(s.GetItemCount(0) + s.GetItemCount(1), 12);
  // 9 + 3 fills one stack to 10 and leaves 2 for a new slot. Which of the two equal ids comes
  // first is left open.
  EXPECT_TRUE((s.GetItemCount(0) == 10 && s.GetItemCount(1) == 2) ||
              (s.GetItemCount(0) == 2 && s.GetItemCount(1) == 10));
  EXPECT_EQ(s.GetItemId(2), 30);
  EXPECT_EQ(s.GetItemId(3), 0);
  ExpectInvariants(s);
}

TEST(Storehouse, AddingRefusesBadIdsAndAnEmptySlotTakesTheWholeCount) {
  CMStorehouse s;
  // Refused ids and a zero count leave slot 0 empty. An empty slot takes 25 whole although the
  // stack limit is 10, so limiting the count is up to the caller. High bits of the count are lost:
  // 0x10003 stores 3, and 0x10000 becomes 0 and stores nothing.
  struct Case {
    int32_t id, count, slotId, slotCount;
  } cases[] = {
      {0, 1, 0, 0}, {76, 1, 0, 0}, {-3, 1, 0, 0}, {300, 5, 0, 0}, {kStackable, 0, 0, 0},
      {kSingle, 10, kSingle, 10}, {kStackable, 25, kStackable, 25}, {kStackable, 0x10000, 0, 0},
      {kStackable, 0x10003, kStackable, 3},
  };
  for (const Case& c : cases) {
    // Without this, a case could add to the stack left by the one before.
    s.Clear();
    s.AddItem(c.id, c.count);
    EXPECT_EQ(s.GetItemId(0), c.slotId) << c.id << " x " << c.count;
    EXPECT_EQ(s.GetItemCount(0), c.slotCount) << c.id << " x " << c.count;
    EXPECT_EQ(s.GetItemId(1), 0) << c.id << " x " << c.count;
  }
}

TEST(Storehouse, CanAddItemsSeesAnEmptySlotOrTheStackRoom) {
  CMStorehouse s;
  for (int32_t i = 0; i < 9; ++i) s.AddItem(kSingle, 1);
  EXPECT_TRUE(s.CanAddItems(kSingle, 50));  // one empty used slot
  // This takes the tenth and last slot, so only the stack's own room counts now: 10 - 6 = 4 fits
  // and 5 does not. A zero count still fits, while kStackable2 has no stack to join.
  s.AddItem(kStackable, 6);
  EXPECT_TRUE(s.CanAddItems(kStackable, 4));
  EXPECT_FALSE(s.CanAddItems(kStackable, 5));
  EXPECT_FALSE(s.CanAddItems(kSingle, 1));
  EXPECT_TRUE(s.CanAddItems(kSingle, 0));
  EXPECT_FALSE(s.CanAddItems(kStackable2, 1));
}

TEST(Storehouse, RemovingAWholeSlotResortsAndLessKeepsTheOrder) {
  CMStorehouse s;
  s.AddItem(kStackable, 5);
  s.AddItem(kStackable2, 5);
  s.AddItem(kSingle, 1);
  // The result says whether the slot still holds something: 5 - 2 leaves 3, so true. Taking those
  // 3 gives false, and the later items move up one slot.
  EXPECT_TRUE(s.RemoveItem(0, 2));
  EXPECT_EQ(s.GetItemId(0), kStackable);
  EXPECT_EQ(s.GetItemCount(0), 3);
  EXPECT_FALSE(s.RemoveItem(0, 3));
  EXPECT_EQ(s.GetItemId(0), kStackable2);
  EXPECT_EQ(s.GetItemId(1), kSingle);
  EXPECT_EQ(s.GetItemId(2), 0);
  EXPECT_FALSE(s.RemoveItem(1, 9));  // more than the slot holds empties it
  EXPECT_EQ(s.GetItemId(1), 0);
  // Outside the level's slots and on empty slots nothing happens.
  EXPECT_FALSE(s.RemoveItem(10, 1));
  EXPECT_FALSE(s.RemoveItem(5, 1));
  // A negative count takes nothing, and the result is true because the slot still holds its 5.
  EXPECT_TRUE(s.RemoveItem(0, -4));
  EXPECT_EQ(s.GetItemCount(0), 5);
  ExpectInvariants(s);
}

TEST(Storehouse, TheCapIsAskedNotEnforcedByAddMoney) {
  CMStorehouse s;
  const int32_t cap = s.GetMoneyCap();
  // AddMoney returns the new total. With a cap of 1000 the store holds 990, so 10 more fits and 11
  // does not. SubMoney refuses 991 outright instead of taking what there is.
  EXPECT_EQ(s.AddMoney(cap - 10), cap - 10);
  EXPECT_FALSE(s.IsMoneyFull());
  EXPECT_TRUE(s.CanAddMoney(10));
  EXPECT_FALSE(s.CanAddMoney(11));
  EXPECT_FALSE(s.SubMoney(cap - 9));
  EXPECT_EQ(s.GetMoney(), cap - 10);
  EXPECT_TRUE(s.SubMoney(cap - 10));
  EXPECT_EQ(s.GetMoney(), 0);
  // A restored save may hold more than the level's cap: nothing is lost.
  EXPECT_EQ(s.AddMoney(cap + 500), cap + 500);
  // IsMoneyFull is true at exactly the cap: false at 1500, true once 500 is taken off. Above the
  // cap, CanAddMoney is the call that still refuses.
  EXPECT_FALSE(s.IsMoneyFull());
  EXPECT_FALSE(s.CanAddMoney(1));
  EXPECT_TRUE(s.SubMoney(500));
  EXPECT_TRUE(s.IsMoneyFull());
  // The total is held between 0 and INT32_MAX, so neither extreme wraps round.
  EXPECT_EQ(s.AddMoney(INT32_MIN), 0);
  EXPECT_EQ(s.AddMoney(INT32_MAX), INT32_MAX);
  EXPECT_EQ(s.AddMoney(1), INT32_MAX);
  EXPECT_FALSE(s.SubMoney(INT32_MAX - 0) && s.GetMoney() != 0);
}

// A possessions block laid out by hand: level at 504, stored money at 4,
// entries {u16 id, u8 count, u8 reserved} from 302.
std::vector<uint8_t> Block(uint32_t level, uint32_t money, std::vector<std::array<int32_t, 2>> entries) {
  // Entries that are not filled in stay zero, which a restore skips as empty.
  std::vector<uint8_t> b(kPossessionsSize, 0);
  for (int32_t k = 0; k < 4; ++k) {
    // Low byte first: 12345 is 0x3039, so byte 4 gets 0x39 and byte 5 gets 0x30.
    b[504 + k] = static_cast<uint8_t>(level >> (8 * k));
    b[4 + k] = static_cast<uint8_t>(money >> (8 * k));
  }
  for (size_t e = 0; e < entries.size(); ++e) {
    // At four bytes each, 50 entries fit; the count of a 51st would overwrite the level at 504.
    b[302 + 4 * e] = static_cast<uint8_t>(entries[e][0]);
    b[303 + 4 * e] = static_cast<uint8_t>(entries[e][0] >> 8);
    b[304 + 4 * e] = static_cast<uint8_t>(entries[e][1]);
  }
  return b;
}

TEST(Storehouse, RestoreReplaysTheSavedShare) {
  CMStorehouse s;
  // This item must be gone after the restore, which replaces the contents and does not add to
  // them.
  s.AddItem(kSingle, 1);
  const std::vector<uint8_t> b = Block(3, 12345, {{kStackable2, 4}, {0, 5}, {kStackable, 0}, {kStackable, 10}});
  std::string error;
  ASSERT_TRUE(RestoreStorehouse(s, b.data(), b.size(), &error)) << error;
  EXPECT_EQ(s.GetLevel(), 3);
  EXPECT_EQ(s.GetMoney(), 12345);
  EXPECT_EQ(s.GetItemId(0), kStackable);
  EXPECT_EQ(s.GetItemCount(0), 10);
  EXPECT_EQ(s.GetItemId(1), kStackable2);
  EXPECT_EQ(s.GetItemCount(1), 4);
  EXPECT_EQ(s.GetItemId(2), 0);
}

TEST(Storehouse, RestoreBoundsADamagedShare) {
  CMStorehouse s;
  // All ones must end at the top of the range, level 4 and INT32_MAX, and not be taken for -1.
  const std::vector<uint8_t> b = Block(0xFFFFFFFF, 0xFFFFFFFF, {{76, 3}, {0xFFFF, 9}, {kSingle, 10}, {61, 200}});
  ASSERT_TRUE(RestoreStorehouse(s, b.data(), b.size(), nullptr));
  EXPECT_EQ(s.GetLevel(), 4);
  EXPECT_EQ(s.GetMoney(), INT32_MAX);
  // Unknown ids are dropped; known ones come back with what the save holds.
  EXPECT_EQ(s.GetItemId(0), kSingle);
  EXPECT_EQ(s.GetItemCount(0), 10);
  EXPECT_EQ(s.GetItemId(1), 61);
  EXPECT_EQ(s.GetItemCount(1), 200);
  EXPECT_EQ(s.GetItemId(2), 0);

  // A short block is refused and changes nothing.
  std::string error;
  // Only the size passed is short, one byte under the full block. The message must name it.
  EXPECT_FALSE(RestoreStorehouse(s, b.data(), 507, &error));
  EXPECT_NE(error.find("507"), std::string::npos);
  EXPECT_EQ(s.GetLevel(), 4);
}

TEST(Storehouse, RestoreKeepsWhatTheSaveHoldsAboveTheCaps) {
  // The money sits at or above each level's cap, and the counts run from a full stack to 255, the
  // most an entry's byte can hold.
  struct Case {
    uint32_t level, money;
    int32_t id, count;
  } cases[] = {
      {0, 1000, kStackable, 10}, {0, 1001, kStackable, 11}, {0, 5000, kStackable, 15},
      {1, 99999, kSingle, 2},    {4, 1000000, kStackable2, 255},
  };
  for (const Case& c : cases) {
    CMStorehouse s;
    const std::vector<uint8_t> b = Block(c.level, c.money, {{c.id, c.count}});
    ASSERT_TRUE(RestoreStorehouse(s, b.data(), b.size(), nullptr));
    EXPECT_EQ(s.GetLevel(), static_cast<int32_t>(c.level));
    EXPECT_EQ(s.GetMoney(), static_cast<int32_t>(c.money)) << c.money;
    EXPECT_EQ(s.GetItemId(0), c.id);
    EXPECT_EQ(s.GetItemCount(0), c.count) << c.count;
    EXPECT_EQ(s.GetItemId(1), 0);
  }
}

TEST(Storehouse, RestoreAtLevelZeroDropsWhatFindsNoSlot) {
  CMStorehouse s;
  std::vector<std::array<int32_t, 2>> entries;
  // Twelve different ids, 30 to 41, meet ten slots. The first ten in block order stay, 40 and 41
  // are dropped, and the restore still reports success.
  for (int32_t e = 0; e < 12; ++e) entries.push_back({30 + e, 1});
  const std::vector<uint8_t> b = Block(0, 0, entries);
  ASSERT_TRUE(RestoreStorehouse(s, b.data(), b.size(), nullptr));
  EXPECT_EQ(s.GetItemId(9), 39);
  EXPECT_EQ(s.GetItemId(10), 0);
  ExpectInvariants(s);
}

TEST(Storehouse, SeededAddsAndRemovesKeepTheInvariants) {
  std::mt19937 rng(20261228);
  CMStorehouse s;
  std::vector<int32_t> held(kItemCount + 1, 0);  // units the model expects
  for (int32_t step = 0; step < 4000; ++step) {
    const uint32_t r = rng();
    // This comes round five times, so the last call meets the top level and is refused.
    if (step % 700 == 699) s.Upgrade();
    if (r % 3 != 0) {
      const int32_t id = 1 + static_cast<int32_t>(rng() % kItemCount);
      const int32_t count = 1 + static_cast<int32_t>(rng() % 12);
      // AddItem would put a larger count whole into an empty slot and break the stack check.
      const int32_t accepted = std::min(count, GetItemStackLimit(id));
      if (s.CanAddItems(id, accepted)) {
        s.AddItem(id, accepted);  // as the facility's spinner, at most a stack
        held[id] += accepted;
      }
    } else {
      const int32_t slot = static_cast<int32_t>(rng() % s.GetCapacity());
      // Both are read first, because emptying the slot re-sorts the store and another item may
      // then stand there.
      const int32_t id = s.GetItemId(slot), before = s.GetItemCount(slot);
      const int32_t count = 1 + static_cast<int32_t>(rng() % 10);
      s.RemoveItem(slot, count);
      // A removal takes no more than the slot held: asking for 9 from a slot of 5 takes 5.
      if (id) held[id] -= std::min(count, before);
    }
    std::vector<int32_t> seen(kItemCount + 1, 0);
    for (int32_t i = 0; i < s.GetCapacity(); ++i) seen[s.GetItemId(i)] += std::max(s.GetItemCount(i), 0);
    // Empty slots are tallied under id 0, which the model never uses.
    seen[0] = 0;
    ASSERT_EQ(seen, held) << "step " << step;
    ExpectInvariants(s);
    // EXPECT failures in the checker do not stop the loop, so this ends it at the first bad step.
    if (::testing::Test::HasFailure()) FAIL() << "step " << step;
  }
}

}  // namespace
