// Sword styles and sword trails: the technique motions of a sword wielder's
// "<name>_ken.pac" filed into fixed motion slots, and the textured ribbon the
// blade leaves while a technique runs.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

class CMPictureList;

namespace actors {

// Slots of the sword-style table, relative to the base the loader is given.
inline constexpr int32_t kSwordStyleSlots = 189;
inline constexpr int32_t kSwordStyleAliasFirst = 120, kSwordStyleAliasLast = 149;
// Entries of an actor's loaded-slot list.
inline constexpr int32_t kSwordSlotListSize = 200;
inline constexpr uint16_t kSwordSlotEmpty = 0xFFFF;

// The file name of a slot ("sin_sei_01.vtm" ...); null outside the table.
const char* SwordStyleMotionName(int32_t slot);

// The trail: 20 steps along the blade's path, a base and a tip vertex each.
inline constexpr int32_t kTrailSteps = 20;
inline constexpr int32_t kTrailVertices = 2 * kTrailSteps;

// Colours of the trail's vertices, base and tip alternating; all (1, 1, 1, 0)
// until SetTrailColour.
struct SwordTrailColours {
  SwordTrailColours();
  VtgColor c[kTrailVertices];
};

// What one trail draws: positions, colours and texture coordinates of the
// 40 strip vertices.
struct SwordTrailStrip {
  VtgVector position[kTrailVertices];
  VtgColor colour[kTrailVertices];
  VtgVector uv[kTrailVertices];
};

// The field's picture list the trail textures come from, and its texture
// reload switch: set when the field loads, cleared by the trail once it has
// looked its textures up again. Either may answer null.
struct TrailTextureSource {
  const CMPictureList* (*pictures)() = nullptr;
  uint8_t* (*reloadSwitch)() = nullptr;
};
void SetTrailTextureSource(const TrailTextureSource& source);
// Registry slot of the trail texture of an element (0..4); -1 when the
// picture list lacks it or the element is outside.
int32_t TrailTextureSlot(int32_t element);

}  // namespace actors
