// The possessions block and the packed 4-byte entries of pouch and storehouse.
#include "rules/CTPossessions.h"

#include <cstring>

#include "rules/ItemTables.h"
#include "rules/TechniqueTable.h"

using namespace possessions;

namespace {

// The money column is the storehouse's own: the possessions once had a
// lower one (100 at level 0) and refused every save the storehouse let the
// player make above it.
constexpr StoreLevelCaps kStoreCaps[kMaxStoreLevel + 1] = {
    {1000, 100, 10}, {5000, 200, 20}, {10000, 500, 30}, {100000, 1000, 40}, {1000000, 5000, 50}};

// Built byte by byte, so the result depends on neither the host's byte order nor the alignment of
// the entry.
uint16_t EntryId(const uint8_t* e) { return static_cast<uint16_t>(e[0] | e[1] << 8); }
void SetEntryId(uint8_t* e, int32_t id) {
  e[0] = static_cast<uint8_t>(id);
  e[1] = static_cast<uint8_t>(id >> 8);
}

}  // namespace

// Clamping keeps the index inside the table for any level passed in.
const StoreLevelCaps& GetStoreLevelCaps(int32_t level) {
  return kStoreCaps[level < 0 ? 0 : level > kMaxStoreLevel ? kMaxStoreLevel : level];
}

int32_t GetStorehouseMoneyCap(int32_t level) { return static_cast<int32_t>(GetStoreLevelCaps(level).money); }

// Returns the first match counted from the pointer passed in, or -1. As empty entries have id 0,
// searching for 0 finds the first free one.
int32_t FindPackedEntry(const uint8_t* entries, int32_t count, int32_t id) {
  for (int32_t i = 0; i < count; ++i)
    if (EntryId(entries + 4 * i) == id) return i;
  return -1;
}

void SwapPackedEntries(uint8_t* entries, int32_t a, int32_t b) {
  uint8_t t[4];
  std::memcpy(t, entries + 4 * a, 4);
  std::memcpy(entries + 4 * a, entries + 4 * b, 4);
  std::memcpy(entries + 4 * b, t, 4);
}

// Selection sort by rising id with the empty entries last, merging equal stacks along the way.
// Marks move with the swapped entries, but the quick slots are not told, so their links must be
// cleared or renumbered by the caller.
void SortPackedEntries(uint8_t* entries, int32_t count) {
  for (int32_t i = 0; i + 1 < count; ++i) {
    int32_t best = i;
    for (int32_t j = i + 1; j < count; ++j) {
      uint8_t* b = entries + 4 * best;
      uint8_t* e = entries + 4 * j;
      const uint16_t id = EntryId(e);
      if (id == 0) continue;
      if (id == EntryId(b)) {
        // Equal stacks merge into the best one, up to a full stack.
        if (b[2] >= 10) continue;
        // Moves what fits: 7 in the best stack and 5 in the other become 10 and 2.
        const int32_t take = e[2] < 10 - b[2] ? e[2] : 10 - b[2];
        b[2] = static_cast<uint8_t>(b[2] + take);
        e[2] = static_cast<uint8_t>(e[2] - take);
        // An emptied stack becomes a free entry, which the later passes skip.
        if (e[2] == 0) SetEntryId(e, 0);
      } else if (EntryId(b) == 0 || id < EntryId(b)) {
        best = j;
      }
    }
    SwapPackedEntries(entries, best, i);
  }
}

CTPossessions::CTPossessions() { std::memset(bytes_, 0, sizeof bytes_); }

