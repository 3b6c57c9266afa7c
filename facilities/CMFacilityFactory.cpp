#include "facilities/CMFacilityFactory.h"

#include "facilities/CMGoodsShop.h"
#include "facilities/CMShop5.h"
#include "rules/CTCharStatus.h"

namespace {

// Stands for the facilities still to come, so that a script opening one
// goes on.
class CMFacilityPlaceholder final : public CMFacilityScreen {
 public:
  void Draw(VtgPacket* packet) override { (void)packet; }
};

}  // namespace

CMFacilityScreen* NewFacilityFor(CTCharStatus* status, int32_t type, int32_t region, const CMShop3Options* options) {
  (void)options;
  if (type < 0 || type > 6) return nullptr;
  // Without a player there is nobody to trade with.
  if (!status) return new CMFacilityPlaceholder;
  switch (type) {
    case 0:
    case 1: return CMGoodsShop::Factory(status, type, region);
    case 3: return new CMShop5(status, region);
    default: return new CMFacilityPlaceholder;
  }
}

CMFacilityScreen* MakeFacilityScreen(int32_t type, int32_t region, const CMShop3Options* options) {
  return NewFacilityFor(GetPlayerStatus(), type, region, options);
}
