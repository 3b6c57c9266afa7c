// The game data of the rules: character types, enemy level records, enemy
// attack chains and drop records. Read-only program data built in one place
// (GameData.cpp); CheckGameData says whether every index in it is in range.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t kCharTypeCount = 100;
inline constexpr int32_t kEnemyLevelCount = 148;
inline constexpr int32_t kEnemyFirstCount = 97;  // types 1..97
inline constexpr int32_t kChainSetCount = 88;
inline constexpr int32_t kEnemyChainCount = 164;
inline constexpr int32_t kDropRecordCount = 136;
inline constexpr int32_t kDropRecordSize = 288;
inline constexpr int32_t kDropCandidates = 285;  // candidate indices 1..285

struct CharTypeRecord {
  uint8_t level;
  uint16_t maxHp;
  uint8_t stats[3];
  uint8_t element;
  uint8_t weaponForm;    // low 4 bits
  uint8_t accessory[2];  // item id - 29, 0 none
  // Copied into the twelve chain-slot bytes; for enemies six special
  // attacks {power, ailment code}.
  uint8_t chainSlots[12];
};

struct EnemyLevelRecord {
  uint8_t level;
  uint16_t maxHp;
  uint8_t stats[3];
  uint8_t chainSet;  // 1..88, 0 none
  uint16_t expReward;
};

// index = type id - 1, 0..99.
const CharTypeRecord& GetCharTypeRecord(int32_t index);
const EnemyLevelRecord& GetEnemyLevelRecord(int32_t index);  // 0..147
// The 1-based number of the first record of type 1..97, 0 outside.
int32_t GetEnemyFirstRecord(int32_t type);
// The record of a type and variant: first + variant, or the type's first
// record when that lies past the table; null for types outside 1..97.
const EnemyLevelRecord* FindEnemyLevelRecord(int32_t type, int32_t variant);
// Five chain numbers (1..164, 0 none) of set 1..88; null outside.
const uint8_t* GetChainSet(int32_t set);
// Ten technique numbers (0 none) of chain 1..164; null outside.
const uint8_t* GetEnemyChainData(int32_t chain);
// Record 0..135 of 288 bytes.
const uint8_t* GetDropRecord(int32_t record);
// Drop number of a type: 1..97 the type, 659..696 type - 561, else 0.
int32_t GetDropNumber(int32_t type);
int32_t GetDropMoneyAmount(int32_t dropNumber);  // 0 outside 1..135
int32_t GetDropIronAmount(int32_t dropNumber);   // record 0's byte, 0 outside

// Empty when every index in the tables is in range, else the first fault.
std::string CheckGameData();
