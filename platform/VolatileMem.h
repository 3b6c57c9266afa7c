// The console's 4 MB volatile-memory area: a block of guest RAM that the game
// may hold while the console is awake and must give back before a suspend.
#pragma once

#include <cstdint>

namespace volmem {

inline constexpr uint32_t kAreaSize = 4 * 1024 * 1024;

// Takes the area when it is free: 0 with its address and size, < 0 when it is
// held already (or a test refuses it).
int TryLock(int mode, void** address, uint32_t* size);
// Gives the area back; < 0 when it was not held.
int Unlock(int mode);
bool IsLocked();

// What the system does with the area while nobody holds it (a suspend, the
// save-data utility): it overwrites it. Returns false, changing nothing, while
// the game holds the lock.
bool SystemUse();
// Tests: make TryLock fail until cleared.
void RefuseLocks(bool refuse);

}  // namespace volmem
