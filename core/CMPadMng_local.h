// Inside the pad manager only: the pad slots and the key-file reads and writes.
#pragma once

#include "core/CMPadMng.h"

#include <cstdint>
#include <vector>

extern CMPadSource* g_padSlots[kPadSlots];

// A key player built from a whole file, or null when it cannot be read.
CMPadPlayer* NewPadPlayerFromHost(const char* path);
CMPadPlayer* NewPadPlayerFromDisc(const char* path);
// Writes (creating or truncating) a recorder's key file; false on failure.
bool WritePadKeyFile(const char* path, const std::vector<uint8_t>& bytes);