// Each byte is widened to unsigned before the shift; as a plain int, a top byte of 128 or more
// would be shifted into the sign bit.
uint32_t CTPossessions::Get32(int32_t at) const {
  return static_cast<uint32_t>(bytes_[at]) | static_cast<uint32_t>(bytes_[at + 1]) << 8 |
         static_cast<uint32_t>(bytes_[at + 2]) << 16 | static_cast<uint32_t>(bytes_[at + 3]) << 24;
}
uint16_t CTPossessions::Get16(int32_t at) const { return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8); }
void CTPossessions::Set32(int32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void CTPossessions::Set16(int32_t at, uint16_t v) {
  bytes_[at] = static_cast<uint8_t>(v);
  bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Checks everything in a copy and writes to the block only at the end, so a refusal at any point
// changes nothing. The error text is optional.
bool CTPossessions::Load(const uint8_t* data, int32_t size, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (size != kPossessionsSize)
    return fail("possessions: " + std::to_string(size) + " bytes, not " + std::to_string(kPossessionsSize));
  CTPossessions p;
  std::memcpy(p.bytes_, data, kPossessionsSize);
  // The level comes first because the caps for stored money and iron depend on it. It is compared
  // unsigned, so a negative level fails as a huge one.
  const uint32_t level = p.Get32(kStoreLevel);
  if (level > kMaxStoreLevel) return fail("possessions: storehouse level " + std::to_string(level) + " past 4");
  const StoreLevelCaps& caps = GetStoreLevelCaps(static_cast<int32_t>(level));
  if (p.Get32(kMoney) > kMaxMoney) return fail("possessions: carried money past 90000");
  if (p.Get32(kStoredMoney) > caps.money) return fail("possessions: stored money past the storehouse cap");
  if (p.Get16(kIron) > kMaxIron) return fail("possessions: carried iron past 59999");
  if (p.Get16(kStoredIron) > caps.iron) return fail("possessions: stored iron past the storehouse cap");
  for (int32_t id = 1; id <= kTechniqueCount; ++id)
    if (p.bytes_[kTechniques + id - 1] > 99)
      return fail("possessions: technique " + std::to_string(id) + " past 99 copies");
  // Pouch and storehouse lie back to back, 30 entries of 4 bytes from 182 reaching 302, so one
  // loop covers both. Only the names and numbers in the messages tell them apart.
  for (int32_t e = 0; e < kPouchEntries + kStoreEntries; ++e) {
    const uint8_t* entry = p.bytes_ + kPouch + 4 * e;
    const char* where = e < kPouchEntries ? "pouch entry " : "storehouse entry ";
    const int32_t n = e < kPouchEntries ? e : e - kPouchEntries;
    if (EntryId(entry) > kItemCount)
      return fail("possessions: " + std::string(where) + std::to_string(n) + " holds an unknown item");
    if (entry[2] > 10) return fail("possessions: " + std::string(where) + std::to_string(n) + " holds more than 10");
    // The low four bits hold the quick slot + 1, with 0 for none. The high four bits are not
    // checked.
    if (e < kPouchEntries && (entry[3] & 15) > 6)
      return fail("possessions: pouch entry " + std::to_string(n) + " names no quick slot");
  }
  std::memcpy(bytes_, p.bytes_, kPossessionsSize);
  return true;
}

void CTPossessions::Save(uint8_t* out) const { std::memcpy(out, bytes_, kPossessionsSize); }

// Returns the new number of copies, 0 for an unknown id, or -1 when the result would leave 0 to
// 99; the copies then stay as they were.
int32_t CTPossessions::AddTechnique(int32_t id, int32_t n) {
  if (id < 1 || id > kTechniqueCount) return 0;
  const int32_t copies = bytes_[kTechniques + id - 1] + n;
  if (copies >= 100 || copies < 0) return -1;
  bytes_[kTechniques + id - 1] = static_cast<uint8_t>(copies);
  return copies;
}

int32_t CTPossessions::SubTechnique(int32_t id, int32_t n) {
  if (id < 1 || id > kTechniqueCount) return 0;
  const int32_t copies = bytes_[kTechniques + id - 1] - n;
  if (copies < 0 || copies >= 100) return -1;
  bytes_[kTechniques + id - 1] = static_cast<uint8_t>(copies);
  return copies;
}

int32_t CTPossessions::GetTechnique(int32_t id) const {
  return id >= 1 && id <= kTechniqueCount ? bytes_[kTechniques + id - 1] : 0;
}

// Counts which of the first 150 techniques are owned, not how many copies. One owned would round
// down to 0 percent, so it shows as 1.
int32_t CTPossessions::GetCollectionPercent() const {
  int32_t owned = 0;
  for (int32_t id = 1; id <= 150; ++id) owned += bytes_[kTechniques + id - 1] != 0;
  const int32_t percent = owned * 100 / 150;
  return owned > 0 && percent < 1 ? 1 : percent;
}

// Kind 0 is what the player carries, with a fixed limit. Any other kind is the storehouse, whose
// limit grows with its level.
int32_t CTPossessions::MoneyLimit(int32_t kind) const {
  return kind == 0 ? kMaxMoney : static_cast<int32_t>(GetStoreLevelCaps(GetStoreLevel()).money);
}
int32_t CTPossessions::IronLimit(int32_t kind) const {
  return kind == 0 ? kMaxIron : GetStoreLevelCaps(GetStoreLevel()).iron;
}

// All or nothing: past the limit it returns the excess as a negative number and stores nothing.
// Carrying 89950 and adding 100 gives -50. The sum is made in 64 bits so that a large n cannot
// overflow it.
int32_t CTPossessions::AddMoneyKind(int32_t kind, int32_t n) {
  const int32_t at = kind == 0 ? kMoney : kStoredMoney;
  const int64_t value = static_cast<int64_t>(Get32(at)) + n;
  const int32_t limit = MoneyLimit(kind);
  if (value > limit) return static_cast<int32_t>(limit - value);
  if (value < 0) return static_cast<int32_t>(value);
  Set32(at, static_cast<uint32_t>(value));
  return static_cast<int32_t>(value);
}

// Returns the balance that would result and stores it only when it is in range. Taking 50 from 30
// gives -20 and leaves the 30.
int32_t CTPossessions::SubMoneyKind(int32_t kind, int32_t n) {
  const int32_t at = kind == 0 ? kMoney : kStoredMoney;
  const int64_t value = static_cast<int64_t>(Get32(at)) - n;
  if (value >= 0 && value <= MoneyLimit(kind)) Set32(at, static_cast<uint32_t>(value));
  return static_cast<int32_t>(value);
}

// Follows the same rule as AddMoneyKind. The limits must fit the 16-bit field, and the carried one
// of 59999 does.
int32_t CTPossessions::AddIronKind(int32_t kind, int32_t n) {
  const int32_t at = kind == 0 ? kIron : kStoredIron;
  const int32_t value = Get16(at) + n;
  const int32_t limit = IronLimit(kind);
  if (value > limit) return limit - value;
  if (value < 0) return value;
  Set16(at, static_cast<uint16_t>(value));
  return value;
}

int32_t CTPossessions::SubIronKind(int32_t kind, int32_t n) {
  const int32_t at = kind == 0 ? kIron : kStoredIron;
  const int32_t value = Get16(at) - n;
  if (value >= 0 && value <= IronLimit(kind)) Set16(at, static_cast<uint16_t>(value));
  return value;
}

// Fills stacks of the item in pouch order, then opens new ones. With a limit of 10, adding 5 to a
// single unmarked stack of 8 fills it and puts 3 in a free entry. The result is the count of the
// last stack touched, not the total; a negative one means not everything fitted, though what was
// already placed stays.
int32_t CTPossessions::AddPouchItem(int32_t item, int32_t n) {
  if (item == 61) {
    // The sword replaces item 68, which leaves the pouch before the arguments are checked.
    // GiveReward looks for it beforehand for this reason.
    const int32_t e = FindPackedEntry(bytes_ + kPouch, kPouchEntries, 68);
    if (e >= 0) TakePouchCount(e, 1);
  }
  if (n < 1 || item < 1 || item > kItemCount) return -1;
  const int32_t limit = GetItemStackLimit(item);
  int32_t cur = -1;
  while (n > 0) {
    // Stacks with a quick slot mark are passed over, so the new items go to unmarked ones.
    if (cur >= 0 && Pouch(cur)[2] < limit && (Pouch(cur)[3] & 15) == 0) {
      const int32_t sum = Pouch(cur)[2] + n;
      if (sum > limit) {
        Pouch(cur)[2] = static_cast<uint8_t>(limit);
        n = sum - limit;
        continue;
      }
      Pouch(cur)[2] = static_cast<uint8_t>(sum);
      return sum;
    }
    if (++cur >= kPouchEntries) return -n;
    int32_t p = FindPackedEntry(Pouch(cur), kPouchEntries - cur, item);
    // The search began at cur, so its result is turned back into an index of the whole pouch.
    if (p >= 0) p += cur;
    // Nothing comes after the last entry, so when that one is full the search counts as failed and
    // a new stack is opened.
    if (p == kPouchEntries - 1 && Pouch(p)[2] >= limit) p = -1;
    if (p >= 0) {
      cur = p;
      continue;
    }
    // The free entry is looked for from the start of the pouch, not from cur. It is set up with a
    // count of 0, and the next round of the loop fills it.
    const int32_t empty = FindPackedEntry(Pouch(0), kPouchEntries, 0);
    if (empty < 0) return -1;
    SetEntryId(Pouch(empty), item);
    Pouch(empty)[2] = 0;
    Pouch(empty)[3] = 0;
    cur = empty;
  }
  return -1;
}

// Forces the count into 0 to 10 and turns an unknown item into 0. The mark is left as it was, so a
// quick slot link survives the change.
int32_t CTPossessions::SetPouchEntry(int32_t e, int32_t item, int32_t n) {
  if (e < 0 || e >= kPouchEntries) return -1;
  const int32_t count = n < 0 ? 0 : n > 10 ? 10 : n;
  SetEntryId(Pouch(e), item < 0 || item > kItemCount ? 0 : item);
  Pouch(e)[2] = static_cast<uint8_t>(count);
  return count;
}

// Returns what is left, or a negative number with the entry unchanged when it holds too few. At 0
// the id is cleared to free the entry, but the mark stays, and UseQuickSlotItem clears it itself.
int32_t CTPossessions::TakePouchCount(int32_t e, int32_t n) {
  if (e < 0 || e >= kPouchEntries) return -1;
  const int32_t count = Pouch(e)[2] - n;
  if (count < 0) return -n;
  if (count > 10) return -1;
  Pouch(e)[2] = static_cast<uint8_t>(count);
  if (count == 0) SetEntryId(Pouch(e), 0);
  return count;
}

int32_t CTPossessions::GetPouchItem(int32_t e) const { return e >= 0 && e < kPouchEntries ? EntryId(Pouch(e)) : -1; }
int32_t CTPossessions::GetPouchCount(int32_t e) const { return e >= 0 && e < kPouchEntries ? Pouch(e)[2] : 0; }

void CTPossessions::SetPouchMark(int32_t e, int32_t mark) {
  // Only the low four bits are the mark; the high four are carried over.
  if (e >= 0 && e < kPouchEntries) Pouch(e)[3] = static_cast<uint8_t>((Pouch(e)[3] & 0xF0) | (mark & 15));
}
int32_t CTPossessions::GetPouchMark(int32_t e) const { return e >= 0 && e < kPouchEntries ? Pouch(e)[3] & 15 : 0; }

void CTPossessions::SortPouch() { SortPackedEntries(bytes_ + kPouch, kPouchEntries); }

void CTPossessions::SwapPouchEntries(int32_t a, int32_t b) {
  if (a >= 0 && a < kPouchEntries && b >= 0 && b < kPouchEntries) SwapPackedEntries(bytes_ + kPouch, a, b);
}

// Puts the stack in a fresh entry without topping up one of the same item; SortStore merges them
// later. Only the entries open at the current level are searched, which is 10 at level 0. With no
// free entry it returns -1, and for more than 10 items -n.
int32_t CTPossessions::AddStoredItem(int32_t item, int32_t n) {
  const int32_t e = FindPackedEntry(bytes_ + kStore, GetStoreLevelCaps(GetStoreLevel()).items, 0);
  if (e < 0) return -1;
  if (n >= 11) return -n;
  if (n < 0) return n;
  uint8_t* entry = bytes_ + kStore + 4 * e;
  SetEntryId(entry, item < 0 || item > kItemCount ? 0 : item);
  entry[2] = static_cast<uint8_t>(n);
  return n;
}

int32_t CTPossessions::GetStoredItem(int32_t e) const {
  return e >= 0 && e < kStoreEntries ? EntryId(bytes_ + kStore + 4 * e) : 0;
}
int32_t CTPossessions::GetStoredCount(int32_t e) const {
  return e >= 0 && e < kStoreEntries ? bytes_[kStore + 4 * e + 2] : 0;
}

// Sorts only the entries the level opens, the same range AddStoredItem fills.
void CTPossessions::SortStore() { SortPackedEntries(bytes_ + kStore, GetStoreLevelCaps(GetStoreLevel()).items); }

// A level out of range is clamped here, whereas Load refuses the whole block for it.
void CTPossessions::SetStoreLevel(int32_t level) {
  Set32(kStoreLevel, static_cast<uint32_t>(level < 0 ? 0 : level > kMaxStoreLevel ? kMaxStoreLevel : level));
}
