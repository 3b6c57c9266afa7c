// Status objects: construction from the character-type table, the live list,
// HP, stats, levels, the new-cycle reset and the versus preparation.
#include "rules/CTCharStatus.h"

#include "core/CMGlobalFlag.h"
#include "core/DateStamp.h"
#include "core/Random.h"
#include "rules/CTStatusLinks.h"
#include "rules/GameData.h"
#include "rules/TechniqueTable.h"

namespace {

// Creates, lists and changes the rule state of fighters. A new object attaches the shared tables,
// is filled by Init from its character-type record, and then goes to the head of a global list
// that the search functions walk; its destructor unlinks it and releases the tables. Init branches
// into enemies, whose values can come from a level record, and the player, who gets chains,
// possessions and starting items. Counters, element HP and the random source are shared by all
// objects, not kept per fighter.
constexpr uint16_t kLevelHp[20] = {100, 148, 196, 244, 292, 340, 388, 436, 483, 530,
                                   577, 624, 671, 718, 765, 812, 859, 906, 953, 1000};
constexpr uint16_t kLevelExp[19] = {125,  180,  260,  360,  480,  550,  685,  855,  1065, 1330,
                                    1660, 2075, 2590, 3235, 4040, 5050, 6310, 7500, 8200};
constexpr float kElementHpMax[6] = {1200, 1200, 1200, 1200, 1200, 1500};

CTCharStatus* g_head = nullptr;
int32_t g_count = 0;
int32_t g_healMarker = 0;
bool g_typeTableInstalled = false;
uint32_t g_defeats = 0;
uint32_t g_techniqueNotice = 0;
bool g_chainSlotsUsable = false;
float g_elementHp[6] = {};
StatusRandomSource g_randomSource = nullptr;

// Levels outside 1 to 20 are clamped: 0 gives 100 HP and 25 gives 1000.
uint16_t LevelHp(int32_t level) { return kLevelHp[(level < 1 ? 1 : level > 20 ? 20 : level) - 1]; }
uint8_t CapStat(int32_t v) { return static_cast<uint8_t>(v > 200 ? 200 : v < 0 ? 0 : v); }
uint16_t Cap16(int32_t v) { return static_cast<uint16_t>(v > 0xFFFF ? 0xFFFF : v < 0 ? 0 : v); }

// The starting items and the starting chain are left out while a versus
// match is set up or played.
bool VersusSetUp() {
  const CTStatusLinks& l = GetStatusLinks();
  return l.versusFlag() || l.menuTestFlags(20);
}

}  // namespace

CTCharStatus::CTCharStatus(int32_t typeId, int32_t variant) {
  // The tables must be attached before Init, which reads chains and gives techniques. The object
  // joins the list after Init, so a list search made during Init does not find it.
  AttachChainTable();
  AttachTechniqueTable();
  AttachAttackTable();
  if (g_count == 0) {
    g_typeTableInstalled = true;
    g_head = nullptr;
    g_healMarker = 0;
  }
  Init(typeId, variant);
  next = g_head;
  g_head = this;
  ++g_count;
}

CTCharStatus::~CTCharStatus() {
  // Walks the addresses of the links rather than the objects, so removing the head needs no
  // special case.
  for (CTCharStatus** p = &g_head; *p; p = &(*p)->next) {
    if (*p != this) continue;
    *p = next;
    --g_count;
    break;
  }
  if (g_count == 0) g_typeTableInstalled = false;
  delete chains;
  delete possessions;
  DetachChainTable();
  DetachTechniqueTable();
  DetachAttackTable();
}

CTCharStatus* GetStatusListHead() { return g_head; }
int32_t GetStatusCount() { return g_count; }

CTCharStatus* GetPlayerStatus() {
  for (CTCharStatus* s = g_head; s; s = s->next)
    if (s->typeId < 0) return s;
  return nullptr;
}

// start itself is tested, so continue a search from the found object's next. A null start means
// the whole list, so check next for null first or the search begins again. The full id is
// compared: 1 does not match the player, whose id has the sign bit set.
CTCharStatus* FindCharStatus(int32_t typeId, CTCharStatus* start) {
  for (CTCharStatus* s = start ? start : g_head; s; s = s->next)
    if (s->typeId == typeId) return s;
  return nullptr;
}

uint32_t StatusRandom(uint32_t n) {
  uint32_t value = g_randomSource ? g_randomSource() : GetRandomB(0);
  const CTStatusLinks& l = GetStatusLinks();
  // In a versus match the clock is left out, and the result depends on the random source alone.
  if (l.fieldExists() && !l.versusFlag()) {
    SetDateStampNow();
    value += GetDateStampSecond(nullptr);
  }
  return n ? value % n : 0;
}

