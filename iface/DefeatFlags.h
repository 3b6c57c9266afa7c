// The defeat flags of placed enemies: set when a placement is defeated, so
// what it guarded stays open. The enemy subsystem implements them; until then
// DefeatFlagsStandIn.cpp keeps them.
#pragma once

#include <cstdint>

// False for a flag outside 0..1023.
bool TestDefeatFlag(int32_t flag);
void SetDefeatFlag(int32_t flag, bool on);
