// The goods shop of shop types 0 and 1: buying the town's goods and selling
// from the pouch, through a dialogue of single state objects that save and
// restore the list cursor and the quantity on the screen's cursor stack.
#pragma once

#include <cstdint>

#include "facilities/CMShopPriceTable.h"
#include "facilities/CMShopScreen.h"

class CMGoodsShopScreen;

using CMGoodsShopState = CMShopStackState<CMGoodsShopScreen>;

class CMGoodsShopScreen : public CMShopDialogueScreen<CMGoodsShopScreen, CMGoodsShopState> {
 public:
  static constexpr int32_t kListSize = 30;

  // goodsSet 0 offers ids 1..29, 1 ids 30..60; any other value counts as 0.
  CMGoodsShopScreen(CTCharStatus* status, int32_t goodsSet, int32_t region);
  ~CMGoodsShopScreen() override;

  CMShopNamePlate* CreateNamePlate() override;
  void DispatchEvents() override;
  void Close() override;
  void ChangeState(CMGoodsShopState* next) override;
  int32_t GetPrice() override;

  virtual int32_t GetListIndex() const;
  virtual ShopPriceRecord GetBuyRecord() const;
  virtual void Buy();
  virtual void Sell();
  virtual int32_t GetSellTotal() const;
  virtual void LayoutMainMenu();
  virtual void BuildBuyListWindow();
  virtual void BuildSellListWindow();
  virtual bool HasSellList() const;
  virtual int32_t GetBuyItem() const;
  virtual int32_t GetSellItem() const;
  virtual int32_t GetSellCount() const;
  virtual bool CanReceiveBuy() const;

  int32_t GetGoodsSet() const { return goodsSet_; }
  const uint32_t* BuyList() const { return buy_; }

 private:
  void EnterOpening() override;
  int32_t Column() const { return ShopPriceColumn(GetRegion()); }

  uint32_t buy_[kListSize] = {};
  uint32_t sellIds_[kListSize] = {};
  int32_t goodsSet_ = 0;
};

// The shop's handle; the screen works on the given status.
class CMGoodsShop : public CMFacilityHandle<CMGoodsShopScreen> {
 public:
  CMGoodsShop(CTCharStatus* status, int32_t goodsSet, int32_t region)
      : CMFacilityHandle(new CMGoodsShopScreen(status, goodsSet, region)) {}
  static CMGoodsShop* Factory(CTCharStatus* status, int32_t goodsSet, int32_t region) {
    return new CMGoodsShop(status, goodsSet, region);
  }
};
