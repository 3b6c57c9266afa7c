// Everything the player owns: carried and stored money and iron, technique
// copies, the 30-stack pouch and the storehouse entries. Held as the 508
// little-endian bytes the save block copies raw; every field is read and
// written through its offset, never through a host struct.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t kPossessionsSize = 508;
inline constexpr int32_t kPouchEntries = 30;
inline constexpr int32_t kStoreEntries = 50;
inline constexpr int32_t kMaxMoney = 90000;
inline constexpr int32_t kMaxIron = 59999;
inline constexpr int32_t kMaxStoreLevel = 4;

// Byte offsets of the block.
namespace possessions {
inline constexpr int32_t kMoney = 0;         // u32
inline constexpr int32_t kStoredMoney = 4;   // u32
inline constexpr int32_t kIron = 8;          // u16
inline constexpr int32_t kStoredIron = 10;   // u16
inline constexpr int32_t kTechniques = 12;   // 169 x u8, id n at 11 + n
inline constexpr int32_t kPouch = 182;       // 30 x {u16 id, u8 count, u8 mark}
inline constexpr int32_t kStore = 302;       // 50 x {u16 id, u8 count, u8 reserved}
inline constexpr int32_t kStoreLevel = 504;  // u32
}  // namespace possessions

struct StoreLevelCaps {
  uint32_t money;
  uint16_t iron;
  uint8_t items;
};
const StoreLevelCaps& GetStoreLevelCaps(int32_t level);  // clamped to 0..4
// The money the storehouse itself may hold at a level (clamped to 0..4),
// which is what the save's stored money carries: above the possessions'
// own caps at levels 0 and 1.
int32_t GetStorehouseMoneyCap(int32_t level);

// 4-byte entries {u16 id, u8 count, u8 mark} over raw bytes.
int32_t FindPackedEntry(const uint8_t* entries, int32_t count, int32_t id);
void SortPackedEntries(uint8_t* entries, int32_t count);
void SwapPackedEntries(uint8_t* entries, int32_t a, int32_t b);

class CTPossessions {
 public:
  CTPossessions();

  // The raw block for the save code. Load takes 508 bytes whose every value
  // lies in its range; anything else is refused with the reason and the
  // block is left as it was.
  const uint8_t* Bytes() const { return bytes_; }
  bool Load(const uint8_t* data, int32_t size, std::string* error);
  void Save(uint8_t* out) const;

  int32_t AddTechnique(int32_t id, int32_t n);
  int32_t SubTechnique(int32_t id, int32_t n);
  int32_t GetTechnique(int32_t id) const;  // copies, 0 for ids outside 1..169
  int32_t GetCollectionPercent() const;

  int32_t AddMoneyKind(int32_t kind, int32_t n);
  int32_t SubMoneyKind(int32_t kind, int32_t n);
  int32_t AddIronKind(int32_t kind, int32_t n);
  int32_t SubIronKind(int32_t kind, int32_t n);
  int32_t AddMoney(int32_t n) { return AddMoneyKind(0, n); }
  int32_t SubMoney(int32_t n) { return SubMoneyKind(0, n); }
  int32_t AddIron(int32_t n) { return AddIronKind(0, n); }
  int32_t SubIron(int32_t n) { return SubIronKind(0, n); }
  int32_t AddStoredMoney(int32_t n) { return AddMoneyKind(1, n); }
  int32_t SubStoredMoney(int32_t n) { return SubMoneyKind(1, n); }
  int32_t AddStoredIron(int32_t n) { return AddIronKind(1, n); }
  int32_t SubStoredIron(int32_t n) { return SubIronKind(1, n); }
  int32_t GetMoney() const { return static_cast<int32_t>(Get32(possessions::kMoney)); }
  int32_t GetStoredMoney() const { return static_cast<int32_t>(Get32(possessions::kStoredMoney)); }
  int32_t GetIron() const { return Get16(possessions::kIron); }
  int32_t GetStoredIron() const { return Get16(possessions::kStoredIron); }

  int32_t AddPouchItem(int32_t item, int32_t n);
  int32_t SetPouchEntry(int32_t e, int32_t item, int32_t n);
  int32_t TakePouchCount(int32_t e, int32_t n);
  int32_t GetPouchItem(int32_t e) const;   // -1 outside 0..29
  int32_t GetPouchCount(int32_t e) const;  // 0 outside 0..29
  void SetPouchMark(int32_t e, int32_t mark);
  int32_t GetPouchMark(int32_t e) const;
  void SortPouch();
  void SwapPouchEntries(int32_t a, int32_t b);

  int32_t AddStoredItem(int32_t item, int32_t n);
  int32_t GetStoredItem(int32_t e) const;  // 0 outside 0..49
  int32_t GetStoredCount(int32_t e) const;
  void SortStore();
  int32_t GetStoreLevel() const { return static_cast<int32_t>(Get32(possessions::kStoreLevel)); }
  void SetStoreLevel(int32_t level);  // clamped to 0..4

 private:
  uint32_t Get32(int32_t at) const;
  uint16_t Get16(int32_t at) const;
  void Set32(int32_t at, uint32_t v);
  void Set16(int32_t at, uint16_t v);
  uint8_t* Pouch(int32_t e) { return bytes_ + possessions::kPouch + 4 * e; }
  const uint8_t* Pouch(int32_t e) const { return bytes_ + possessions::kPouch + 4 * e; }
  int32_t MoneyLimit(int32_t kind) const;
  int32_t IronLimit(int32_t kind) const;

  uint8_t bytes_[kPossessionsSize];
};
