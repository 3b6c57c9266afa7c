// What the actors ask of the field and the menus above them: the menu's
// model switch, the character lighting, the field's lights, map and player
// input lock. The start-up binds the queries; unbound, there is no field.
#pragma once

#include <cstdint>

struct VtgLightDesc;

namespace actors {

// The menu pages' switch while character models are shown there: actors
// made meanwhile lay no shadows. InitCharacterLighting clears it.
void SetMenuModelSwitch(bool on);
bool MenuModelSwitch();
// The character lighting record the actors bind while the field's own light
// record is active; set up when the field is made.
void InitCharacterLighting();
// The field's lights: whether its own light record is active, and the
// current light record (null: none); null query: no field lights.
using FieldLightQuery = const VtgLightDesc* (*)(bool* ownActive);
void SetFieldLightQuery(FieldLightQuery query);
// The field's map number (-1 without a field) and whether player 1's input
// is locked, as the motion selectors and the dust read them.
using MapNumberQuery = int32_t (*)();
void SetMapNumberQuery(MapNumberQuery query);
int32_t FieldMapNumber();
using InputLockQuery = bool (*)();
void SetPlayerInputLockQuery(InputLockQuery query);
bool PlayerInputLocked();

}  // namespace actors
