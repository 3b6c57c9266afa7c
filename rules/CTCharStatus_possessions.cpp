// The status side of the possessions: pouch views, quick slots, accessories,
// the sword, money and iron, and rewards of every number.
#include "rules/CTCharStatus.h"
#include "rules/CTStatusLinks.h"
#include "rules/TechniqueTable.h"

// Gives 0 for an entry out of range, where the possessions themselves answer -1, so callers can
// treat it like an empty entry.
int32_t CTCharStatus::GetPouchItem(int32_t e) const {
  return possessions && e >= 0 && e < kPouchEntries ? possessions->GetPouchItem(e) : 0;
}
int32_t CTCharStatus::GetPouchCount(int32_t e) const { return possessions ? possessions->GetPouchCount(e) : 0; }
int32_t CTCharStatus::SetPouchEntry(int32_t e, int32_t item, int32_t n) {
  return possessions && e >= 0 && e < kPouchEntries ? possessions->SetPouchEntry(e, item, n) : 0;
}
// The count is checked first so that an empty entry gives false. Taking the last one also clears
// the entry's item id.
bool CTCharStatus::TakePouchItem(int32_t e) {
  return possessions && e >= 0 && e < kPouchEntries && possessions->GetPouchCount(e) > 0 &&
         possessions->TakePouchCount(e, 1) >= 0;
}
int32_t CTCharStatus::GetPouchQuickMark(int32_t e) const { return possessions ? possessions->GetPouchMark(e) : 0; }

// Quick slots hold the pouch entry + 1, with 0 for an empty slot. Clearing a mark also empties the
// slot that points at the entry; setting one writes the mark alone, and SetQuickSlot is what ties
// both sides together.
void CTCharStatus::SetPouchQuickMark(int32_t e, int32_t mark) {
  if (!possessions || e < 0 || e >= kPouchEntries) return;
  possessions->SetPouchMark(e, mark);
  if (mark > 0) return;
  for (uint8_t& q : quickSlots)
    if (q == e + 1) q = 0;
}

// Keeps slot and pouch mark pointing at each other: entry 4 in slot 2 stores 5 in the slot and
// mark 3 in the entry. The return value is 0 in every case.
int32_t CTCharStatus::SetQuickSlot(int32_t slot, int32_t e) {
  if (!possessions || slot < 0 || slot >= 6) return 0;
  flags |= kStatusQuickChanged;
  // The old link goes before the new entry is checked, so an entry out of range or an item outside
  // 1 to 29 simply empties the slot.
  if (quickSlots[slot]) possessions->SetPouchMark(quickSlots[slot] - 1, 0);
  quickSlots[slot] = 0;
  if (e < 0 || e >= kPouchEntries) return 0;
  const int32_t item = possessions->GetPouchItem(e);
  if (item < 1 || item > 29) return 0;
  // An entry has room for one mark, so it must leave any other slot it was in.
  for (uint8_t& q : quickSlots)
    if (q == e + 1) q = 0;
  quickSlots[slot] = static_cast<uint8_t>(e + 1);
  possessions->SetPouchMark(e, slot + 1);
  return 0;
}

int32_t CTCharStatus::GetQuickSlotItem(int32_t slot) const {
  if (!IsPlayer() || !possessions || slot < 0 || slot >= 6 || !quickSlots[slot]) return 0;
  return possessions->GetPouchItem(quickSlots[slot] - 1);
}

int32_t CTCharStatus::GetQuickSlotCount(int32_t slot) const {
  if (!IsPlayer() || !possessions || slot < 0 || slot >= 6 || !quickSlots[slot]) return 0;
  return possessions->GetPouchCount(quickSlots[slot] - 1);
}

// Returns 1 only when an item was really taken. The changed flag is raised for an empty slot too.
int32_t CTCharStatus::UseQuickSlotItem(int32_t slot) {
  if (!IsPlayer() || !possessions || slot < 0 || slot >= 6) return 0;
  flags |= kStatusQuickChanged;
  if (!quickSlots[slot]) return 0;
  const int32_t e = quickSlots[slot] - 1;
  if (!TakePouchItem(e)) return 0;
  // With the stack used up, both sides of the link are dropped; otherwise the slot would point at
  // whatever stack lands in that entry next.
  if (possessions->GetPouchCount(e) == 0) {
    possessions->SetPouchMark(e, 0);
    quickSlots[slot] = 0;
  }
  return 1;
}

