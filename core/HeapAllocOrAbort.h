// A game-heap block its caller cannot go on without: when the heap is
// exhausted (it has printed its report) the game stops, saying what it wanted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/CMHeapMng.h"

inline void* HeapAllocOrAbort(uint32_t size, const char* what) {
  void* p = GetHeapMng()->Alloc(size, 16, 0);
  if (!p) {
    std::fprintf(stderr, "%s: the game heap is exhausted\n", what);
    std::abort();
  }
  return p;
}
