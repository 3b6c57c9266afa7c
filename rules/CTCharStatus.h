// The rule-side state of one fighting character: the player, the versus
// second fighter, every enemy and every character that can be hit. Built from
// the character-type table; live objects form a list, newest first. Plain
// object, game thread only. The player's also owns the learned chains and the
// possessions.
#pragma once

#include <cstdint>

#include "rules/CTChainList.h"
#include "rules/CTPossessions.h"
#include "rules/ItemTables.h"

// Flag bits of CTCharStatus::flags.
enum : uint32_t {
  kStatusAlive = 1u << 0,
  kStatusLastStep = 1u << 1,
  kStatusDefenceToggle = 1u << 2,
  kStatusChargeReleased = 1u << 11,
  kStatusLevelUp = 1u << 12,
  kStatusDeathless = 1u << 13,
  kStatusBit14 = 1u << 14,
  kStatusBit15 = 1u << 15,
  kStatusQuickLocked = 1u << 17,
  kStatusQuickChanged = 1u << 18,
  kStatusChainChanged = 1u << 19,
  kStatusRevived = 1u << 20,
  kStatusEquipChanged = 1u << 21,
  kStatusElementShift = 22,   // bits 22-24: element whose level changed, + 1
  kStatusHitWeak = 1u << 25,  // bits 25-26: 1 weak, 2 strong
  kStatusHitStrong = 1u << 26,
  kStatusHitHeavy = 1u << 27,
  kStatusTechniqueSet = 1u << 28,
  kStatusSpecialAdvanced = 1u << 29,
};

// The player's type id: type 1 with the sign bit set.
inline constexpr int32_t kPlayerTypeId = static_cast<int32_t>(0x80000001u);

class CTCharStatus {
 public:
  CTCharStatus(int32_t typeId, int32_t variant);
  ~CTCharStatus();
  CTCharStatus(const CTCharStatus&) = delete;
  CTCharStatus& operator=(const CTCharStatus&) = delete;

  void Init(int32_t typeId, int32_t variant);
  void SetVariant(int32_t v);
  int32_t GetVariant() const;
  int32_t Type() const { return typeId & 0x7FFFFFFF; }
  bool IsPlayer() const { return typeId < 0; }

  // Values.
  bool IsAlive() const { return flags & kStatusAlive; }
  int32_t GetHp() const;
  int32_t GetHpPercent() const;
  int32_t Heal(int32_t n);
  int32_t GetStat(int32_t stat, int32_t parts) const;
  int32_t GetExpToNextLevel() const;
  void AddExp(int32_t n);
  void AddGrowth(int32_t stat, int32_t n);
  int32_t GetExpReward() const;
  void SetLevel(int32_t level);
  bool SetStat(int32_t stat, int32_t value);
  bool HasAbility0() const { return abilities & 1; }
  bool HasAbility1() const { return abilities & 2; }
  bool HasAbility2() const { return abilities & 4; }
  void SetAbility0() { abilities |= 1; }
  int32_t TakeLevelUpEvent();
  bool TakeEventBit14() { return TakeFlag(kStatusBit14); }
  bool TakeEventBit15() { return TakeFlag(kStatusBit15); }
  bool TakeEquipChanged() { return TakeFlag(kStatusEquipChanged); }
  bool TakeQuickSlotsChanged() { return TakeFlag(kStatusQuickChanged); }
  bool TakeChainSlotChanged() { return TakeFlag(kStatusChainChanged); }
  int32_t TakeElementLevelUp();
  bool TakeSpecialChainAdvanced() { return TakeFlag(kStatusSpecialAdvanced); }
  void SetDeathless() { flags |= kStatusDeathless; }
  void ClearDeathless() { flags &= ~kStatusDeathless; }
  void LevelUp();
  void ResetForNewCycle();
  int32_t PrepareVersus(int32_t mode);
  void DebugFillAll(int32_t sign);
  // The per-frame update ends a technique outside the technique state.
  void EndTechnique() {
    activeTechnique = 0;
    ClearChainState();
  }
  // The combo frames, the current technique and the chain step back to 0.
  void ResetChainState() { ClearChainState(); }

