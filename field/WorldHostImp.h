// The world objects' host over the current field: its lists, packages and
// words, player 1 and the versus second fighter as the collectors, the sound
// manager's effects and the damage rules.
#pragma once

#include "field/WorldHost.h"

namespace field {

CTWorldHost* GetFieldWorldHost();

}  // namespace field