void SetStatusRandomSource(StatusRandomSource source) { g_randomSource = source; }

int32_t GetHealMarker() { return g_healMarker; }
void SetHealMarker(int32_t v) { g_healMarker = v; }
uint32_t GetDefeatCounter() { return g_defeats; }
void CountDefeat() {
  // The counter stops at 99999.
  if (g_defeats <= 99998) ++g_defeats;
}
void SetDefeatCounter(uint32_t n) { g_defeats = n; }
uint32_t GetTechniqueNotice() { return g_techniqueNotice; }
void SetTechniqueNotice(uint32_t v) { g_techniqueNotice = v; }
float GetElementHp(int32_t e) { return e >= 0 && e < 6 ? g_elementHp[e] : 0.0f; }
void SetElementHp(int32_t e, float v) {
  if (e >= 0 && e < 6) g_elementHp[e] = v;
}

bool CheckChainSlotsUsable() {
  // Cleared first, so without a player the answer is false. A slot counts when the first step of
  // its chain is learned; slots store category + 1, hence the - 1 in the lookup.
  g_chainSlotsUsable = false;
  if (const CTCharStatus* p = GetPlayerStatus())
    for (int32_t s = 0; s < 6; ++s)
      if (p->chains && p->chainSlots[2 * s] != 0 &&
          p->chains->GetStep(p->chainSlots[2 * s] - 1, p->chainSlots[2 * s + 1], 0) != 0)
        g_chainSlotsUsable = true;
  return g_chainSlotsUsable;
}

// The variant lives in bits 3 to 6 of flags, so it holds 0 to 15; 17 would be stored as 1.
void CTCharStatus::SetVariant(int32_t v) { flags = (flags & ~(15u << 3)) | static_cast<uint32_t>(v & 15) << 3; }
int32_t CTCharStatus::GetVariant() const { return static_cast<int32_t>(flags >> 3 & 15); }

// Reading an event consumes it: a second call returns false until the bit is set again.
bool CTCharStatus::TakeFlag(uint32_t bit) {
  const bool set = flags & bit;
  flags &= ~bit;
  return set;
}

int32_t CTCharStatus::TakeLevelUpEvent() {
  if (!TakeFlag(kStatusLevelUp)) return 0;
  // Tells level 3 apart, the level at which LevelUp grants ability 0. It looks at the level now,
  // so take the event before the level changes again.
  return level == 3 ? 3 : 1;
}

// Returns 0 for no event, otherwise the element + 1, and clears the field.
int32_t CTCharStatus::TakeElementLevelUp() {
  const int32_t e = static_cast<int32_t>(flags >> kStatusElementShift & 7);
  flags &= ~(7u << kStatusElementShift);
  return e;
}

void CTCharStatus::ClearChainState() {
  comboFrames = 0;
  currentTechnique = 0;
  chainStep = 0;
}

