// The invisible escort object of the maps where a party member goes along
// (17, 48, 80): it follows that member and swings the field's camera so the
// player and the member stay in view, and ends when the member dies.
#pragma once

#include "enemies/CTLargeEnemy.h"

class CTValObj;

namespace enemies {

class CTMoonObj final : public CTLargeEnemy {
 public:
  enum : uint32_t { kWait = 0, kFollow = 1 };

  CTMoonObj(VtgModelFile* model, CMPictureList* pictures, CMPackage* chain);

  void Think() override {}
  void OnHit() override {}
  void UpdateExtras() override {}

  uint32_t StateWait();
  uint32_t StateFollow();

  ::CTValObj* m_pPartner = nullptr;
};

}  // namespace enemies
