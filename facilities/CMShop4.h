// The inn: a rest behind a fade to black with the music faded out and a
// jingle, after which the hero's HP is full and the field starts its area
// music afresh; or one of the town's seven refreshments and its effect.
#pragma once

#include <cstdint>

#include "facilities/CMShopScreen.h"

class CMShop4Screen;

using CMShop4State = CMShopState<CMShop4Screen>;

class CMShop4Screen : public CMShopDialogueScreen<CMShop4Screen, CMShop4State> {
 public:
  static constexpr int32_t kRefreshments = 7;  // per region

  CMShop4Screen(CTCharStatus* status, int32_t region);
  ~CMShop4Screen() override;

  CMShopNamePlate* CreateNamePlate() override;
  void DispatchEvents() override;
  int32_t GetPrice() override { return 100; }  // no state asks it

  virtual int32_t GetRestPrice() const { return restPrice_; }
  virtual int32_t GetRefreshmentPrice(int32_t entry) const;
  virtual int32_t GetRefreshmentEntry(int32_t i) const { return base_ + i; }
  virtual void LayoutMenu();
  virtual void LayoutRefreshmentList();
  virtual int32_t GetListIndex() const;
  virtual void HealAndRefresh();
  virtual void ApplySelected();

  // The table row the town's refreshments are read from (towns 4 and 5
  // read town 3's).
  int32_t MenuRegion() const { return (base_ - 1) / kRefreshments; }

 private:
  void EnterOpening() override;

  int16_t restPrice_ = 0;
  int32_t base_ = 1;
};

class CMShop4 : public CMFacilityHandle<CMShop4Screen> {
 public:
  CMShop4(CTCharStatus* status, int32_t region) : CMFacilityHandle(new CMShop4Screen(status, region)) {}
};
