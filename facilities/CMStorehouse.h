// The town storehouse: a level 0..4 that sets how many item slots and how
// much money it may hold, up to 50 slots of {item id, count} and the stored
// money. One instance at most, made by the field game process; the
// storehouse counter, the amount entry and the save data work on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int32_t kStorehouseSlots = 50;

class CMStorehouse {
 public:
  struct Slot {
    uint32_t item;  // 0: empty
    uint16_t count;
  };

  static void Create();  // nothing when one exists
  static CMStorehouse* Get();  // null when none exists
  static void Destroy();
  static bool Exists();

  CMStorehouse() = default;
  virtual ~CMStorehouse() = default;

  // Items arrive only as ids 1..75, at most one stack at a time: anything
  // else is refused. What finds no slot is dropped (ask CanAddItems first).
  void AddItem(int32_t item, int32_t count);
  // Whether items remain in the slot; an emptied slot re-sorts the rest.
  bool RemoveItem(int32_t slot, int32_t count);
  int32_t GetItemId(int32_t slot) const;     // 0 outside the level's slots
  int32_t GetItemCount(int32_t slot) const;  // -1 outside the level's slots

  virtual void Clear();
  // Money stays within 0 and the level's cap.
  virtual int32_t AddMoney(int32_t amount);
  virtual bool SubMoney(int32_t amount);
  virtual int32_t GetMoney() const { return money_; }
  virtual bool Upgrade();  // the fee is the caller's
  virtual bool CanAddMoney(int32_t amount) const;
  virtual bool CanAddItems(int32_t item, int32_t count) const;
  virtual int32_t GetCapacityOfLevel(int32_t level) const;
  virtual int32_t GetNextLevelCost() const;
  virtual int32_t GetNextCapacity() const;
  virtual int32_t GetNextMoneyCap() const;
  virtual bool CanUpgrade() const { return level_ < GetMaxLevel(); }
  virtual int32_t GetLevel() const { return level_; }
  virtual int32_t GetMaxLevel() const { return 4; }
  virtual bool IsMoneyFull() const { return money_ == GetMoneyCap(); }
  virtual int32_t GetMoneyCap() const;

  int32_t GetCapacity() const { return GetCapacityOfLevel(level_); }

 private:
  void Sort();

  int32_t level_ = 0;
  Slot slots_[kStorehouseSlots] = {};
  int32_t money_ = 0;
};

// Rebuilds the storehouse from a 508-byte possessions block the way a load
// does: clear, one upgrade per saved level, the saved money, then every
// saved entry with an id and a count, in order. False with the reason for a
// block of another size, which leaves the storehouse as it was.
bool RestoreStorehouse(CMStorehouse& store, const uint8_t* block, size_t size, std::string* error);