  // Attacks and damage.
  void SetAttack(int32_t kind, int32_t id, int32_t step, int32_t hit);
  // The damage in whole HP; null deals 0.
  int32_t TakeDamage(CTCharStatus* attacker);
  int32_t DamageTechnique(int32_t techNo, int32_t step, int32_t hit, CTCharStatus* attacker);
  int32_t DamageMagic(CTCharStatus* attacker, bool charged);
  int32_t DamageBasic(CTCharStatus* attacker, int32_t sub);
  int32_t DamageElemental(int32_t index, bool doubled);
  int32_t DamageSpecial(int32_t slot, CTCharStatus* attacker);
  int32_t DamageFinish(CTCharStatus* attacker);
  void AddDefenceGrowth(int32_t damage, bool strong);
  // chainList: ten technique ids, each minus 1; null for none.
  void BuildComboTable(const int32_t* chainList);
  // 0, 1 weak or 2 strong: the mark of the last hit taken.
  int32_t GetHitMark() const { return static_cast<int32_t>(flags >> 25 & 3); }
  bool WasHitHeavy() const { return flags & kStatusHitHeavy; }

  // Techniques and chains.
  int32_t TechniqueElement(int32_t id) const;
  int32_t CurrentTechniqueElement() const;
  void SetChainSlot(int32_t slot, int32_t global);
  void SelectChainSlot(int32_t slot);
  int32_t GetChainSlotIndex(int32_t slot) const;
  int32_t GetChainSlotCategory() const;
  int32_t GetCurrentChainCategory() const;
  int32_t GetChainSlotStep(int32_t slot, int32_t step);
  void ClearChainSlot(int32_t slot);
  int32_t NextChainSlot();
  int32_t NextChainTechnique();
  int32_t GetActiveStep() const;
  int32_t GetEnemyChain(int32_t k, int32_t* out) const;  // out: eleven words
  int32_t CountEnemyChains() const;
  int32_t LearnTechniqueChain(int32_t id);
  int32_t LearnCategory10Chain(int32_t k);
  int32_t ConfiscateTechnique();
  int32_t ReturnConfiscatedTechnique();
  int32_t GetConfiscatedTechnique() const { return confiscatedId; }
  int32_t CountTechniqueInChains(int32_t id) const;
  // The ten ids last published to the player object.
  const int32_t* GetPublishedChain() const { return published_; }

  // Possessions, pouch and quick slots.
  int32_t GetPouchItem(int32_t e) const;
  int32_t GetPouchCount(int32_t e) const;
  int32_t SetPouchEntry(int32_t e, int32_t item, int32_t n);
  bool TakePouchItem(int32_t e);
  int32_t GetPouchQuickMark(int32_t e) const;
  void SetPouchQuickMark(int32_t e, int32_t mark);
  int32_t SetQuickSlot(int32_t slot, int32_t e);
  int32_t GetQuickSlotItem(int32_t slot) const;
  int32_t GetQuickSlotCount(int32_t slot) const;
  int32_t UseQuickSlotItem(int32_t slot);
  void SwapQuickSlots(int32_t a, int32_t b);
  int32_t NextQuickSlot();
  void LockQuickSlotCycle() { flags |= kStatusQuickLocked; }
  void UnlockQuickSlotCycle() { flags &= ~kStatusQuickLocked; }
  bool IsQuickSlotCycleLocked() const { return flags & kStatusQuickLocked; }
  void ClearQuickSlots();
  void SwapPouchEntries(int32_t a, int32_t b);
  int32_t SetAccessory(int32_t slot, int32_t item);
  int32_t GetAccessory(int32_t slot) const;
  int32_t GetWeaponForm() const { return weapon >> 4; }
  int32_t GetSwordLevel() const { return (weapon >> 1) & 7; }
  bool HasSwordBit() const { return weapon & 1; }
  void SetWeaponFromItem(int32_t item);
  int32_t GetSwordUpgradeIron() const;
  int32_t GetSwordUpgradeMoney() const;
  int32_t UpgradeSword();
  void NotifyEquipChanged() { flags |= kStatusEquipChanged; }
  int32_t CheckHasSword();
  int32_t GetMoney() const;
  int32_t GetIron() const;
  bool SpendMoney(int32_t n);
  bool SpendIron(int32_t n);
  int32_t GetTechniqueCount(int32_t id) const;
  bool RemoveTechnique(int32_t id);
  int32_t GiveReward(int32_t number, int32_t count);
  int32_t GiveRewardCounted(int32_t number, int32_t count);
  void GiveBonusRewards(const int32_t* numbers, int32_t n);
  CTChainList* GetChainList() const { return chains; }
  CTPossessions* GetPossessions() const { return possessions; }

