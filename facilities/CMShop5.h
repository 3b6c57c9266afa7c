// The smithy (shop type 5): it sells the pieces of ids 69..74 the town
// offers, one at a time, and raises the sword's level for money and iron
// with a short forging sequence.
#pragma once

#include <cstdint>

#include "facilities/CMShopPriceTable.h"
#include "facilities/CMShopScreen.h"

class CMShop5Screen;

using CMShop5State = CMShopState<CMShop5Screen>;

class CMShop5Screen : public CMShopScreen {
 public:
  enum OpenState : int32_t { kIdle = 0, kOpen = 1, kClosed = 2 };
  static constexpr int32_t kListSize = 30;

  CMShop5Screen(CTCharStatus* status, int32_t region);
  ~CMShop5Screen() override;

  CMShopNamePlate* CreateNamePlate() override;
  int32_t GetPrice() override;

  virtual void Open();
  virtual void Close();
  virtual int32_t UpdateShop();
  virtual void ChangeState(CMShop5State* state);
  virtual void SetGoodsListActive(bool on);
  virtual void SetGoodsListVisible(bool on);
  virtual ShopPriceRecord GetSelectedRecord() const;
  virtual void Buy();
  virtual void LayoutMenu();
  virtual void LayoutGoodsList();
  virtual int32_t GetSelectedItem() const;
  virtual int32_t GetUpgradeMoney() const;
  virtual int32_t GetUpgradeIron() const;
  virtual int32_t GetIron() const;
  virtual void UpgradeSword();
  virtual bool CanReceiveSelected() const;
  virtual int32_t GetSwordLevel() const;

  int32_t GetOpenState() const { return openState_; }
  const uint32_t* Goods() const { return goods_; }

 private:
  void Dispatch();
  int32_t Column() const { return ShopPriceColumn(GetRegion()); }

  int32_t openState_ = kIdle;
  CMShop5State* state_ = nullptr;
  uint32_t goods_[kListSize] = {};
};

class CMShop5 : public CMFacilityHandle<CMShop5Screen> {
 public:
  CMShop5(CTCharStatus* status, int32_t region) : CMFacilityHandle(new CMShop5Screen(status, region)) {}
};