void CTCharStatus::SwapQuickSlots(int32_t a, int32_t b) {
  if (!possessions || a < 0 || a >= 6 || b < 0 || b >= 6) return;
  const uint8_t t = quickSlots[a];
  quickSlots[a] = quickSlots[b];
  quickSlots[b] = t;
  // The marks must follow the slots. An empty slot has no entry to mark.
  if (quickSlots[a]) possessions->SetPouchMark(quickSlots[a] - 1, a + 1);
  if (quickSlots[b]) possessions->SetPouchMark(quickSlots[b] - 1, b + 1);
  flags |= kStatusQuickChanged;
}

// Steps through slots 0 to 5 and back to 0, empty ones included. While the cycle is locked the
// cursor stays.
int32_t CTCharStatus::NextQuickSlot() {
  if (!IsQuickSlotCycleLocked()) quickCursor = static_cast<uint8_t>(quickCursor >= 5 ? 0 : quickCursor + 1);
  return quickCursor;
}

void CTCharStatus::ClearQuickSlots() {
  if (!possessions) return;
  for (uint8_t& q : quickSlots) {
    // The marks go before the sort, which moves and merges stacks without knowing about the quick
    // slots.
    if (q) possessions->SetPouchMark(q - 1, 0);
    q = 0;
  }
  possessions->SortPouch();
}

void CTCharStatus::SwapPouchEntries(int32_t a, int32_t b) {
  if (!possessions || a < 0 || a >= kPouchEntries || b < 0 || b >= kPouchEntries) return;
  // The marks travel with the entries, as all four bytes are swapped. Only the entry numbers held
  // in the quick slots still need to be exchanged.
  possessions->SwapPouchEntries(a, b);
  for (uint8_t& q : quickSlots) {
    if (q == a + 1)
      q = static_cast<uint8_t>(b + 1);
    else if (q == b + 1)
      q = static_cast<uint8_t>(a + 1);
  }
}

// Starts a timer only when it stands at 0, so changing the other accessory does not restart one
// already running. Taking the accessory off stops its timer.
void CTCharStatus::CheckRegenAccessories() {
  if (Wears(59)) {
    if (!regenTimer) ApplyItemEffect(59, 0);
  } else {
    regenTimer = 0;
  }
  if (Wears(60)) {
    if (!gaugeRegenTimer) ApplyItemEffect(60, 0);
  } else {
    gaugeRegenTimer = 0;
  }
}

int32_t CTCharStatus::SetAccessory(int32_t slot, int32_t item) {
  if (slot < 0 || slot > 1) return -1;
  // An item outside 1 to 67 empties the slot, and the return value is then 0; -1 is kept for a bad
  // slot.
  accessory[slot] = static_cast<uint8_t>(item >= 1 && item <= 67 ? item : 0);
  CheckRegenAccessories();
  return accessory[slot];
}

int32_t CTCharStatus::GetAccessory(int32_t slot) const { return slot == 0 || slot == 1 ? accessory[slot] : -1; }

void CTCharStatus::SetWeaponFromItem(int32_t item) {
  if (!IsPlayer()) return;
  // Items 68 to 75 become forms 7 to 14, which switch the spirit gauge off. For other items the
  // form is the sword's level.
  SetWeaponForm(item >= 68 && item <= 75 ? item - 61 : GetSwordLevel());
  flags |= kStatusEquipChanged;
}

int32_t CTCharStatus::GetSwordUpgradeIron() const { return GetSwordUpgradeIronOf(GetSwordLevel()); }
int32_t CTCharStatus::GetSwordUpgradeMoney() const { return GetSwordUpgradeMoneyOf(GetSwordLevel()); }

// Raises the level up to 6 and takes neither money nor iron. A special weapon in hand, form 7 or
// above, stays there while the sword behind it improves.
int32_t CTCharStatus::UpgradeSword() {
  const int32_t level = GetSwordLevel();
  if (level >= 6) return 0;
  SetSwordLevel(level + 1);
  if (GetWeaponForm() < 7) SetWeaponForm(level + 1);
  for (int32_t e = 0; possessions && e < kPouchEntries; ++e) {
    const int32_t item = possessions->GetPouchItem(e);
    // The sword's item id rises with its level, so 61 to 66 become 62 to 67. Only the first such
    // entry is changed.
    if (item < 61 || item > 66) continue;
    const int32_t mark = possessions->GetPouchMark(e);
    possessions->SetPouchEntry(e, item + 1, 1);
    possessions->SetPouchMark(e, mark);
    break;
  }
  return 1;
}

// Bit 0 of weapon remembers the find, so the pouch is searched only until item 61 has been seen
// once.
int32_t CTCharStatus::CheckHasSword() {
  if (weapon & 1) return 1;
  if (!possessions || FindPackedEntry(possessions->Bytes() + possessions::kPouch, kPouchEntries, 61) < 0) return 0;
  weapon |= 1;
  return 1;
}