void CTCharStatus::Init(int32_t id, int32_t variant) {
  typeId = id;
  // Type 5 reads record 4. Type 0 falls back to record 0, the player's, and a type past the table
  // to record 1.
  int32_t index = Type() - 1;
  if (index < 0) index = 0;
  if (index >= kCharTypeCount) index = 1;
  const CharTypeRecord& rec = GetCharTypeRecord(index);

  level = rec.level;
  maxHp = index == 0 ? LevelHp(level) : rec.maxHp;
  hp = maxHp;
  experience = 0;
  for (int k = 0; k < 3; ++k) growth[k] = 0, stats[k] = {rec.stats[k], 0};
  element = index == 0 ? 0 : rec.element;

  // Three pending marks survive a repeated Init. Every other bit is dropped, including the
  // variant, which is why SetVariant comes near the end.
  flags = kStatusAlive | (flags & (kStatusQuickChanged | kStatusChainChanged | kStatusRevived));
  gauge = 300;
  confiscatedId = 0, confiscatedCount = 0;
  ailmentA = spareTimer = ailmentB = ailmentC = 0;
  statDownStat = 0, statDownAmount = 0;
  abilities = 0, spareByte = 0;
  for (int e = 0; e < 5; ++e) elementLevel[e] = 3, proficiency[e] = 300;

  // Cleared before SetWeaponForm, which replaces the upper four bits alone and would otherwise
  // keep an old sword bit and level.
  weapon = 0;
  SetWeaponForm(rec.weaponForm);
  item17Timer = regenTimer = gaugeRegenTimer = 0;
  for (uint32_t& t : buffTimer) t = 0;

  // The record counts accessories from 1 and 0 means none: 1 becomes item 30, 25 becomes item 54.
  for (int32_t slot = 0; slot < 2; ++slot) SetAccessory(slot, rec.accessory[slot] ? rec.accessory[slot] + 29 : 0);

  currentTechnique = chainCursor = chainStep = 0;
  for (int i = 0; i < 12; ++i) chainSlots[i] = rec.chainSlots[i];
  quickCursor = 0;
  for (uint8_t& q : quickSlots) q = 0;
  chargeLevel = 0;
  for (Combo& c : combo) c.run = c.changes = 0;

  if (!IsPlayer()) {
    if (Type() == 702) {
      maxHp = 100, hp = 100;
      for (Stat& s : stats) s.base = 30;
    } else if (Type() >= 2 && Type() <= 97) {
      // The level record for this type and variant replaces level, HP and base stats. When none is
      // found, the values from the character-type record stay.
      if (const EnemyLevelRecord* r = FindEnemyLevelRecord(Type(), variant)) {
        if (Type() == 96) {
          // The element HP is program-wide, so initialising any type 96 object refills it for all
          // of them. Its own maxHp is fixed at 1200 instead of coming from the record.
          for (int e = 0; e < 6; ++e) g_elementHp[e] = kElementHpMax[e];
          maxHp = 1200;
        } else {
          maxHp = r->maxHp;
        }
        hp = maxHp;
        level = r->level;
        for (int k = 0; k < 3; ++k) stats[k].base = r->stats[k];
      }
    }
  } else {
    // Created once and kept, so a repeated Init does not lose learned chains or possessions.
    if (!chains) chains = new CTChainList;
    if (!possessions) possessions = new CTPossessions;
    if (!VersusSetUp()) {
      if (chains->GetLength(0, 0) == 0) chains->AddChain(0, 0);
      for (int32_t s = 0; s < 3; ++s) {
        // Learns the first three steps of chain 0 in category 0 and gives one of each technique
        // they use.
        const int32_t t = GetChainStep(0, 0, s);
        chains->SetStep(0, 0, s, t);
        possessions->AddTechnique(t, 1);
      }
    }
    // Slots hold category + 1, so {1, 0} is category 0, index 0, and a first byte of 0 means
    // empty.
    chainSlots[0] = 1, chainSlots[1] = 0;
    for (int i = 2; i < 12; ++i) chainSlots[i] = 0;
    // Replaces the level 3 and proficiency 300 set above for everyone: the player starts with
    // element 0 at level 1 and the others at 0.
    for (int e = 0; e < 5; ++e) elementLevel[e] = 0, proficiency[e] = 1;
    elementLevel[0] = 1;
    for (int32_t s = 0; s < 6; ++s)
      if (chainSlots[2 * s] != 0) {
        SelectChainSlot(s);
        break;
      }
    GiveReward(68, 1);
    SetWeaponFromItem(68);
    possessions->SetPouchMark(0, 1);
    if (!VersusSetUp()) {
      GiveReward(1, 1);
      GiveReward(1, 1);
      GiveReward(2, 1);
      SetQuickSlot(0, 1);
      if (GetGlobalFlag()->GetFlag()) DebugFillAll(-1);
      GiveReward(294, 100);
      for (int32_t slot = 0; slot < 2; ++slot) {
        // The record's accessories are already worn, but the player must also own them. Each is
        // put in the pouch and its entry marked with slot + 1.
        const int32_t item = accessory[slot];
        if (!item) continue;
        GiveReward(item, 1);
        for (int32_t e = 0; e < kPouchEntries; ++e)
          if (possessions->GetPouchItem(e) == item) possessions->SetPouchMark(e, slot + 1);
      }
    }
  }
  gaugeTicks = 0;
  SetVariant(variant);
  activeTechnique = 0;
  ClearChainState();
}

int32_t CTCharStatus::GetHp() const {
  if (hp <= 0 || maxHp == 0) return 0;
  const int32_t t = static_cast<int32_t>(hp);
  // HP is fractional. A remainder of 0.4 reads as 1, so a fighter with HP left never shows 0.
  return t < 1 ? 1 : t;
}

int32_t CTCharStatus::GetHpPercent() const {
  if (hp <= 0 || maxHp == 0) return 0;
  const int32_t t = static_cast<int32_t>(hp);
  // Compares whole HP, so 999.5 of 1000 gives 99. Below one percent the result is raised to 1: 5
  // of 1000 reads as 1.
  if (t == maxHp) return 100;
  const int32_t p = t * 100 / maxHp;
  return p < 1 ? 1 : p;
}

