// The field's side of the player's fighting (actors/CTPlayerAttack.h): its
// hit registry's cone search and front probe, the records a locked element
// beast strikes, and the thrown-item counts.
#pragma once

#include "actors/CTPlayerAttack.h"

namespace field {

actors::CTPlayerWorld* GetFieldPlayerWorld();

}  // namespace field