int32_t CTCharStatus::GetMoney() const { return possessions ? possessions->GetMoney() : 0; }
int32_t CTCharStatus::GetIron() const { return possessions ? possessions->GetIron() : 0; }
// A sum too large gives a negative result from SubMoney, which then leaves the balance alone.
bool CTCharStatus::SpendMoney(int32_t n) { return possessions && possessions->SubMoney(n) >= 0; }
bool CTCharStatus::SpendIron(int32_t n) { return possessions && possessions->SubIron(n) >= 0; }
int32_t CTCharStatus::GetTechniqueCount(int32_t id) const { return possessions ? possessions->GetTechnique(id) : 0; }
bool CTCharStatus::RemoveTechnique(int32_t id) {
  // The count must be checked first: SubTechnique answers 0 for an unknown id, which would pass as
  // success.
  return possessions && possessions->GetTechnique(id) > 0 && possessions->SubTechnique(id, 1) >= 0;
}

// One number space for all rewards: 1 to 75 are items, 76 to 244 techniques, 294 money, 295 iron,
// and the rest up to 300 chains. Returns 1 when the reward was given, else 0.
int32_t CTCharStatus::GiveReward(int32_t number, int32_t count) {
  if (!possessions || number < 1) return 0;
  if (number <= 75) {
    if (number != 61) return possessions->AddPouchItem(number, count) < 0 ? 0 : 1;
    for (int32_t e = 0; e < kPouchEntries; ++e) {
      const int32_t item = possessions->GetPouchItem(e);
      if (item >= 61 && item <= 75) possessions->SetPouchMark(e, 0);
    }
    // This has to be asked before the sword is added, because AddPouchItem takes item 68 away when
    // it adds item 61.
    const bool hadSpecial = FindPackedEntry(possessions->Bytes() + possessions::kPouch, kPouchEntries, 68) >= 0;
    if (possessions->AddPouchItem(61, count) < 0) return 0;
    if (hadSpecial) {
      // The special weapon has just left the pouch, so the sword goes back in hand and its entry
      // gets the mark.
      SetWeaponFromItem(61);
      const int32_t e = FindPackedEntry(possessions->Bytes() + possessions::kPouch, kPouchEntries, 61);
      possessions->SetPouchMark(e, 1);
      weapon |= 1;
    }
    return 1;
  }
  if (number <= 244) {
    const int32_t id = number - 75;
    // The result is not used: with 99 copies already held the count stays, yet the chain is still
    // learned and the reward counts as given.
    possessions->AddTechnique(id, count);
    LearnTechniqueChain(id);
    uint32_t notice = GetTechniqueNotice();
    if (!(notice & 1)) SetTechniqueNotice(notice | 3);
    return 1;
  }
  if (number == 294) return possessions->AddMoney(count) >= 0 ? 1 : 0;
  if (number == 295) return possessions->AddIron(count) >= 0 ? 1 : 0;
  if (number <= 300 && chains) {
    // Numbers 245 to 293 become chains 0 to 48, and 296 to 300 become 50 to 54.
    const int32_t global = number <= 293 ? number - 245 : number - 246;
    const int32_t category = GetChainCategory(global);
    const int32_t index = GetChainIndexInCategory(global);
    // A chain that already has a length is owned and is not given again.
    if (chains->GetLength(category, index) != 0) return 0;
    return chains->AddChain(category, index) < kChainListEntries ? 1 : 0;
  }
  return 0;
}

// Differs from GiveReward for chains 245 to 293: one already owned counts as received and gives 1,
// not 0.
int32_t CTCharStatus::GiveRewardCounted(int32_t number, int32_t count) {
  if (number >= 245 && number <= 293 && chains) {
    const int32_t global = number - 245;
    if (chains->GetLength(GetChainCategory(global), GetChainIndexInCategory(global)) != 0) return 1;
  }
  return GiveReward(number, count);
}

void CTCharStatus::GiveBonusRewards(const int32_t* numbers, int32_t n) {
  if (!possessions) return;
  const CTStatusLinks& l = GetStatusLinks();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t r = numbers[i];
    if (r >= 226 && r <= 230) {
      // The special technique comes only with the chain that ends in it.
      if (GiveReward(251 + 7 * (r - 226), 1) == 1) GiveReward(r, 1);
      continue;
    }
    bool owned = FindPackedEntry(possessions->Bytes() + possessions::kPouch, kPouchEntries, r) >= 0;
    // Other bonuses are given once: an item in the pouch or in any storehouse entry is passed
    // over.
    if (!owned && l.storehouseExists())
      for (int32_t s = 0; s < kStoreEntries && !owned; ++s) owned = l.storehouseItem(s) == r;
    if (!owned) GiveReward(r, 1);
  }
}
