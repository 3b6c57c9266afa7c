// The destination service: one trip at a flat 300 to one of the towns its
// caller switches on, reported back through the handle.
#pragma once

#include <cstdint>

#include "facilities/CMShopScreen.h"

class CMShop3Screen;

using CMShop3State = CMShopState<CMShop3Screen>;

class CMShop3Screen : public CMShopDialogueScreen<CMShop3Screen, CMShop3State> {
 public:
  static constexpr int32_t kNone = 6;  // no trip bought; also the leave row's entry
  static constexpr int32_t kPrice = 300;

  // The options are not owned and must outlive the screen; null offers no town.
  CMShop3Screen(CTCharStatus* status, const CMShop3Options* options, int32_t region);
  ~CMShop3Screen() override;

  CMShopNamePlate* CreateNamePlate() override;
  void DispatchEvents() override;
  int32_t GetPrice() override { return kPrice; }

  virtual void BuildMenu();
  virtual void SetSelectedRow(int32_t row) { selectedRow_ = row; }
  virtual void PayPrice();
  virtual int32_t GetLeaveRow() const { return leaveRow_; }
  virtual int32_t GetChosen() const { return chosen_; }
  virtual void SetChosen(int32_t entry) { chosen_ = entry; }
  virtual void ResolveChoice();

  int32_t RowEntry(int32_t row) const { return row >= 0 && row < 7 ? rowMap_[row] : -1; }

 private:
  void EnterOpening() override;

  const CMShop3Options* options_;
  int32_t selectedRow_ = 0;
  int32_t leaveRow_ = 0;
  int32_t chosen_ = kNone;
  int32_t rowMap_[7] = {-1, -1, -1, -1, -1, -1, -1};
};

class CMShop3 : public CMFacilityHandle<CMShop3Screen> {
 public:
  CMShop3(CTCharStatus* status, const CMShop3Options* options, int32_t region)
      : CMFacilityHandle(new CMShop3Screen(status, options, region)) {}
  int32_t GetChosen() const { return GetScreen()->GetChosen(); }
  // 0..5 a town, 6 none: the event command reads anything past 5 as none.
  int32_t GetChosenEntry() override { return GetChosen(); }
};
