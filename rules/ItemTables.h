// The item tables: stack limits, accessory bonuses, use kinds, pick-up
// models, sword upgrade costs, and the rolls of enemy drops.
#pragma once

#include <cstdint>

inline constexpr int32_t kItemCount = 75;

int32_t GetItemStackLimit(int32_t item);  // 10 or 1
// Bonus of one worn accessory to stat 0, 1 or 2; 0 for other items.
int32_t GetAccessoryStatBonus(int32_t item, int32_t stat);
int32_t GetItemUseKindOf(int32_t item);
// The pick-up model of a reward number, null when none.
const char* GetItemModelName(int32_t number);
// Cost of leaving sword level 0..5; -1 at 6 and outside.
int32_t GetSwordUpgradeIronOf(int32_t level);
int32_t GetSwordUpgradeMoneyOf(int32_t level);

// One drop: a reward number and its count (always 1).
struct DropPair {
  uint16_t reward;
  uint16_t count;
};
// Rolls the drops of an enemy type into out (room for capacity pairs, never
// written past) and returns the number written.
int32_t RollEnemyDrops(int32_t type, DropPair* out, int32_t capacity);
// The same over one 288-byte drop record.
int32_t RollDropRecord(const uint8_t* record, DropPair* out, int32_t capacity);
int32_t RollMoneyDrop(int32_t type);
int32_t RollIronDrop(int32_t type);
