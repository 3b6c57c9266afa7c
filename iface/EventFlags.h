// The event flags 0..511 of the save block, as the field tests and sets them.
// The save data implements them; until then EventFlagsStandIn.cpp keeps them.
#pragma once

#include <cstdint>

// False for a flag outside 0..511.
bool TestEventFlag(int32_t flag);
void SetEventFlag(int32_t flag, bool on);
