// The menu's status over the player's CTCharStatus.
#include "menu/CMMenuStatus.h"

#include "menu/CMHudImp.h"
#include "menu/CMMenuState.h"
#include "rules/CTCharStatus.h"

namespace {

// Answers the menu pages' status calls by passing them to the player's CTCharStatus, with range
// checks added where an array is read directly. GetMenuStatus is the way in: it returns a bound
// status if there is one, and otherwise points the single shared adapter at the current player
// status. A menu reset drops the binding, so the pages then go back to the player.
class PlayerMenuStatus final : public CMMenuStatus {
 public:
  // Set again by each GetMenuStatus call that reaches the player. The methods use it without a
  // check, so the adapter must only be used after a call that returned it.
  CTCharStatus* s = nullptr;

  int32_t GetLevel() override { return s->level; }
  int32_t GetExpToNextLevel() override { return s->GetExpToNextLevel(); }
  int32_t GetHp() override { return s->GetHp(); }
  int32_t GetMaxHp() override { return s->maxHp; }
  int32_t GetStat(int32_t i, int32_t parts) override { return s->GetStat(i, parts); }
  int32_t GetAccessoryBonus(int32_t i) override { return s->GetAccessoryBonus(i); }
  int32_t GetElement() override { return s->GetElement(); }
  bool ChangeElement(int32_t element, bool forced) override { return s->ChangeElement(element, forced); }
  // The level and proficiency arrays are read directly, so the bounds are checked here; an element
  // outside 0..4 reads as 0.
  int32_t GetElementLevel(int32_t e) override { return e >= 0 && e < 5 ? s->elementLevel[e] : 0; }
  int32_t GetProficiency(int32_t e) override { return e >= 0 && e < 5 ? s->proficiency[e] : 0; }
  int32_t GetSpiritGauge() override { return s->gauge; }
  int32_t GetMoney() override { return s->GetMoney(); }
  int32_t GetIron() override { return s->GetIron(); }
  int32_t GetCollectionPercent() override {
    return s->GetPossessions() ? s->GetPossessions()->GetCollectionPercent() : 0;
  }
  bool HasAbility0() override { return s->HasAbility0(); }
  bool HasAbility1() override { return s->HasAbility1(); }

  bool HasAilmentA() override { return s->HasAilmentA(); }
  bool HasAilmentB() override { return s->HasAilmentB(); }
  bool HasAilmentC() override { return s->HasAilmentC(); }
  bool HasStatDown() override { return s->HasStatDown(); }
  int32_t GetStatDownStat() override { return s->statDownStat; }
  bool HasStatBuff(int32_t i) override { return s->HasStatBuff(i); }
  // The three timers stand one after another behind the buff timers: the
  // boost of item 17 first, then the two regenerating accessories.
  bool HasBuffTimer96() override { return s->HasItem17Timer(); }
  bool HasTimer98() override { return s->HasRegenTimer(); }
  bool HasTimer100() override { return s->HasGaugeRegenTimer(); }
  bool WearsItem54() override { return s->HasWardA(); }
  bool WearsItem55() override { return s->HasWardB(); }
  bool WearsItem56() override { return s->HasWardC(); }
  bool WearsItem57() override { return s->HasWardStatDown(); }

  int32_t GetPouchItem(int32_t k) override { return s->GetPouchItem(k); }
  // Count and mark are checked against the pouch size before the call, so an entry outside it
  // gives 0. GetPouchItem passes k on unchecked.
  int32_t GetPouchCount(int32_t k) override { return k >= 0 && k < kPouchEntries ? s->GetPouchCount(k) : 0; }
  int32_t GetPouchQuickMark(int32_t k) override { return k >= 0 && k < kPouchEntries ? s->GetPouchQuickMark(k) : 0; }
  void SetPouchQuickMark(int32_t k, int32_t mark) override { s->SetPouchQuickMark(k, mark); }
  void SetPouchEntry(int32_t k, int32_t item, int32_t count) override { s->SetPouchEntry(k, item, count); }
  bool TakePouchItem(int32_t k) override { return s->TakePouchItem(k); }
  void SwapPouchEntries(int32_t a, int32_t b) override { s->SwapPouchEntries(a, b); }
  // Reads the array itself, hence the check for slots 0..5; 0 is also the answer for an empty
  // slot.
  int32_t GetQuickSlotEntry(int32_t k) override { return k >= 0 && k < 6 ? s->quickSlots[k] : 0; }
  int32_t GetQuickSlotItem(int32_t k) override { return s->GetQuickSlotItem(k); }
  int32_t GetQuickSlotCount(int32_t k) override { return s->GetQuickSlotCount(k); }
  void SetQuickSlot(int32_t k, int32_t entry) override { s->SetQuickSlot(k, entry); }
  void SwapQuickSlots(int32_t a, int32_t b) override { s->SwapQuickSlots(a, b); }
  // Sets one bit and leaves the other status flags as they are.
  void MarkQuickSlotsChanged() override { s->flags |= kStatusQuickChanged; }
  int32_t GetAccessory(int32_t k) override { return s->GetAccessory(k); }
  void SetAccessory(int32_t k, int32_t item) override { s->SetAccessory(k, item); }
  int32_t GetWeaponForm() override { return s->GetWeaponForm(); }
  void SetWeaponFromItem(int32_t item) override { s->SetWeaponFromItem(item); }
  void ApplyItemEffect(int32_t item, int32_t withVisual) override { s->ApplyItemEffect(item, withVisual); }
  // The leading :: picks the free function. Without it the name would find this method, which
  // would call itself without end.
  int32_t GetItemStackLimit(int32_t item) override { return ::GetItemStackLimit(item); }
};

// Not owned: nothing here deletes it, so whoever binds a status must keep it alive until it is
// unbound or a reset clears it.
CMMenuStatus* g_bound = nullptr;

const bool g_registered = [] {
  RegisterMenuReset([] { g_bound = nullptr; });
  return true;
}();

}  // namespace

CMMenuStatus* GetMenuStatus() {
  (void)g_registered;
  // Tested before the player is looked up, so a bound status works even when there is no player.
  if (g_bound) return g_bound;
  static PlayerMenuStatus player;
  const CMHudWorld& w = HudWorld();
  // Looked up on every call, since the player status may change or go away. Callers should fetch
  // the status afresh instead of keeping the pointer: a later call that finds no player leaves the
  // shared adapter with a null s.
  player.s = w.playerStatus ? w.playerStatus() : nullptr;
  return player.s ? &player : nullptr;
}

void BindMenuStatus(CMMenuStatus* status) { g_bound = status; }
