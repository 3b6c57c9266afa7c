// The stat-down cure: three grades of treatment at the town's prices, each
// with its own chance, paid before the draw and kept when it fails.
#pragma once

#include <cstdint>

#include "facilities/CMShopScreen.h"

class CMShop2Screen;

using CMShop2State = CMShopState<CMShop2Screen>;

class CMShop2Screen : public CMShopDialogueScreen<CMShop2Screen, CMShop2State> {
 public:

  CMShop2Screen(CTCharStatus* status, int32_t region);
  ~CMShop2Screen() override;

  CMShopNamePlate* CreateNamePlate() override;
  void DispatchEvents() override;
  int32_t GetPrice() override;

  virtual bool HasStatDown() const;
  virtual void LayoutMenu();
  virtual bool TryCure();
  virtual bool SetGrade(int32_t n);
  virtual void PayPrice();

  int32_t GetGrade() const { return grade_; }
  int32_t GetCureChance(int32_t grade) const { return grade >= 0 && grade < 3 ? chance_[grade] : 0; }
  // The debug name of the event the last dispatch handed on ("end msg",
  // "act", "cnt", "endanim", "press btn"), or null.
  const char* LastEvent() const { return lastEvent_; }

 private:
  void EnterOpening() override;
  int32_t chance_[3] = {};
  int32_t grade_ = 0;
  const char* lastEvent_ = nullptr;
};

class CMShop2 : public CMFacilityHandle<CMShop2Screen> {
 public:
  CMShop2(CTCharStatus* status, int32_t region) : CMFacilityHandle(new CMShop2Screen(status, region)) {}
};
