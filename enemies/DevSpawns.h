// The development spawns (--spawn KIND[:VARIANT]@X,Y,Z): each field made
// after they are set creates one enemy of the kind at the point once it is
// built, through the factory, from a static placement (near range 200,
// sight range 300, no flags, no gate), as SpawnEnemyAt does.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

namespace enemies {

struct DevSpawn {
  uint8_t kind = 0;
  uint8_t variant = 0;
  VtgVector at{0, 0, 0, 0};
};

// Parses "KIND[:VARIANT]@X,Y,Z" (KIND and VARIANT 0..255, decimal or 0x hex,
// finite coordinates); false when malformed.
bool ParseDevSpawn(const char* text, DevSpawn* out);
void AddDevSpawn(const DevSpawn& spawn);
void ClearDevSpawns();
// Creates the development spawns' enemies.
void PlaceDevSpawns();

}  // namespace enemies
