// The two questions the game asks the memory-stick slot: is a stick in, and
// is it ready. A failed request counts as no.
#pragma once

#include <cstdint>

bool MemoryStickInserted();
bool MemoryStickReady();

// Reads at most capacity bytes of a file on the stick ("ms0:/DIR/NAME", the
// device root after the slash); the bytes read, or -1 when it does not open.
int32_t ReadMemoryStickFile(const char* path, uint8_t* out, uint32_t capacity);
