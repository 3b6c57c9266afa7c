// Item tables and drop rolls.
#include "rules/ItemTables.h"

#include "rules/CTCharStatus.h"
#include "rules/GameData.h"

namespace {

// Stat 0 / 1 / 2 bonus of accessories 30..58 (54..57, the wards, give none).
constexpr int8_t kAccessoryBonus[29][3] = {{5, 0, 0},   {10, 0, 0},  {15, 0, 0},  {20, 0, 0},  {0, 5, 0},   {0, 10, 0},
                                           {0, 15, 0},  {0, 20, 0},  {0, 0, 5},   {0, 0, 10},  {0, 0, 15},  {0, 0, 20},
                                           {15, 5, 0},  {5, 15, 0},  {10, 10, 0}, {15, 15, 0}, {15, 0, 5},  {5, 0, 15},
                                           {10, 0, 10}, {15, 0, 15}, {0, 15, 5},  {0, 5, 15},  {0, 10, 10}, {0, 15, 15},
                                           {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {5, 5, 5}};

// Pick-up models of items 0..75.
const char* ItemModel(int32_t item) {
  static const char* const kNeck[6] = {"neck_00.vtr", "hair_00.vtr",     "leg_ring_00.vtr",
                                       "ear_00.vtr",  "bracelet_00.vtr", "ring_00.vtr"};
  // The tests run in ascending order and each relies on the ones above it, so a new range must go
  // in at its place. Item 0 also gets the healing model.
  if (item <= 4) return "heal_00.vtr";
  if (item == 5) return "gogyou_00.vtr";
  if (item <= 8) return "grass_00.vtr";
  if (item <= 11) return "honey_00.vtr";
  if (item <= 15) return "powder_00.vtr";
  if (item == 16) return "snake_00.vtr";
  if (item == 17) return "boost_00.vtr";
  if (item <= 20) return "water_00.vtr";
  if (item == 21) return "karikari_00.vtr";
  if (item <= 23) return "bomb_00.vtr";
  if (item <= 28) return "amulet_00.vtr";
  if (item == 29) return "time_00.vtr";
  // Items 30..53 form six runs of four that share a model: item 41 gives (41 - 30) / 4 = 2, the
  // leg ring.
  if (item <= 53) return kNeck[(item - 30) / 4];
  if (item <= 57) return "s_sword_00.vtr";
  if (item == 58) return "sema_00.vtr";
  if (item == 59) return "sun_00.vtr";
  if (item == 60) return "moon_00.vtr";
  if (item <= 67) return "sword_00.vtr";
  if (item <= 72) return "kenfu_00.vtr";
  return "bugei_00.vtr";
}

constexpr int32_t kSwordIron[6] = {20, 50, 100, 200, 500, 1000};
constexpr int32_t kSwordMoney[6] = {1000, 3000, 7000, 15000, 30000, 65000};

// The record of a type's drop number, null when the type drops nothing.
const uint8_t* DropRecordOf(int32_t type) {
  const int32_t n = GetDropNumber(type);
  // Number 0 must stop here: GetDropRecord accepts 0, but record 0 holds the iron amounts of the
  // other records and not weights.
  return n ? GetDropRecord(n) : nullptr;
}

}  // namespace

int32_t GetItemStackLimit(int32_t item) { return (item >= 1 && item <= 4) || (item >= 12 && item <= 28) ? 10 : 1; }

int32_t GetAccessoryStatBonus(int32_t item, int32_t stat) {
  if (item < 30 || item > 58 || stat < 0 || stat > 2) return 0;
  return kAccessoryBonus[item - 30][stat];
}

int32_t GetItemUseKindOf(int32_t item) {
  if ((item >= 1 && item <= 4) || (item >= 6 && item <= 20)) return 1;
  if ((item >= 21 && item <= 23) || item == 29) return 2;
  // Items 24..28 each have a use kind of their own, 3..7.
  if (item >= 24 && item <= 28) return item - 21;
  return 0;
}

const char* GetItemModelName(int32_t number) {
  if (number >= 0 && number <= kItemCount) return ItemModel(number);
  if (number >= 76 && number <= 244) return "kenfu_00.vtr";
  if (number >= 245 && number <= 293) return "bugei_00.vtr";
  if (number == 294) return "taichi_00.vtr";
  if (number == 295) return "tetsu_00.vtr";
  return nullptr;
}

int32_t GetSwordUpgradeIronOf(int32_t level) { return level >= 0 && level < 6 ? kSwordIron[level] : -1; }
int32_t GetSwordUpgradeMoneyOf(int32_t level) { return level >= 0 && level < 6 ? kSwordMoney[level] : -1; }

int32_t RollEnemyDrops(int32_t type, DropPair* out, int32_t capacity) {
  const uint8_t* record = DropRecordOf(type);
  return record ? RollDropRecord(record, out, capacity) : 0;
}

// Draws without replacement: the weighted candidates are listed and shuffled, then each of the
// record[0] rolls may take one out, so a reward comes at most once per call.
int32_t RollDropRecord(const uint8_t* record, DropPair* out, int32_t capacity) {
  if (record[0] < 1) return 0;
  int32_t list[kDropCandidates];
  int32_t count = 0;
  int32_t total = 0;
  for (int32_t c = 1; c <= kDropCandidates; ++c) {
    // Weightless candidates stay off the list, since its length also sets the range of each roll
    // below.
    if (!record[c]) continue;
    list[count++] = c;
    total += record[c];
  }
  if (count == 0) return 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t j = static_cast<int32_t>(StatusRandom(static_cast<uint32_t>(count)));
    const int32_t t = list[i];
    list[i] = list[j];
    list[j] = t;
  }
  int32_t written = 0;
  for (int32_t roll = 0; roll < record[0] && count > 0; ++roll) {
    // The range grows with the number of candidates, not their weights. Type 24 has 33 candidates
    // weighing 63 together, so its first roll draws from 330 values and gives nothing from 63 up.
    const int32_t r = static_cast<int32_t>(StatusRandom(static_cast<uint32_t>(10 * count)));
    if (r >= total) continue;
    int32_t sum = 0;
    int32_t drawn = -1;
    for (int32_t i = 0; i < count; ++i) {
      sum += record[list[i]];
      if (sum >= r) {
        drawn = i;
        break;
      }
    }
    if (drawn < 0) continue;
    const int32_t c = list[drawn];
    // The weight must leave the total together with the entry, as the next roll compares against
    // total and draws from 10 * count.
    total -= record[c];
    for (int32_t i = drawn; i + 1 < count; ++i) list[i] = list[i + 1];
    --count;
    // Candidates 1..60 are item ids and 68..285 become rewards 76..293. One of 61..67 would use up
    // its roll and give nothing; CheckGameData reports records that weight them.
    int32_t reward = 0;
    if (c >= 1 && c <= 60) reward = c;
    if (c >= 68 && c <= kDropCandidates) reward = c + 8;
    // With out full the rolls still go on, so the capacity doesn't change how many random numbers
    // are used.
    if (reward && written < capacity) out[written++] = {static_cast<uint16_t>(reward), 1};
  }
  return written;
}

int32_t RollMoneyDrop(int32_t type) {
  const uint8_t* record = DropRecordOf(type);
  if (!record) return 0;
  // Money is rolled apart from the items and comes as the whole amount or 0.
  return static_cast<int32_t>(StatusRandom(101)) < record[286] ? GetDropMoneyAmount(GetDropNumber(type)) : 0;
}

int32_t RollIronDrop(int32_t type) {
  const uint8_t* record = DropRecordOf(type);
  if (!record) return 0;
  // The chance is in the type's own record, the amount in record 0 at byte n - 1.
  return static_cast<int32_t>(StatusRandom(101)) < record[287] ? GetDropIronAmount(GetDropNumber(type)) : 0;
}