// Returns the new whole HP, not the amount healed. The alive flag is left as it is.
int32_t CTCharStatus::Heal(int32_t n) {
  hp += static_cast<float>(n);
  if (hp > maxHp) hp = maxHp;
  return static_cast<int32_t>(hp);
}

// Bit 0 of parts asks for the base, bit 1 for buff and accessories. The stat-down applies when
// both are asked for, and after the cap: 230 is cut to 200, then a reduction of 30 gives 170. It
// cannot push the result below 1.
int32_t CTCharStatus::GetStat(int32_t stat, int32_t parts) const {
  if (stat < 0 || stat > 2) return 0;
  int32_t sum = 0;
  if (parts & 1) sum += stats[stat].base;
  if (parts & 2) sum += stats[stat].buff + GetAccessoryBonus(stat);
  if (sum > 200) sum = 200;
  if ((parts & 3) == 3 && statDownAmount != 0 && statDownStat == stat) {
    sum -= statDownAmount;
    if (sum < 1) sum = 1;
  }
  return sum;
}

int32_t CTCharStatus::GetExpToNextLevel() const {
  if (level < 1 || level >= 20) return 0;
  // Level 3 with 100 experience needs 260 - 100 = 160 more. The result is zero or negative once
  // enough is collected, but level 20 also returns 0, so check the level too.
  return kLevelExp[level - 1] - experience;
}

void CTCharStatus::AddExp(int32_t n) {
  if (level < 1 || level > 19 || GetStatusLinks().versusFlag()) return;
  // Saturates at 65535 instead of wrapping, and a negative n stops at 0.
  experience = Cap16(experience + n);
}

void CTCharStatus::AddGrowth(int32_t stat, int32_t n) {
  if (stat < 0 || stat > 2 || level < 1 || level > 19 || GetStatusLinks().versusFlag()) return;
  growth[stat] = Cap16(growth[stat] + n);
}

int32_t CTCharStatus::GetExpReward() const {
  if (Type() < 2 || Type() > 100) return 0;
  const EnemyLevelRecord* r = FindEnemyLevelRecord(Type(), GetVariant());
  return r ? r->expReward : 0;
}

// Also refills HP. Stats, growth and experience stay as they were.
void CTCharStatus::SetLevel(int32_t l) {
  if (l < 1 || l > 20) return;
  level = static_cast<uint8_t>(l);
  maxHp = LevelHp(l);
  hp = maxHp;
}

bool CTCharStatus::SetStat(int32_t stat, int32_t value) {
  if (stat >= 0 && stat <= 2 && value >= 1 && value <= 200) stats[stat].base = static_cast<uint8_t>(value);
  return value <= 200;
}

void CTCharStatus::LevelUp() {
  const int32_t total = growth[0] + growth[1] + growth[2];
  if (level < 20) ++level;
  maxHp = LevelHp(level);
  hp = maxHp;
  // Without any growth (a finishing blow gives experience alone) the gain is
  // shared evenly.
  int32_t share[3] = {2, 2, 2};
  if (total != 0) {
    // Splits six points in proportion to growth, rounding down, and the third stat takes the
    // remainder. Growth {30, 20, 10} gives 3, 2 and 1; with the fixed 2 added below, the stats
    // rise by 5, 4 and 3.
    share[0] = 6 * growth[0] / total;
    share[1] = 6 * growth[1] / total;
    share[2] = 6 - share[0] - share[1];
  }
  for (int k = 0; k < 3; ++k) stats[k].base = CapStat(stats[k].base + share[k] + 2);
  // Experience beyond the threshold is not carried into the new level.
  experience = 0;
  for (uint16_t& g : growth) g = 0;
  flags |= kStatusLevelUp;
  if (level == 3) SetAbility0();
}

void CTCharStatus::ResetForNewCycle() {
  if (Type() != 1) return;
  if (possessions) {
    for (int32_t e = 0; e < kPouchEntries; ++e) {
      const int32_t item = possessions->GetPouchItem(e);
      // Each entry holding an item from 61 to 67 is unmarked, loses one and is made up for with
      // one item 68. Marked items from 69 to 75 are kept and merely lose their mark.
      if (item >= 61 && item <= 67) {
        if (possessions->GetPouchMark(e)) SetPouchQuickMark(e, 0);
        possessions->TakePouchCount(e, 1);
        possessions->AddPouchItem(68, 1);
        // Clears the sword bit and sword level and keeps the weapon form.
        weapon &= 0xF0;
      } else if (item >= 69 && item <= 75 && possessions->GetPouchMark(e)) {
        SetPouchQuickMark(e, 0);
      }
    }
    // Needs its own pass, because the items 68 added above may sit in an entry the first loop had
    // already gone by.
    for (int32_t e = 0; e < kPouchEntries; ++e)
      if (possessions->GetPouchItem(e) == 68) possessions->SetPouchMark(e, 1);
    SetWeaponFromItem(68);
  }
  // Sets HP for level 1 as well; the base stats are restored separately from record 0 below.
  SetLevel(1);
  experience = 0;
  for (uint16_t& g : growth) g = 0;
  const CharTypeRecord& player = GetCharTypeRecord(0);
  for (int k = 0; k < 3; ++k) stats[k].base = player.stats[k];
  CureAilmentA(100);
  CureAilmentB(100);
  CureAilmentC(100);
  CureStatDown(100);
  abilities = 0;
  LearnCategory10Chain(1);
  GetStatusLinks().unlockMapPoints(-1);
}

