/*
 * Turns a facility type into a newly made screen, either for a given status or, through
 * MakeFacilityScreen, for the current player's.
 */
#include "facilities/CMFacilityFactory.h"

#include "facilities/CMGoodsShop.h"
#include "facilities/CMShop2.h"
#include "facilities/CMShop3.h"
#include "facilities/CMShop4.h"
#include "facilities/CMShop5.h"
#include "facilities/CMStorehouseShop.h"
#include "rules/CTCharStatus.h"

CMFacilityScreen* NewFacilityFor(CTCharStatus* status, int32_t type, int32_t region, const CMShop3Options* options) {
  // Without a player there is nobody to serve.
  if (type < 0 || type > 6 || !status) return nullptr;
  switch (type) {
    case 0:
    // The type itself is passed on as the goods set, 0 or 1.
    case 1: return CMGoodsShop::Factory(status, type, region);
    case 2: return new CMShop4(status, region);
    case 3: return new CMShop5(status, region);
    case 4: return new CMShop2(status, region);
    case 5: return new CMShop3(status, options, region);
    // The range check above leaves only type 6 to arrive here.
    default: return new CMStorehouseShop(status, region);
  }
}

CMFacilityScreen* MakeFacilityScreen(int32_t type, int32_t region, const CMShop3Options* options) {
  return NewFacilityFor(GetPlayerStatus(), type, region, options);
}
