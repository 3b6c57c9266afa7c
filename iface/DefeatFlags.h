// The defeat flags of placed enemies: set when a placement is defeated, so
// what it guarded stays open. The enemies keep the 512 of them
// (enemies/EnemyState.cpp); the field clears them when it is created.
#pragma once

#include <cstdint>

// False for a flag outside 0..511.
bool TestDefeatFlag(int32_t flag);
// Nothing for a flag outside 0..511.
void SetDefeatFlag(int32_t flag, bool on);