int32_t CTCharStatus::PrepareVersus(int32_t mode) {
  // Mode 1 keeps level, stats and equipment and just reduces the chains to one slot. Other modes
  // level the field: level 5, two fixed stats, no accessories, quick slots or element levels.
  if (mode != 1) {
    SetLevel(5);
    stats[1].base = 45;
    stats[2].base = 10;
  }
  for (int32_t s = 0; s < 6; ++s) {
    if (chainSlots[2 * s] == 0) continue;
    // Moves the first filled slot to the front before the rest are cleared: {0, 0}, {3, 2} leaves
    // {3, 2} in slot 0. With no filled slot, slot 0 stays empty.
    chainSlots[0] = chainSlots[2 * s];
    chainSlots[1] = chainSlots[2 * s + 1];
    break;
  }
  for (int i = 2; i < 12; ++i) chainSlots[i] = 0;
  if (mode == 1) return 1;
  if (possessions)
    ClearQuickSlots();
  else
    for (uint8_t& q : quickSlots) q = 0;
  SetAccessory(0, 0);
  SetAccessory(1, 0);
  for (int e = 0; e < 5; ++e) elementLevel[e] = 0, proficiency[e] = 0;
  if (IsPlayer())
    SetWeaponFromItem(68);
  else
    SetWeaponForm(1);
  SetAbility0();
  CureAilmentA(100);
  CureAilmentB(100);
  CureAilmentC(100);
  CureStatDown(100);
  experience = 0;
  flags &= ~(kStatusChargeReleased | kStatusLevelUp);
  return 0;
}

void CTCharStatus::DebugFillAll(int32_t sign) {
  if (!possessions || !chains) return;
  const int32_t money = sign < 0 ? 90000 : 9000;
  const int32_t iron = sign < 0 ? 59999 : 5999;
  // Adds no more than the room left, so the total ends at the maximum instead of passing it. Iron
  // works the same way.
  possessions->AddMoney(possessions->GetMoney() + money > kMaxMoney ? kMaxMoney - possessions->GetMoney() : money);
  possessions->AddIron(possessions->GetIron() + iron > kMaxIron ? kMaxIron - possessions->GetIron() : iron);
  SetAbility0();
  for (int e = 0; e < 5; ++e) elementLevel[e] = 3, proficiency[e] = 300;
  if (uint8_t* fifth = GetSpecialChainCopy(4))
    for (int32_t s = 0; s < kChainSteps; ++s) fifth[s] = kFreeStep;
  for (int32_t c = 0; c < kChainCategories; ++c)
    for (int32_t i = 0; i < GetChainCountOf(c); ++i) {
      if (chains->GetLength(c, i) == 0) chains->AddChain(c, i);
      for (int32_t s = 0; s < kChainSteps; ++s)
        if (const int32_t t = GetChainStep(c, i, s)) chains->SetStep(c, i, s, t);
      if (c == kSpecialCategory && i == 4) chains->SetLength(c, i, kChainSteps);
    }
  for (int32_t id = 1; id <= 155; ++id) possessions->AddTechnique(id, 20);
  // Pairs of category and index; GetChainIndex turns each into the global number that SetChainSlot
  // takes.
  const int32_t slots[6][2] = {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {10, 0}};
  for (int32_t s = 0; s < 6; ++s) SetChainSlot(s, GetChainIndex(slots[s][0], slots[s][1]));
  GiveReward(2, 3);
  GiveReward(9, 3);
  GiveReward(15, 3);
  GiveReward(5, 1);
  // Quick slots 1 to 4 get pouch entries 2 to 5, following on from Init, which puts entry 1 in
  // slot 0.
  for (int32_t q = 1; q <= 4; ++q) SetQuickSlot(q, q + 1);
  SetLevel(20);
  // SetLevel changes HP but not stats, so these are written directly, at the cap of 200.
  for (Stat& s : stats) s.base = 200;
}
