// The technique table, the chain table with the writable working copy of the
// special category, and the weapon power table. Each is reference-counted:
// the first attach installs it, the last detach uninstalls it, and lookups on
// an uninstalled table give null, 0 or -1. Game thread only.
#pragma once

#include <cstdint>

inline constexpr int32_t kTechniqueCount = 169;
inline constexpr int32_t kChainCategories = 12;
inline constexpr int32_t kChainCount = 55;
inline constexpr int32_t kChainSteps = 10;
inline constexpr int32_t kSpecialCategory = 11;
inline constexpr int32_t kSpecialChains = 5;
inline constexpr uint8_t kFreeStep = 255;  // a special chain's step still open

struct TechniqueRecord {
  uint8_t id;  // 1..169, in order
  uint8_t element;
  uint8_t power;
  uint8_t rank;
  uint8_t flag;  // read by the item-exchange pages
};

// Technique table.
void AttachTechniqueTable();
void DetachTechniqueTable();
bool IsTechniqueTableAttached();
const TechniqueRecord* FindTechnique(int32_t id);
int32_t GetTechniquePower(int32_t id);
int32_t GetTechniqueElement(int32_t id);
int32_t GetTechniqueRank(int32_t id);
int32_t GetTechniqueFlag(int32_t id);
int32_t GetTechniqueSchool(int32_t id);
int32_t GetTechniqueSchoolIndex(int32_t id);
// The constant records, attached or not (tools and the data check).
const TechniqueRecord* TechniqueRecords();

// Chain table. Installing rebuilds category 11's working copy.
void AttachChainTable();
void DetachChainTable();
bool IsChainTableAttached();
int32_t GetChainCountOf(int32_t category);  // 0 outside 0..11
// The chain's ten steps; null when not attached, the category is outside 0..11
// or the index is past its category's count.
const uint8_t* GetChain(int32_t category, int32_t index);
uint8_t* GetSpecialChainCopy(int32_t index);  // the working copy, null when not attached
int32_t GetChainStep(int32_t category, int32_t index, int32_t step);
const uint8_t* GetChainByIndex(int32_t global);
int32_t GetChainIndex(int32_t category, int32_t index);
int32_t GetChainCategory(int32_t global);
int32_t GetChainIndexInCategory(int32_t global);
// Leading non-zero steps of the table chain, 0..10 (0 for a missing chain).
int32_t GetChainLength(int32_t category, int32_t index);
bool IsFinishingChain(int32_t category, int32_t index);
// Points needed to open the next free step of a special chain whose first
// empty step is at position p (1..9); 0 outside.
int32_t GetSpecialThreshold(int32_t p);
// The constant start values, attached or not.
const uint8_t* GetConstantChain(int32_t category, int32_t index);

// Weapon power table (16 entries by weapon form).
void AttachAttackTable();
void DetachAttackTable();
int32_t GetAttackTableByte(int32_t form);

// Schools to elements and back; other values give 0.
int32_t RemapElementForward(int32_t i);
int32_t RemapElementBackward(int32_t i);
