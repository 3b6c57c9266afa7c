// The one map from a facility type to its handle, bound as the facility
// factory at start-up.
#pragma once

#include <cstdint>

#include "iface/CMFacilityScreen.h"

class CTCharStatus;

// Types 0 and 1 the goods shop, 3 the smithy; the rest (2 rest, 4 cure,
// 5 destination service, 6 storehouse) a placeholder that closes at once.
// Null for another type.
CMFacilityScreen* NewFacilityFor(CTCharStatus* status, int32_t type, int32_t region, const CMShop3Options* options);
// The factory over the field player's status.
CMFacilityScreen* MakeFacilityScreen(int32_t type, int32_t region, const CMShop3Options* options);
