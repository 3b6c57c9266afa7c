// STAND-IN (rules): the player's status as the menu pages call it, kept in
// plain fields a test sets, with the rules the pages rely on and nothing
// more. Bind it with BindMenuStatus; the game uses the player's CTCharStatus.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "menu/CMMenuStatus.h"

namespace menutest {

// Answers the menu pages' status queries from public fields that a test sets, and applies the
// pages' changes to the same fields. An index out of range reads as 0 or false, but as -1 for an
// accessory slot. Pouch and quick slots point at each other: a quick slot holds its pouch entry
// plus 1, the entry's mark holds the slot plus 1, and 0 means none on either side. SetQuickSlot
// and the two swaps keep both ends in step; a test that writes the fields directly must do that
// itself.
class MenuStatusStandIn final : public CMMenuStatus {
 public:
  int32_t GetLevel() override { return level; }
  int32_t GetExpToNextLevel() override { return expToNext; }
  // At least 1 while any HP is left.
  int32_t GetHp() override { return hp > 0.0f && hp < 1.0f ? 1 : static_cast<int32_t>(hp); }
  int32_t GetMaxHp() override { return maxHp; }
  // Bit 0 of parts takes the base value, bit 1 the buff with the accessory bonus. The cap comes
  // before the lowering: 195 + 50 + 20 = 265 is cut to 200, and a lowering of 30 then gives 170.
  // The lowering counts only when both parts are asked for.
  int32_t GetStat(int32_t i, int32_t parts) override {
    if (i < 0 || i > 2) return 0;
    int32_t v = ((parts & 1) ? base[i] : 0) + ((parts & 2) ? buff[i] + accessoryBonus[i] : 0);
    v = std::min(v, 200);
    if ((parts & 3) == 3 && statDown != 0 && statDownStat == i) v = std::max(v - statDown, 1);
    return v;
  }
  int32_t GetAccessoryBonus(int32_t i) override { return i >= 0 && i < 3 ? accessoryBonus[i] : 0; }
  int32_t GetElement() override { return element; }
  // True means the element really changed, so the current one is refused too. Forcing skips the
  // level check but not the range check.
  bool ChangeElement(int32_t e, bool forced) override {
    if (e < 0 || e > 4 || e == element) return false;
    if (!forced && elementLevel[e] == 0) return false;
    element = e;
    return true;
  }
  int32_t GetElementLevel(int32_t e) override { return e >= 0 && e < 5 ? elementLevel[e] : 0; }
  int32_t GetProficiency(int32_t e) override { return e >= 0 && e < 5 ? proficiency[e] : 0; }
  int32_t GetSpiritGauge() override { return gauge; }
  int32_t GetMoney() override { return money; }
  int32_t GetIron() override { return iron; }
  int32_t GetCollectionPercent() override { return collectionPercent; }
  bool HasAbility0() override { return abilities & 1; }
  bool HasAbility1() override { return abilities & 2; }

  bool HasAilmentA() override { return ailmentA; }
  bool HasAilmentB() override { return ailmentB; }
  bool HasAilmentC() override { return ailmentC; }
  bool HasStatDown() override { return statDown != 0; }
  int32_t GetStatDownStat() override { return statDownStat; }
  bool HasStatBuff(int32_t i) override { return i >= 0 && i < 3 && buffRunning[i]; }
  bool HasBuffTimer96() override { return timer96; }
  bool HasTimer98() override { return timer98; }
  bool HasTimer100() override { return timer100; }
  bool WearsItem54() override { return Wears(54); }
  bool WearsItem55() override { return Wears(55); }
  bool WearsItem56() override { return Wears(56); }
  bool WearsItem57() override { return Wears(57); }

