// The player's status as the pause menu's pages read and change it: exactly
// the calls they make on the status object, so that a test can put a status
// of its own under them. The game's answers come from the player's
// CTCharStatus (GetPlayerStatus through the HUD's world).
#pragma once

#include <cstdint>

class CMMenuStatus {
 public:
  virtual ~CMMenuStatus() = default;

  // Values.
  virtual int32_t GetLevel() = 0;
  virtual int32_t GetExpToNextLevel() = 0;
  virtual int32_t GetHp() = 0;
  virtual int32_t GetMaxHp() = 0;
  // parts 1 the base, 2 buffs and accessories, 3 both less a lowering.
  virtual int32_t GetStat(int32_t i, int32_t parts) = 0;
  virtual int32_t GetAccessoryBonus(int32_t i) = 0;
  virtual int32_t GetElement() = 0;
  virtual bool ChangeElement(int32_t element, bool forced) = 0;
  virtual int32_t GetElementLevel(int32_t element) = 0;  // 0..3
  virtual int32_t GetProficiency(int32_t element) = 0;   // 0..300
  virtual int32_t GetSpiritGauge() = 0;                  // 0..300
  virtual int32_t GetMoney() = 0;
  virtual int32_t GetIron() = 0;
  // Of technique ids 1..150; 0 without possessions.
  virtual int32_t GetCollectionPercent() = 0;
  virtual bool HasAbility0() = 0;
  virtual bool HasAbility1() = 0;

  // Conditions.
  virtual bool HasAilmentA() = 0;
  virtual bool HasAilmentB() = 0;
  virtual bool HasAilmentC() = 0;
  virtual bool HasStatDown() = 0;
  virtual int32_t GetStatDownStat() = 0;  // valid while HasStatDown
  virtual bool HasStatBuff(int32_t i) = 0;
  // The three timed effects.
  virtual bool HasBuffTimer96() = 0;
  virtual bool HasTimer98() = 0;
  virtual bool HasTimer100() = 0;
  // Either accessory slot holds the item.
  virtual bool WearsItem54() = 0;
  virtual bool WearsItem55() = 0;
  virtual bool WearsItem56() = 0;
  virtual bool WearsItem57() = 0;

  // Pouch, quick slots, accessories and weapon.
  virtual int32_t GetPouchItem(int32_t k) = 0;  // 0 empty or outside 0..29
  virtual int32_t GetPouchCount(int32_t k) = 0;
  virtual int32_t GetPouchQuickMark(int32_t k) = 0;
  // Mark 0 also empties every quick slot on the entry.
  virtual void SetPouchQuickMark(int32_t k, int32_t mark) = 0;
  virtual void SetPouchEntry(int32_t k, int32_t item, int32_t count) = 0;
  virtual bool TakePouchItem(int32_t k) = 0;
  // Keeps the quick slots on their items.
  virtual void SwapPouchEntries(int32_t a, int32_t b) = 0;
  virtual int32_t GetQuickSlotEntry(int32_t k) = 0;  // pouch entry + 1, 0 empty
  virtual int32_t GetQuickSlotItem(int32_t k) = 0;
  virtual int32_t GetQuickSlotCount(int32_t k) = 0;
  // An entry of 30 or more empties the slot.
  virtual void SetQuickSlot(int32_t k, int32_t entry) = 0;
  virtual void SwapQuickSlots(int32_t a, int32_t b) = 0;
  virtual void MarkQuickSlotsChanged() = 0;
  virtual int32_t GetAccessory(int32_t k) = 0;  // -1 outside 0..1
  virtual void SetAccessory(int32_t k, int32_t item) = 0;
  virtual int32_t GetWeaponForm() = 0;  // the weapon's item is 61 + form
  virtual void SetWeaponFromItem(int32_t item) = 0;
  virtual void ApplyItemEffect(int32_t item, int32_t withVisual) = 0;
  virtual int32_t GetItemStackLimit(int32_t item) = 0;
};

// The status the pages use: the bound one, else the player's; null while
// there is no player status.
CMMenuStatus* GetMenuStatus();
// Null goes back to the player's.
void BindMenuStatus(CMMenuStatus* status);
