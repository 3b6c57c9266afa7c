// The storehouse counter (shop type 6): money in and out through the amount
// entry, items in and out through the pouch list, the slot list and the
// spinner, and the storehouse's expansion for its fee. The contents are the
// storehouse singleton's.
#pragma once

#include <cstdint>

#include "facilities/CMShopScreen.h"
#include "facilities/CMStorehouseListWindow.h"

class CMStorehouse;
class CMStorehouseScreen;

// The storehouse's dialogue states walk back the way the goods shop's do.
using CMStorehouseState = CMShopStackState<CMStorehouseScreen>;

class CMStorehouseScreen : public CMShopDialogueScreen<CMStorehouseScreen, CMStorehouseState> {
 public:
  static constexpr int32_t kRowIds = 50;

  CMStorehouseScreen(CTCharStatus* status, int32_t region);
  ~CMStorehouseScreen() override;

  CMShopNamePlate* CreateNamePlate() override;
  void DispatchEvents() override;
  void Update() override;
  void ChangeState(CMStorehouseState* next) override;
  void Draw(VtgPacket* packet) override;

  virtual int32_t GetStoredMoney() const;
  virtual void LayoutMenu();
  virtual void BuildDepositList();
  virtual void BuildWithdrawList();
  virtual int32_t GetListIndex() const;
  virtual int32_t GetSlotIndex() const;
  virtual bool CanStoreSelected() const;
  virtual void DepositSelected();
  virtual void WithdrawSelected();
  virtual bool DepositMoney();
  virtual bool WithdrawMoney();
  virtual bool IsStorehouseEmpty() const;
  virtual bool CanAffordAmount() const;
  virtual bool CanTakeSelected() const;
  virtual bool UpgradeStorehouse();
  virtual bool WouldOverflowMoney() const;
  virtual int32_t GetSlotCount() const;
  virtual int32_t GetRowCount() const;
  virtual int32_t GetNextLevelCost() const;
  virtual int32_t GetNextCapacity() const;
  virtual int32_t GetNextMoneyCap() const;
  virtual bool CanUpgrade() const;
  virtual int32_t GetStoredMoney2() const { return GetStoredMoney(); }
  virtual bool IsMoneyFull() const;
  virtual void SetSlotListVisible(bool on);
  virtual void SetSlotListActive(bool on);
  virtual bool HasStorable();
  virtual uint32_t GetSlotCursor() const;
  virtual void SetSlotCursor(uint32_t word);

  CMStorehouseListWindow* SlotList() const { return slots_; }

 private:
  void EnterOpening() override;
  int32_t SlotItem() const;

  uint32_t* rowIds_ = nullptr;
  CMStorehouseListWindow* slots_ = nullptr;
};

class CMStorehouseShop : public CMFacilityHandle<CMStorehouseScreen> {
 public:
  CMStorehouseShop(CTCharStatus* status, int32_t region)
      : CMFacilityHandle(new CMStorehouseScreen(status, region)) {}
};
