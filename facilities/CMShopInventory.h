// The facilities' view of the player's status: the lists of pouch items that
// may be sold or stored, priced through the price table, and the purchases,
// sales, money changes, healing and sword upgrade done on the status.
#pragma once

#include <cstdint>

#include "facilities/CMShopPriceTable.h"

class CTCharStatus;

inline constexpr int32_t kShopListRows = 30;

struct ShopListEntry {
  uint32_t item;  // 0 ends the list
  uint8_t count;
  uint16_t pouch;  // the pouch entry the row stands for
};

class CMShopInventory {
 public:
  // Neither is owned; without a table every record reads as zeros.
  CMShopInventory(CTCharStatus* status, const CMShopPriceTable* prices);
  virtual ~CMShopInventory();
  CMShopInventory(const CMShopInventory&) = delete;
  CMShopInventory& operator=(const CMShopInventory&) = delete;

  virtual int32_t Buy(int32_t item, int32_t count, int32_t price);
  virtual void Sell(int32_t count, int32_t amount, int32_t row);
  virtual bool CanAfford(int32_t amount) const;
  virtual int32_t AlwaysOne() const { return 1; }
  virtual void BuildSellList();
  virtual void BuildStoreList();
  virtual int32_t GetItem(int32_t row) const;  // 0 past the end
  virtual int32_t GetCount(int32_t row) const;
  virtual int32_t GetSellPrice(int32_t row, int32_t count, int32_t region) const;
  virtual int32_t GetMoney() const;
  virtual ShopPriceRecord GetRecord(int32_t row) const;
  virtual bool HasList() const;
  virtual bool HasStatDown() const;
  virtual int32_t CureStatDown(int32_t chance);
  virtual bool SpendMoney(int32_t amount);
  virtual void HealFull();
  virtual int32_t GetSwordUpgradeMoney() const;
  virtual int32_t GetSwordUpgradeIron() const;
  virtual int32_t GetIron() const;
  virtual void UpgradeSword();
  virtual int32_t Give(int32_t item, int32_t count);
  virtual void Take(int32_t count, int32_t row);
  virtual void GiveMoney(int32_t amount);
  virtual bool CanReceive(int32_t item, int32_t count) const;
  virtual int32_t GetSwordLevel() const;
  virtual void ApplyRefreshment(int32_t n);
  virtual bool HasStorable() const;
  virtual void CheckHasSword();

  CTCharStatus* Status() const { return status_; }
  const ShopListEntry& Row(int32_t row) const { return list_[row]; }

 private:
  ShopPriceRecord RecordOf(int32_t item) const;
  void Build(bool store);
  bool InList(int32_t row) const { return row >= 0 && row < kShopListRows; }

  CTCharStatus* status_;
  const CMShopPriceTable* prices_;
  ShopListEntry* list_;
};
