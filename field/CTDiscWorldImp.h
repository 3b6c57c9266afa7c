// The field's side of the actors' slash discs and of the menu model's own
// objects (actors/CTDiscWorld.h).
#pragma once

#include "actors/CTDiscWorld.h"

namespace field {

actors::CTDiscWorld* GetFieldDiscWorld();

}  // namespace field