  // The pouch, as the possessions keep it.
  int32_t GetPouchItem(int32_t k) override { return In(k) ? pouch[k].item : 0; }
  int32_t GetPouchCount(int32_t k) override { return In(k) ? pouch[k].count : 0; }
  int32_t GetPouchQuickMark(int32_t k) override { return In(k) ? pouch[k].mark : 0; }
  // Mark 0 also empties the quick slot on this entry. Any other mark is written to the pouch
  // alone, without touching the quick slots.
  void SetPouchQuickMark(int32_t k, int32_t mark) override {
    if (!In(k)) return;
    pouch[k].mark = mark;
    if (mark == 0)
      for (int32_t& q : quick)
        if (q == k + 1) q = 0;
  }
  void SetPouchEntry(int32_t k, int32_t item, int32_t count) override {
    if (In(k)) pouch[k].item = item, pouch[k].count = std::clamp(count, 0, 10);
  }
  bool TakePouchItem(int32_t k) override {
    if (!In(k) || pouch[k].count <= 0) return false;
    // The mark and the quick slot stay when the last unit goes, so that slot then reads item 0,
    // count 0.
    if (--pouch[k].count == 0) pouch[k].item = 0;
    return true;
  }
  void SwapPouchEntries(int32_t a, int32_t b) override {
    if (!In(a) || !In(b)) return;
    std::swap(pouch[a], pouch[b]);
    // The marks travel inside the swapped entries, so only the slots' entry numbers are rewritten.
    // One expression handles both directions, so a slot just moved from a to b is not moved back.
    for (int32_t& q : quick) q = q == a + 1 ? b + 1 : q == b + 1 ? a + 1 : q;
  }
  int32_t GetQuickSlotEntry(int32_t k) override { return k >= 0 && k < 6 ? quick[k] : 0; }
  int32_t GetQuickSlotItem(int32_t k) override { return k >= 0 && k < 6 && quick[k] ? pouch[quick[k] - 1].item : 0; }
  int32_t GetQuickSlotCount(int32_t k) override { return k >= 0 && k < 6 && quick[k] ? pouch[quick[k] - 1].count : 0; }
  void SetQuickSlot(int32_t k, int32_t entry) override {
    if (k < 0 || k >= 6) return;
    quickChanged = true;
    // The old entry loses its mark before the checks below, so an entry out of range, such as 255,
    // or an item outside 1 to 29 simply leaves the slot empty.
    if (quick[k]) pouch[quick[k] - 1].mark = 0;
    quick[k] = 0;
    if (!In(entry) || pouch[entry].item < 1 || pouch[entry].item > 29) return;
    for (int32_t& q : quick)
      if (q == entry + 1) q = 0;
    quick[k] = entry + 1;
    pouch[entry].mark = k + 1;
  }
  void SwapQuickSlots(int32_t a, int32_t b) override {
    if (a < 0 || a >= 6 || b < 0 || b >= 6) return;
    std::swap(quick[a], quick[b]);
    if (quick[a]) pouch[quick[a] - 1].mark = a + 1;
    if (quick[b]) pouch[quick[b] - 1].mark = b + 1;
    quickChanged = true;
  }
  void MarkQuickSlotsChanged() override { quickChanged = true; }
  int32_t GetAccessory(int32_t k) override { return k == 0 || k == 1 ? accessory[k] : -1; }
  // The regenerating accessories run their timers while worn.
  void SetAccessory(int32_t k, int32_t item) override {
    if (k != 0 && k != 1) return;
    accessory[k] = item >= 1 && item <= 67 ? item : 0;
    // Worked out from both slots, so an item worn twice keeps its timer when one is taken off.
    timer98 = Wears(59);
    timer100 = Wears(60);
  }
  int32_t GetWeaponForm() override { return weaponForm; }
  void SetWeaponFromItem(int32_t item) override {
    // Items 68 to 75 give forms 7 to 14; any other item falls back to the sword level.
    weaponForm = item >= 68 && item <= 75 ? item - 61 : swordLevel;
    equipChanged = true;
  }
  void ApplyItemEffect(int32_t item, int32_t withVisual) override { used.push_back({item, withVisual}); }
  int32_t GetItemStackLimit(int32_t item) override {
    return (item >= 1 && item <= 4) || (item >= 12 && item <= 28) ? 10 : 1;
  }

  // Item 0 counts as worn while either slot is empty.
  bool Wears(int32_t item) const { return accessory[0] == item || accessory[1] == item; }
  static bool In(int32_t k) { return k >= 0 && k < 30; }
  // Entry k holds n of the item with the mark.
  void Put(int32_t k, int32_t item, int32_t n, int32_t mark = 0) {
    // Writes the count unclamped and leaves the quick slots alone, so a nonzero mark needs its
    // slot set as well.
    if (In(k)) pouch[k] = {item, n, mark};
  }

  int32_t level = 1, expToNext = 0;
  float hp = 100.0f;
  int32_t maxHp = 100;
  int32_t base[3] = {50, 50, 50};
  int32_t buff[3] = {};
  int32_t accessoryBonus[3] = {};
  bool buffRunning[3] = {};
  int32_t statDownStat = 0, statDown = 0;
  int32_t element = 0;
  int32_t elementLevel[5] = {1, 1, 1, 1, 1};
  int32_t proficiency[5] = {};
  int32_t gauge = 0;
  int32_t money = 0, iron = 0, collectionPercent = 0;
  uint8_t abilities = 0;
  bool ailmentA = false, ailmentB = false, ailmentC = false;
  bool timer96 = false, timer98 = false, timer100 = false;
  int32_t accessory[2] = {};

  struct Entry {
    int32_t item, count, mark;
  };
  struct Use {
    int32_t item, withVisual;
  };
  Entry pouch[30] = {};
  int32_t quick[6] = {};  // pouch entry + 1
  int32_t weaponForm = 0, swordLevel = 0;
  // Raised by the setters and not lowered here; a test that looks for a second change must clear
  // them first.
  bool quickChanged = false, equipChanged = false;
  std::vector<Use> used;
};

}  // namespace menutest
