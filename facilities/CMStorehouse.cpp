// The storehouse contents and their restore from the save's possessions.
#include "facilities/CMStorehouse.h"

#include <algorithm>

#include "rules/CTPossessions.h"
#include "rules/ItemTables.h"

namespace {

// What it costs to reach each level from the one below.
constexpr int32_t kLevelFee[kMaxStoreLevel + 1] = {0, 500, 1000, 2000, 4000};

CMStorehouse* g_store = nullptr;

// On the top level this stays on the last row, so a lookup in kLevelFee can't run past the array:
// level 1 gives row 2, whose fee is 1000.
int32_t NextRow(int32_t level) { return std::min(level + 1, kMaxStoreLevel); }

// Put together byte by byte, low byte first, so p needs no alignment: 0x10 0x27 0 0 reads as
// 10000.
uint32_t Read32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

void CMStorehouse::Create() {
  if (!g_store) g_store = new CMStorehouse;
}
CMStorehouse* CMStorehouse::Get() { return g_store; }
void CMStorehouse::Destroy() {
  delete g_store;
  g_store = nullptr;
}
bool CMStorehouse::Exists() { return g_store != nullptr; }

// Only the slots within the level's capacity are ordered: ids 5, 0, 3 become 3, 5, 0. Callers may
// therefore take an empty slot 0 to mean an empty storehouse.
void CMStorehouse::Sort() {
  // Empty slots go last; the order within one id is free.
  std::sort(slots_, slots_ + GetCapacity(), [](const Slot& a, const Slot& b) {
    if (a.item == b.item) return false;
    if (a.item == 0) return false;
    if (b.item == 0) return true;
    return a.item < b.item;
  });
}

// One pass tops up stacks of the same id and puts the rest in the first empty slot; since Sort
// keeps empty slots last, the partial stacks come first. With a limit of 10 and a stack of 8,
// adding 5 gives 10 and a new stack of 3.
void CMStorehouse::AddItem(int32_t item, int32_t count) {
  if (item < 1 || item > kItemCount) return;
  const int32_t limit = GetItemStackLimit(item);
  // An empty slot takes the whole count, so a restored save keeps its stacks.
  int32_t left = static_cast<uint16_t>(count);
  if (left == 0) return;
  const int32_t capacity = GetCapacity();
  for (int32_t s = 0; s < capacity && left > 0; ++s) {
    Slot& slot = slots_[s];
    if (slot.item == 0) {
      slot = {static_cast<uint32_t>(item), static_cast<uint16_t>(left)};
      left = 0;
    } else if (slot.item == static_cast<uint32_t>(item) && slot.count < limit) {
      const int32_t take = std::min(left, limit - slot.count);
      slot.count = static_cast<uint16_t>(slot.count + take);
      left -= take;
    }
  }
  Sort();
}

// False covers both a bad or empty slot and a slot this call has just emptied, so it doesn't mean
// that nothing was taken. Taking 3 of 7 leaves 4 and returns true; taking 7 or more clears the
// slot. A negative count takes nothing.
bool CMStorehouse::RemoveItem(int32_t slot, int32_t count) {
  if (slot < 0 || slot >= GetCapacity() || slots_[slot].item == 0) return false;
  Slot& s = slots_[slot];
  if (s.count - std::max(count, 0) > 0) {
    s.count = static_cast<uint16_t>(s.count - std::max(count, 0));
    return true;
  }
  s = {};
  // Closes the gap, which can move other stacks: slot indexes read before this call may now name
  // other items.
  Sort();
  return false;
}

int32_t CMStorehouse::GetItemId(int32_t slot) const {
  return slot >= 0 && slot < GetCapacity() ? static_cast<int32_t>(slots_[slot].item) : 0;
}

int32_t CMStorehouse::GetItemCount(int32_t slot) const {
  return slot >= 0 && slot < GetCapacity() ? slots_[slot].count : -1;
}

void CMStorehouse::Clear() {
  level_ = 0;
  money_ = 0;
  std::fill(std::begin(slots_), std::end(slots_), Slot{});
}

// No cap here: callers ask CanAddMoney first, and a restored save may hold
// more than its level's cap.
int32_t CMStorehouse::AddMoney(int32_t amount) {
  // The sum is made in 64 bits so it can't wrap before the clamp; a negative amount stops at 0.
  money_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{money_} + amount, 0, INT32_MAX));
  return money_;
}

// All or nothing: taking 500 from 300 fails and leaves the 300.
bool CMStorehouse::SubMoney(int32_t amount) {
  const int64_t left = int64_t{money_} - amount;
  if (left < 0) return false;
  money_ = static_cast<int32_t>(left);
  return true;
}

bool CMStorehouse::Upgrade() {
  if (!CanUpgrade()) return false;
  ++level_;
  return true;
}

bool CMStorehouse::CanAddMoney(int32_t amount) const { return int64_t{money_} + amount <= GetMoneyCap(); }

// One empty slot is enough for any count, as AddItem puts the whole rest there. Otherwise the room
// in matching stacks is summed: with a limit of 10, stacks of 8 and 9 take 3 more but not 4.
bool CMStorehouse::CanAddItems(int32_t item, int32_t count) const {
  const int32_t limit = GetItemStackLimit(item);
  const int32_t capacity = GetCapacity();
  if (capacity < 1) return count == 0;
  int32_t room = 0;
  for (int32_t s = 0; s < capacity; ++s) {
    if (slots_[s].item == 0) return true;
    if (slots_[s].item == static_cast<uint32_t>(item) && slots_[s].count < limit) room += limit - slots_[s].count;
  }
  return room >= count;
}

int32_t CMStorehouse::GetCapacityOfLevel(int32_t level) const { return GetStoreLevelCaps(level).items; }
int32_t CMStorehouse::GetNextLevelCost() const { return kLevelFee[NextRow(level_)]; }
int32_t CMStorehouse::GetNextCapacity() const { return GetCapacityOfLevel(NextRow(level_)); }
int32_t CMStorehouse::GetNextMoneyCap() const {
  return GetStorehouseMoneyCap(NextRow(level_));
}
int32_t CMStorehouse::GetMoneyCap() const { return GetStorehouseMoneyCap(level_); }

bool RestoreStorehouse(CMStorehouse& store, const uint8_t* block, size_t size, std::string* error) {
  if (size != static_cast<size_t>(kPossessionsSize)) {
    if (error) *error = "possessions block of " + std::to_string(size) + " bytes, not " + std::to_string(kPossessionsSize);
    return false;
  }
  // Comes after the size check, so a refused block changes nothing. The level must be restored
  // before the items, because AddItem reaches only the slots the current level opens.
  store.Clear();
  // Upgrade stops at the top level, so a wild saved level costs four calls.
  const uint32_t level = Read32(block + possessions::kStoreLevel);
  for (uint32_t i = 0; i < level && store.CanUpgrade(); ++i) store.Upgrade();
  // A saved value above INT32_MAX is held there; the cast would otherwise turn it negative and
  // AddMoney would clamp it to 0.
  store.AddMoney(static_cast<int32_t>(std::min<uint32_t>(Read32(block + possessions::kStoredMoney), INT32_MAX)));
  for (int32_t e = 0; e < kStoreEntries; ++e) {
    const uint8_t* entry = block + possessions::kStore + 4 * e;
    // Each entry is four bytes: the id in two, low byte first, then a one-byte count. The fourth
    // isn't read.
    const int32_t item = entry[0] | (entry[1] << 8);
    if (item != 0 && entry[2] != 0) store.AddItem(item, entry[2]);
  }
  return true;
}