  // Item effects and drops.
  void ApplyItemEffect(int32_t item, int32_t show);
  void ApplyMealEffect(int32_t meal);
  int32_t GetItemUseKind(int32_t item) const { return GetItemUseKindOf(item); }
  int32_t GetAccessoryBonus(int32_t stat) const;
  int32_t RollDrops(DropPair* out, int32_t capacity) const;
  int32_t RollMoneyDrop() const;
  int32_t RollIronDrop() const;
  void ClearShownEffects() { effectsShown = 0; }

  // Ailments and buffs.
  void ApplyAilment(int32_t code);
  void InflictAilmentA(int32_t chance);
  void InflictAilmentB(int32_t chance);
  void InflictAilmentC(int32_t chance);
  void InflictStatDown(int32_t chance);
  int32_t CureAilmentA(int32_t chance);
  int32_t CureAilmentB(int32_t chance);
  int32_t CureAilmentC(int32_t chance);
  int32_t CureStatDown(int32_t chance);
  bool HasAilmentA() const { return ailmentA != 0; }
  bool HasAilmentB() const { return ailmentB != 0; }
  bool HasAilmentC() const { return ailmentC != 0; }
  bool HasStatDown() const { return statDownAmount != 0; }
  bool HasWardA() const { return Wears(54); }
  bool HasWardB() const { return Wears(55); }
  bool HasWardC() const { return Wears(56); }
  bool HasWardStatDown() const { return Wears(57); }
  bool HasStatBuff(int32_t stat) const { return stat >= 0 && stat < 3 && buffTimer[stat] != 0; }
  bool HasItem17Timer() const { return item17Timer != 0; }
  bool HasRegenTimer() const { return regenTimer != 0; }
  bool HasGaugeRegenTimer() const { return gaugeRegenTimer != 0; }

  // Spirit gauge, charge and elements.
  bool IsGaugeEnabled();
  bool ChargeGaugeTick();
  int32_t AddGauge(int32_t n);
  bool IsGaugeFull() const;
  int32_t GetChargeLevel() const;
  int32_t ReleaseCharge();
  void SetCharge(int32_t level);
  bool ChangeElement(int32_t element, bool force);
  bool LearnElement(int32_t element);
  int32_t GetElement() const { return element; }

  struct Stat {
    uint8_t base;
    uint8_t buff;
  };
  struct Combo {
    uint8_t run, changes, school, runNow;
  };

