// Loading and starting platform modules with the game's retries: a load is
// tried once a second until it succeeds, start, stop and unload at once again.
#pragma once

#include <cstdint>

// The option block the loader passes (20 bytes on the console).
struct ModuleLoadOptions {
  uint32_t size = 20;
  uint32_t textPartition = 0;
  uint32_t dataPartition = 0;
  uint32_t flags = 0;
  uint8_t position = 0;
  uint8_t access = 1;
  uint8_t reserved[2] = {};
};

int LoadStartModule(const char* path, int8_t partition);  // the module id
void StopUnloadModule(int id);
