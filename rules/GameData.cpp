// The rules' game data. The values the design fixes are set here by hand; the
// rest are placeholders from simple formulas, marked as such, until the real
// numbers are entered. Everything is built once, on first use.
#include "rules/GameData.h"

#include <array>

#include "rules/TechniqueTable.h"

namespace {

struct Data {
  std::array<CharTypeRecord, kCharTypeCount> types{};
  std::array<EnemyLevelRecord, kEnemyLevelCount> levels{};
  std::array<uint8_t, kEnemyFirstCount> first{};
  std::array<std::array<uint8_t, 5>, kChainSetCount> sets{};
  std::array<std::array<uint8_t, 10>, kEnemyChainCount> chains{};
  std::array<std::array<uint8_t, kDropRecordSize>, kDropRecordCount> drops{};
  std::array<uint16_t, kDropRecordCount> money{};
};

uint8_t Cap(int32_t v, int32_t max) { return static_cast<uint8_t>(v > max ? max : v); }

// The common kinds' types (the type is the kind byte): the foot soldiers,
// beasts and flyers of the fields, against the large kinds and the bosses.
bool IsCommonKind(int32_t t) { return (t >= 0x16 && t <= 0x4a) || t == 0x57 || t == 0x58; }

void BuildTypes(Data& d) {
  for (int32_t t = 2; t <= kCharTypeCount; ++t) {
    // Placeholder: enemies of rising strength, element by type, no
    // accessories, two special attacks (the second poisons every third type).
    CharTypeRecord& r = d.types[t - 1];
    r.level = Cap(1 + (t - 2) / 5, 20);
    r.maxHp = static_cast<uint16_t>(100 + 20 * t);
    for (int k = 0; k < 3; ++k) r.stats[k] = Cap(10 + 2 * t, 200);
    r.element = static_cast<uint8_t>(t % 5);
    r.weaponForm = 1;
    r.chainSlots[0] = Cap(20 + t % 30, 255);
    r.chainSlots[2] = Cap(30 + t % 30, 255);
    r.chainSlots[3] = t % 3 == 0 ? 52 : 0;
  }
  // The player: level 1, 100 HP, stats 20/28/10, no element.
  d.types[0] = {};
  d.types[0].level = 1;
  d.types[0].maxHp = 100;
  d.types[0].stats[0] = 20, d.types[0].stats[1] = 28, d.types[0].stats[2] = 10;
  d.types[0].element = 5;
  // Types 81 to 83 are empty records.
  for (int32_t t = 81; t <= 83; ++t) d.types[t - 1] = {};
}

void BuildLevels(Data& d) {
  // Record 0 is never named; type 1 owns record 1; types 2..51 own two
  // variants each, types 52..97 one.
  int32_t next = 1;
  for (int32_t t = 1; t <= kEnemyFirstCount; ++t) {
    d.first[t - 1] = static_cast<uint8_t>(next);
    const int32_t variants = t >= 2 && t <= 51 ? 2 : 1;
    for (int32_t v = 0; v < variants; ++v, ++next) {
      EnemyLevelRecord& r = d.levels[next];
      if (IsCommonKind(t)) {
        // Placeholder: the common kinds a new hero meets fall to a first
        // chain in a few blows and take a part of his HP with each of theirs.
        const int32_t level = 1 + (t - 22) / 18 + v;
        r.level = static_cast<uint8_t>(level);
        r.maxHp = static_cast<uint16_t>(8 + 16 * level);
        r.stats[0] = Cap(10 + 4 * (level - 1), 200);
        r.stats[1] = Cap(24 + 6 * (level - 1), 200);
        r.stats[2] = Cap(8 + 4 * (level - 1), 200);
      } else {
        // Placeholder curve through the design's example, type 2's first
        // record: level 1, 800 HP, stats 10/10/10, chain set 1, 60 experience.
        // Kept gentle, since the sample's new hero meets the large kinds and
        // the bosses: a level every twenty types, the defence four a level
        // and the strength one every second level, so that he lives through
        // a few of their blows.
        const int32_t level = t == 1 ? 1 : Cap(1 + (t - 2) / 20 + v, 20);
        r.level = static_cast<uint8_t>(level);
        r.maxHp = static_cast<uint16_t>(600 + 200 * level);
        r.stats[0] = Cap(10 + 2 * (level - 1), 200);
        r.stats[1] = Cap(10 + (level - 1) / 2, 200);
        r.stats[2] = Cap(10 + 4 * (level - 1), 200);
      }
      const int32_t level = r.level;
      r.chainSet = t == 1 ? 0 : static_cast<uint8_t>(1 + (t - 2) % kChainSetCount);
      r.expReward = static_cast<uint16_t>(60 * level);
    }
  }
}

void BuildChains(Data& d) {
  // Placeholder: set s holds one to three consecutive chains; chain c runs
  // two to five techniques of the first school.
  for (int32_t s = 1; s <= kChainSetCount; ++s) {
    const int32_t count = 1 + s % 3;
    for (int32_t k = 0; k < count; ++k)
      d.sets[s - 1][k] = static_cast<uint8_t>(((s - 1) * 2 + k) % kEnemyChainCount + 1);
  }
  for (int32_t c = 1; c <= kEnemyChainCount; ++c) {
    const int32_t length = 2 + c % 4;
    for (int32_t j = 0; j < length; ++j) d.chains[c - 1][j] = static_cast<uint8_t>(1 + (c * 3 + j) % 20);
  }
}

void BuildDrops(Data& d) {
  for (int32_t n = 1; n < kDropRecordCount; ++n) {
    // Placeholder: one or two rolls over a few healing items, a cure and a
    // technique of the first school; money n + 1 and iron 1 + n / 32.
    auto& r = d.drops[n];
    r[0] = static_cast<uint8_t>(1 + n % 2);
    r[1] = 4;                        // item 1
    r[2 + n % 3] = 2;                // item 2, 3 or 4
    r[12 + n % 5] = 1;               // a cure
    r[68 + (n * 7) % 30] = 1;        // technique 1..30 (reward 76..105)
    r[286] = n % 4 == 0 ? 100 : 50;  // money chance
    r[287] = n % 8 == 0 ? 100 : 10;  // iron chance
    d.money[n] = static_cast<uint16_t>(n + 1);
    d.drops[0][n - 1] = static_cast<uint8_t>(1 + n / 32);
  }
  // Type 24 (the design's example): two rolls over 33 candidates, item 1
  // weight 2, item 22 weight 10, technique 1 weight 1, and 30 more; money 25
  // and iron 1, both at 100 percent.
  auto& r = d.drops[24];
  r.fill(0);
  r[0] = 2;
  r[1] = 2;
  r[22] = 10;
  r[68] = 1;
  for (int32_t c = 2; c <= 21; ++c) r[c] = 2;
  for (int32_t c = 69; c <= 78; ++c) r[c] = 1;
  r[286] = 100;
  r[287] = 100;
  d.money[24] = 25;
  d.drops[0][23] = 1;
}

const Data& GetData() {
  static const Data data = [] {
    Data d;
    BuildTypes(d);
    BuildLevels(d);
    BuildChains(d);
    BuildDrops(d);
    return d;
  }();
  return data;
}

}  // namespace

