// The field's side of the player's fighting (actors/CTPlayerAttack.h): its
// hit registry's cone search and front probe, the records a locked element
// beast strikes, and the thrown-item counts.
#pragma once

#include "actors/CTPlayerAttack.h"

namespace field {

actors::CTPlayerWorld* GetFieldPlayerWorld();

// The point player 0 or 1's thrown sword is stuck at; null while it is not
// stuck (or its prop has gone).
const VtgVector* PlayerStuckSwordPoint(int32_t side);

}  // namespace field
