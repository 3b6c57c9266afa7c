// The party loader's rules and its development option.
#pragma once

#include <cstdint>

class CMMapDataImp;

namespace field {

// Everyone but character 9, 8 in mode 1 and 14 and 15 in mode 2.
bool CompanionDeathless(int32_t id, uint8_t mode);
// The companion's id by the map data holder's flags on the map; 0: none.
int32_t CompanionForFlags(uint32_t flags, int32_t map);

// The development option --companion-flags N: its bits join the flag word
// of every map data holder a field is built over, before the field reads it.
void SetDevCompanionFlags(uint32_t flags);
void ApplyDevCompanionFlags(CMMapDataImp* holder);

}  // namespace field