const CharTypeRecord& GetCharTypeRecord(int32_t index) {
  return GetData().types[index >= 0 && index < kCharTypeCount ? index : 1];
}

const EnemyLevelRecord& GetEnemyLevelRecord(int32_t index) {
  return GetData().levels[index >= 0 && index < kEnemyLevelCount ? index : 0];
}

int32_t GetEnemyFirstRecord(int32_t type) {
  return type >= 1 && type <= kEnemyFirstCount ? GetData().first[type - 1] : 0;
}

const EnemyLevelRecord* FindEnemyLevelRecord(int32_t type, int32_t variant) {
  const int32_t first = GetEnemyFirstRecord(type);
  if (first <= 0 || first >= kEnemyLevelCount) return nullptr;
  int32_t index = first + variant;
  if (variant < 0 || index >= kEnemyLevelCount) index = first;
  return &GetData().levels[index];
}

const uint8_t* GetChainSet(int32_t set) {
  return set >= 1 && set <= kChainSetCount ? GetData().sets[set - 1].data() : nullptr;
}

const uint8_t* GetEnemyChainData(int32_t chain) {
  return chain >= 1 && chain <= kEnemyChainCount ? GetData().chains[chain - 1].data() : nullptr;
}

const uint8_t* GetDropRecord(int32_t record) {
  return record >= 0 && record < kDropRecordCount ? GetData().drops[record].data() : nullptr;
}

int32_t GetDropNumber(int32_t type) {
  if (type >= 1 && type <= 97) return type;
  if (type >= 659 && type <= 696) return type - 561;
  return 0;
}

int32_t GetDropMoneyAmount(int32_t n) { return n >= 1 && n < kDropRecordCount ? GetData().money[n] : 0; }
int32_t GetDropIronAmount(int32_t n) { return n >= 1 && n < kDropRecordCount ? GetData().drops[0][n - 1] : 0; }

std::string CheckGameData() {
  const Data& d = GetData();
  auto at = [](const char* what, int32_t i) { return std::string(what) + " " + std::to_string(i) + ": "; };
  for (int32_t i = 0; i < kCharTypeCount; ++i) {
    const CharTypeRecord& r = d.types[i];
    if (r.level > 20) return at("type", i + 1) + "level past 20";
    if (r.element > 5) return at("type", i + 1) + "element past 5";
    for (int k = 0; k < 3; ++k)
      if (r.stats[k] > 200) return at("type", i + 1) + "stat past 200";
    if (r.weaponForm > 14) return at("type", i + 1) + "weapon form past 14";
    for (uint8_t a : r.accessory)
      if (a != 0 && a + 29 > 67) return at("type", i + 1) + "accessory past item 67";
  }
  for (int32_t t = 1; t <= kEnemyFirstCount; ++t) {
    const int32_t first = d.first[t - 1];
    if (first < 1 || first >= kEnemyLevelCount) return at("first record of type", t) + "out of range";
    if (t > 1 && first <= d.first[t - 2]) return at("first record of type", t) + "not after the previous type's";
  }
  for (int32_t i = 0; i < kEnemyLevelCount; ++i) {
    const EnemyLevelRecord& r = d.levels[i];
    if (r.level > 20) return at("enemy level record", i) + "level past 20";
    if (r.chainSet > kChainSetCount) return at("enemy level record", i) + "chain set past 88";
    for (int k = 0; k < 3; ++k)
      if (r.stats[k] > 200) return at("enemy level record", i) + "stat past 200";
  }
  for (int32_t s = 0; s < kChainSetCount; ++s)
    for (uint8_t c : d.sets[s])
      if (c > kEnemyChainCount) return at("chain set", s + 1) + "chain past 164";
  for (int32_t c = 0; c < kEnemyChainCount; ++c)
    for (uint8_t t : d.chains[c])
      if (t > kTechniqueCount) return at("enemy chain", c + 1) + "technique past 169";
  for (int32_t n = 1; n < kDropRecordCount; ++n) {
    const auto& r = d.drops[n];
    for (int32_t c = 61; c <= 67; ++c)
      if (r[c]) return at("drop record", n) + "weights a sword item";
    if (r[286] > 100 || r[287] > 100) return at("drop record", n) + "chance past 100";
  }
  return {};
}
