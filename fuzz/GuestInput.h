// The fuzzer's bytes copied into guest memory from the game heap, so that a
// relocation can convert them to guest addresses; freed with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/CMHeapMng.h"

class GuestInput {
 public:
  // `spare` more bytes past the copy; bytes is null when the heap is full.
  GuestInput(const uint8_t* data, size_t size, uint32_t spare = 0)
      : bytes(static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(size + spare), 16, 1))) {
    if (bytes) std::memcpy(bytes, data, size);
  }
  ~GuestInput() {
    if (bytes) GetHeapMng()->Free(bytes);
  }
  GuestInput(const GuestInput&) = delete;
  GuestInput& operator=(const GuestInput&) = delete;

  // The copy as the file it should hold; null when the heap is full.
  template <class T>
  T* As() const {
    return reinterpret_cast<T*>(bytes);
  }

  uint8_t* bytes;
};
