// The one map from a facility type to its handle, bound as the facility
// factory at start-up.
#pragma once

#include <cstdint>

#include "iface/CMFacilityScreen.h"

class CTCharStatus;

// Types 0 and 1 the goods shop, 2 the inn, 3 the smithy, 4 the cure, 5 the
// destination service (over its caller's options) and 6 the storehouse.
// Null for another type or without a status.
CMFacilityScreen* NewFacilityFor(CTCharStatus* status, int32_t type, int32_t region, const CMShop3Options* options);
// The factory over the field player's status.
CMFacilityScreen* MakeFacilityScreen(int32_t type, int32_t region, const CMShop3Options* options);
