// The smithy (shop type 5): it sells the pieces of ids 69..74 the town
// offers, one at a time, and raises the sword's level for money and iron
// with a short forging sequence.
#pragma once

#include <cstdint>

#include "facilities/CMShopPriceTable.h"
#include "facilities/CMShopScreen.h"

class CMShop5Screen;

using CMShop5State = CMShopState<CMShop5Screen>;

class CMShop5Screen : public CMShopDialogueScreen<CMShop5Screen, CMShop5State> {
 public:
  static constexpr int32_t kListSize = 30;

  CMShop5Screen(CTCharStatus* status, int32_t region);
  ~CMShop5Screen() override;

  CMShopNamePlate* CreateNamePlate() override;
  void DispatchEvents() override;
  void Close() override;
  int32_t GetPrice() override;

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

  const uint32_t* Goods() const { return goods_; }

 private:
  void EnterOpening() override;
  int32_t Column() const { return ShopPriceColumn(GetRegion()); }

  uint32_t goods_[kListSize] = {};
};

class CMShop5 : public CMFacilityHandle<CMShop5Screen> {
 public:
  CMShop5(CTCharStatus* status, int32_t region) : CMFacilityHandle(new CMShop5Screen(status, region)) {}
};
