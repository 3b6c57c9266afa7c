// The save block's program-wide words, shared by the block's files.
#pragma once

#include <cstdint>

struct SaveBlockWords {
  uint8_t* block = nullptr;  // kSaveBlockSize bytes, or null
  uint32_t flags = 0;
  uint32_t sinceLoad = 0;  // frames since creation or load
  int32_t mode = 0;        // the play mode
  bool suspendAllowed = true;
  int32_t stickPresent = 1;
  int32_t saveResult = 0;
  int8_t saveWaitCounter = 0;
};

SaveBlockWords& Words();