  CTCharStatus* next = nullptr;
  int32_t typeId = 0;
  uint8_t level = 0;
  float hp = 0;
  uint16_t maxHp = 0;
  uint16_t experience = 0;
  uint16_t growth[3] = {};
  Stat stats[3] = {};
  uint8_t element = 0;
  uint16_t proficiency[5] = {};
  uint16_t gauge = 0;
  uint16_t gaugeTicks = 0;
  // One bit per item id whose effect was started this frame; 64 bits so that
  // every item id 1..60 has its own.
  uint64_t effectsShown = 0;
  uint32_t flags = 0;
  uint16_t ailmentA = 0, spareTimer = 0, ailmentB = 0, ailmentC = 0;
  uint8_t statDownStat = 0;
  int8_t statDownAmount = 0;
  uint8_t attack[4] = {};
  uint8_t abilities = 0;
  uint8_t elementLevel[5] = {};
  uint8_t spareByte = 0;
  uint32_t buffTimer[3] = {};
  uint16_t item17Timer = 0;
  uint16_t regenTimer = 0;
  uint16_t gaugeRegenTimer = 0;
  uint16_t comboFrames = 0;
  uint8_t weapon = 0;  // bit 0 sword held, bits 1-3 sword level, bits 4-7 form
  uint8_t accessory[2] = {};
  uint8_t currentTechnique = 0;
  uint8_t chainCursor = 0;
  uint8_t chainStep = 0;
  uint8_t chainSlots[12] = {};  // six {category + 1, index}
  uint8_t quickCursor = 0;
  uint8_t quickSlots[6] = {};  // pouch entry + 1
  uint8_t chargeLevel = 0;
  uint8_t hitArg = 0;
  Combo combo[10] = {};
  uint8_t activeTechnique = 0;
  int8_t specialChain = -1;
  uint8_t confiscatedId = 0;
  int8_t confiscatedCount = 0;
  CTChainList* chains = nullptr;
  CTPossessions* possessions = nullptr;
  // The last damage rule's value before it was cut to whole HP (the rules
  // tool prints it).
  float lastDamage = 0;

 private:
  // The factor of an attack element against this target, with the weak and
  // strong marks; 1.0 without marks when skip is set.
  float MarkAffinity(int32_t attackElement, bool skip);
  // The element rules' immunities (types 96, 91..95, 702) against a player.
  bool ImmuneToPlayer(const CTCharStatus* attacker, float f) const;
  void GiveDefeatRewards(const CTCharStatus* target, int32_t stat, int32_t points);
  void ApplyDamage(float damage);
  bool TakeFlag(uint32_t bit);
  bool Wears(int32_t item) const { return accessory[0] == item || accessory[1] == item; }
  void SetWeaponForm(int32_t form) { weapon = static_cast<uint8_t>((weapon & 15) | (form & 15) << 4); }
  void SetSwordLevel(int32_t level) { weapon = static_cast<uint8_t>((weapon & 0xF1) | (level & 7) << 1); }
  void StartEffect(int32_t kind) const;
  void ShowItemEffect(int32_t item, int32_t kind);
  void ClearChainState();
  void CheckRegenAccessories();
  int32_t ChainSlotCategory(int32_t slot) const;  // -1 when empty
  int32_t CurveTimesBelow(int32_t level) const;
  void SetBuff(int32_t stat, int32_t amount, uint32_t frames);

  int32_t published_[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

CTCharStatus* GetPlayerStatus();
CTCharStatus* FindCharStatus(int32_t typeId, CTCharStatus* start);
CTCharStatus* GetStatusListHead();
int32_t GetStatusCount();
// The random number of every rule: generator B plus, while a field runs
// outside a versus match, the seconds of a fresh date stamp; modulo n, 0 for 0.
uint32_t StatusRandom(uint32_t n);
// Test seam: the raw values StatusRandom starts from; null goes back to
// generator B.
using StatusRandomSource = uint32_t (*)();
void SetStatusRandomSource(StatusRandomSource source);
bool CheckChainSlotsUsable();

// The element factor of a blow: 2.0 when the target's element follows the
// attack's by one (mod 5), 0.5 when it precedes it, else 1.0.
float ElementAffinity(int32_t attackElement, int32_t targetElement);
// Schools 0..4: -1 when b follows a, +1 when b is three ahead, else 0.
int32_t SchoolRelation(int32_t a, int32_t b);
int32_t GetHeavyHitPercent();
void SetHeavyHitPercent(int32_t percent);

// Program-wide state of the status rules.
int32_t GetHealMarker();
void SetHealMarker(int32_t v);
uint32_t GetDefeatCounter();
void CountDefeat();
void SetDefeatCounter(uint32_t n);  // the save block's copy
uint32_t GetTechniqueNotice();
void SetTechniqueNotice(uint32_t v);
float GetElementHp(int32_t element);  // type 96, elements 0..5
void SetElementHp(int32_t element, float hp);
