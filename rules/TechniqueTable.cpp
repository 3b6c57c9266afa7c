// The technique and chain tables are kept as the text the designers wrote them
// in and parsed at compile time, so the data reads like the design sheet.
#include "rules/TechniqueTable.h"

#include <array>
#include <cstring>

namespace {

// "power/rank" per id 1..155, '*' marking flag 1.
constexpr const char kPowerRank[] =
    "20/1 20/1 25/1 25/1 30/1 30/1 35/1 35/1 40/1 40/1 "
    "45/2 45/2 50/3 50/1 55/2 55/2 60/2 60/2 65/2 65/3 "
    "70/1 70/1 75/4 75/2 80/2 80/2 80/2 95/4* 95/4 100/6* "
    "20/2 20/1 25/1 25/1 30/1 30/3 35/1 35/2 40/1 40/3 "
    "45/2 45/1 50/2 50/2 55/3 55/3 60/3 60/2 65/3 65/3 "
    "75/1* 70/4 75/3 75/3 80/4 80/4 110/4* 100/2* 120/5* 95/2 "
    "20/1 20/1 25/1 25/1 30/1 30/2 35/1 35/1 40/1 40/1 "
    "45/1 45/2 50/2 50/2 55/2 60/2* 60/2 60/1 65/1 65/2 "
    "70/2 70/3 75/2 75/2 85/3* 110/4* 100/1* 85/2 80/2 85/2 "
    "20/2 20/1 25/1 25/1 30/2 30/1 35/1 35/4 40/2 40/3 "
    "45/2 45/4 50/3 50/2 55/3 55/3 60/3 60/3* 65/5* 65/4 "
    "70/3 70/3 70/3 75/4 80/2* 75/1* 80/4 90/4* 95/3 100/4* "
    "20/1 20/1 20/1 25/2 25/2 25/2 30/2 30/4 35/1 35/1 "
    "40/2 40/3 45/3 45/3 45/2 50/1 50/1 50/2 55/2 55/2 "
    "55/2 60/2 60/1 75/2* 65/4 70/2 75/2 75/3 90/3* 100/4 "
    "130/1* 150/1* 140/1* 130/1* 130/1*";

// Ids 156..169, the steps of the two category-10 chains: element, power, rank.
constexpr uint8_t kCategory10[14][3] = {{1, 35, 1}, {3, 40, 1}, {2, 50, 1}, {1, 55, 1}, {4, 50, 1},
                                        {2, 60, 1}, {0, 50, 1}, {3, 50, 1}, {1, 40, 1}, {4, 60, 1},
                                        {2, 70, 1}, {0, 60, 1}, {3, 60, 1}, {1, 50, 1}};

// Maps a school to its element. kForward is its inverse, so the two must change together: school 2
// gives element 4, and kForward[4] gives 2 again.
constexpr uint8_t kBackward[5] = {0, 2, 4, 3, 1};
constexpr uint8_t kForward[5] = {0, 4, 1, 3, 2};

// Walks kPowerRank once, with p carried from one id to the next, so an entry's position in the
// text alone decides which id it belongs to. Inserting or dropping an entry shifts every later
// technique.
constexpr std::array<TechniqueRecord, kTechniqueCount> BuildTechniques() {
  std::array<TechniqueRecord, kTechniqueCount> t{};
  const char* p = kPowerRank;
  for (int id = 1; id <= 155; ++id) {
    while (*p == ' ') ++p;
    int power = 0, rank = 0;
    while (*p >= '0' && *p <= '9') power = power * 10 + (*p++ - '0');
    ++p;  // '/'
    while (*p >= '0' && *p <= '9') rank = rank * 10 + (*p++ - '0');
    uint8_t flag = 0;
    if (*p == '*') flag = 1, ++p;
    // Ids 1..150 come in runs of 30 per school, and 151..155 add one more technique to each
    // school. Id 31 gives (31 - 1) / 30 = 1, so its element is kBackward[1] = 2, and the text
    // gives it power 20 and rank 2.
    const int school = id <= 150 ? (id - 1) / 30 : id - 151;
    t[id - 1] = {static_cast<uint8_t>(id), kBackward[school], static_cast<uint8_t>(power), static_cast<uint8_t>(rank),
                 flag};
  }
  // These ids take their element straight from the table instead of from a school, and their flag
  // is 0.
  for (int i = 0; i < 14; ++i)
    t[155 + i] = {static_cast<uint8_t>(156 + i), kCategory10[i][0], kCategory10[i][1], kCategory10[i][2], 0};
  return t;
}

// Evaluated by the compiler, so a text with too few entries makes the parser read past its end and
// fails the build. Surplus entries at the end would go unnoticed.
constexpr auto kTechniques = BuildTechniques();

// One string per category, chains separated by ';'.
constexpr const char* kChainText[kChainCategories] = {
    "1 2 3 6; 2 8 4 7 10; 5 12 14 13 16 9; 11 15 21 19 17 20; 12 23 27 18 22 26; 14 28 29 12 25 24 30; "
    "10 13 15 20 22 151",
    "32 35 31 33; 36 34 37 38 41; 43 42 40 44 39; 47 44 50 49 46 48; 40 47 49 54 43 52 53; "
    "45 50 53 54 49 56 55 57; 40 42 44 56 49 152",
    "62 61 63 64; 66 65 68 72 67 69; 71 74 75 73 70 63; 65 79 66 81 80 78 77; 72 73 74 83 80 84 82; "
    "74 72 79 88 89 90 86; 71 72 79 81 84 153",
    "91 92 95 96; 97 94 98 93 99; 98 104 102 101 100; 96 100 103 104 105 106; 110 107 111 112 106 101; "
    "117 102 118 109 114 113 119; 103 102 100 111 110 154",
    "121 122 124 123; 126 125 129 128 127; 130 132 126 135 134 136; 131 140 133 137 138 139; "
    "137 143 142 134 140 141 146; 143 138 145 144 148 150 147; 130 141 133 143 134 155",
    "2 91 1 94 6 92; 11 4 96 8 10 99; 12 100 15 103 9 13 105; 18 14 110 19 20 17 107; 11 25 18 117 21 19 23 114",
    "61 32 62 31 64 35; 65 66 36 63 67 39; 74 43 75 40 72 69 44; 75 73 49 71 79 82 48; 74 81 88 60 72 89 82 50",
    "134 79 47 19 102 143 144 148 150",
    "109 138 72 44 18 117 118 115 120",
    "49 14 103 135 74 53 56 52 57",
    "156 157 158 159; 160 161 162 163 164 165 166 167 168 169",
    "255 255; 255 255 255; 255 255 255 255; 255 255 255 255 255; 255 255 255 255 255 255",
};

// Chains of all categories lie in one run of rows. Unused steps stay 0, which is how readers find
// the end of a short chain; a ten-step chain has no such zero.
struct ChainData {
  uint8_t steps[kChainCount][kChainSteps];
  int32_t first[kChainCategories + 1];  // global number of each category's first chain
};

constexpr ChainData BuildChains() {
  ChainData d{};
  int chain = 0;
  for (int c = 0; c < kChainCategories; ++c) {
    d.first[c] = chain;
    const char* p = kChainText[c];
    int step = 0;
    for (;;) {
      while (*p == ' ') ++p;
      if (*p == ';' || *p == 0) {
        // Both ';' and the end of the text close a chain, so a ';' after the last chain would add
        // an empty one and shift the numbers of all later categories.
        ++chain, step = 0;
        if (*p == 0) break;
        ++p;
        continue;
      }
      int v = 0;
      while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
      // An eleventh step would index outside the row, which constant evaluation rejects at compile
      // time.
      d.steps[chain][step++] = static_cast<uint8_t>(v);
    }
  }
  d.first[kChainCategories] = chain;
  return d;
}

constexpr ChainData kChains = BuildChains();
// Editing the chain text can move every global number. These checks pin the total at 55, the end
// of the five seven-chain categories at 35, and the special category at rows 50..54.
static_assert(kChains.first[kChainCategories] == kChainCount);
static_assert(kChains.first[5] == 35 && kChains.first[11] == 50);

// Pairs of category and index within it; categories 5, 6 and 11 have none.
constexpr int8_t kFinishing[][2] = {{0, 5}, {1, 5}, {2, 3}, {2, 4}, {2, 5}, {3, 5}, {4, 4}, {4, 5}, {7, 0},
                                    {8, 0}, {9, 0}, {0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {10, 1}};
constexpr int32_t kThresholds[9] = {0, 30, 60, 90, 120, 120, 150, 150, 200};
constexpr uint8_t kWeaponPower[16] = {1, 3, 5, 7, 9, 11, 13, 1, 2, 4, 6, 8, 10, 12, 14, 0};

// The counts only open and close the lookups, since the tables themselves are constants. The one
// thing an attach really writes is g_special.
int32_t g_techniqueRefs = 0;
int32_t g_chainRefs = 0;
int32_t g_attackRefs = 0;
uint8_t g_special[kSpecialChains][kChainSteps];

}  // namespace

void AttachTechniqueTable() { ++g_techniqueRefs; }
void DetachTechniqueTable() {
  // A surplus detach is ignored, so the count can't go negative and swallow a later attach.
  if (g_techniqueRefs > 0) --g_techniqueRefs;
}
bool IsTechniqueTableAttached() { return g_techniqueRefs > 0; }
const TechniqueRecord* TechniqueRecords() { return kTechniques.data(); }

// Ids start at 1 and end at 169, so an unused step (0) and a free step (255) both find no record.
const TechniqueRecord* FindTechnique(int32_t id) {
  if (g_techniqueRefs == 0) return nullptr;
  for (const TechniqueRecord& r : kTechniques)
    if (r.id == id) return &r;
  return nullptr;
}

namespace {

// One column of a technique's record; 0 for no such technique.
int32_t TechniqueColumn(int32_t id, uint8_t TechniqueRecord::*column) {
  const TechniqueRecord* r = FindTechnique(id);
  // A 0 doesn't prove that the technique is missing: element 0 and flag 0 are real values too.
  return r ? r->*column : 0;
}

}  // namespace

int32_t GetTechniquePower(int32_t id) { return TechniqueColumn(id, &TechniqueRecord::power); }
int32_t GetTechniqueElement(int32_t id) { return TechniqueColumn(id, &TechniqueRecord::element); }
int32_t GetTechniqueRank(int32_t id) { return TechniqueColumn(id, &TechniqueRecord::rank); }
int32_t GetTechniqueFlag(int32_t id) { return TechniqueColumn(id, &TechniqueRecord::flag); }
// Worked out from the id alone, so it answers without an attach. Ids 156..169 belong to no school
// and give 0, the same as school 0.
int32_t GetTechniqueSchool(int32_t id) {
  if (id >= 1 && id <= 150) return (id - 1) / 30;
  if (id >= 151 && id <= 155) return id - 151;
  return 0;
}
// Position 0..29 within the school, with 30 for its extra technique: id 31 gives 0, id 152 gives
// 30.
int32_t GetTechniqueSchoolIndex(int32_t id) {
  if (id >= 1 && id <= 150) return (id - 1) % 30;
  if (id >= 151 && id <= 155) return 30;
  return 0;
}

void AttachChainTable() {
  // Only the step from 0 to 1 copies the start values. Later attaches keep whatever has been
  // written to the special chains, while a full detach followed by an attach discards it.
  if (g_chainRefs++ == 0) std::memcpy(g_special, kChains.steps[kChains.first[kSpecialCategory]], sizeof g_special);
}
void DetachChainTable() {
  if (g_chainRefs > 0) --g_chainRefs;
}
bool IsChainTableAttached() { return g_chainRefs > 0; }

// Needs no attach. The extra last entry of first lets category 11 be counted like the others: 55 -
// 50 = 5.
int32_t GetChainCountOf(int32_t category) {
  if (category < 0 || category >= kChainCategories) return 0;
  return kChains.first[category + 1] - kChains.first[category];
}

const uint8_t* GetConstantChain(int32_t category, int32_t index) {
  // This also covers a bad category, whose count is 0, so first is never read out of range below.
  if (index < 0 || index >= GetChainCountOf(category)) return nullptr;
  return kChains.steps[kChains.first[category] + index];
}

const uint8_t* GetChain(int32_t category, int32_t index) {
  if (g_chainRefs == 0) return nullptr;
  // The special category is read from the working copy, so changes made through
  // GetSpecialChainCopy show at once in the step and length lookups.
  if (category == kSpecialCategory) return GetSpecialChainCopy(index);
  return GetConstantChain(category, index);
}

uint8_t* GetSpecialChainCopy(int32_t index) {
  if (g_chainRefs == 0 || index < 0 || index >= kSpecialChains) return nullptr;
  return g_special[index];
}

int32_t GetChainStep(int32_t category, int32_t index, int32_t step) {
  const uint8_t* c = GetChain(category, index);
  return c && step >= 0 && step < kChainSteps ? c[step] : 0;
}

// Splits a global number into category and index: 52 falls in category 11, which starts at 50, and
// so gives special chain 2 from the working copy.
const uint8_t* GetChainByIndex(int32_t global) {
  if (g_chainRefs == 0 || global < 0 || global >= kChainCount) return nullptr;
  const int32_t category = GetChainCategory(global);
  return GetChain(category, global - kChains.first[category]);
}

int32_t GetChainIndex(int32_t category, int32_t index) {
  // Category 12 is let through on purpose of the table's extra entry and adds 55;
  // GetChainIndexInCategory meets it for numbers past the last chain.
  if (category <= 0 || category > kChainCategories) return index;
  return index + kChains.first[category];
}

// Numbers are not range-checked: a negative one gives category 0, and one from 55 up gives 12,
// which is no real category.
int32_t GetChainCategory(int32_t global) {
  if (g_chainRefs == 0) return -1;
  int32_t c = 0;
  while (c < kChainCategories && global >= kChains.first[c + 1]) ++c;
  return c;
}

int32_t GetChainIndexInCategory(int32_t global) {
  if (g_chainRefs == 0) return -1;
  // Global 37 is in category 5, which starts at 35, so the result is 2.
  return global - GetChainIndex(GetChainCategory(global), 0);
}

// Free steps hold 255 and therefore count towards the length. The limit of ten stops the scan on a
// full chain, which has no zero to end it.
int32_t GetChainLength(int32_t category, int32_t index) {
  const uint8_t* c = GetChain(category, index);
  int32_t n = 0;
  while (c && n < kChainSteps && c[n] != 0) ++n;
  return n;
}

bool IsFinishingChain(int32_t category, int32_t index) {
  for (const auto& f : kFinishing)
    if (f[0] == category && f[1] == index) return true;
  return false;
}

int32_t GetSpecialThreshold(int32_t p) { return p >= 1 && p <= 9 ? kThresholds[p - 1] : 0; }

void AttachAttackTable() { ++g_attackRefs; }
void DetachAttackTable() {
  if (g_attackRefs > 0) --g_attackRefs;
}
// The mask keeps any form inside the sixteen entries by wrapping: form 17 reads entry 1 and gives
// 3.
int32_t GetAttackTableByte(int32_t form) { return g_attackRefs > 0 ? kWeaponPower[form & 15] : 0; }

// Element to school; the backward call undoes it for 0..4.
int32_t RemapElementForward(int32_t i) { return i >= 0 && i < 5 ? kForward[i] : 0; }
int32_t RemapElementBackward(int32_t i) { return i >= 0 && i < 5 ? kBackward[i] : 0; }
