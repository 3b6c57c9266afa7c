// Small allocators on top of the game heap for memory whose pattern is known:
// a tagged bump area, a pool of equal blocks, an append-only text buffer and
// a private heap arena over one block.
#pragma once

#include <cstdint>

#include "core/CMHeapMng.h"
#include "platform/GuestMemory.h"

// A tagged, reference-counted bump area (window widgets, font areas, picture
// work areas). Several owners share it by pairing Create and Release.
class CMMemPool {
 public:
  CMMemPool() = default;
  ~CMMemPool();  // gives the area back to the heap if a Release is missing
  CMMemPool(const CMMemPool&) = delete;
  CMMemPool& operator=(const CMMemPool&) = delete;

  // Counts a reference and sets the alignment for later requests. The first
  // reference takes `size` bytes from the heap (low end when fromLowEnd),
  // clears them and spends one unit, so no allocation returns the area start.
  void Create(uint32_t size, uint32_t alignment, const char* tag, bool fromLowEnd);
  // 1 while references remain or when the last one finds nothing outstanding;
  // 0 when the last reference frees the area with allocations still live.
  uint32_t Release();

  // Null when the area is full (the area is unchanged).
  void* Alloc(uint32_t size);
  void* Allocate(uint32_t size) { return Alloc(size); }
  // Stack-like: a pointer inside the used part rewinds the cursor to it,
  // giving back everything allocated after it too.
  void Free(void* p);
  void EmptyHook() {}

  int GetLiveCount() const { return live_; }
  uint32_t GetRefCount() const { return refs_; }
  uint32_t GetAlignment() const { return static_cast<uint32_t>(alignment_); }
  uint8_t* GetBlock() const { return block_; }
  uint8_t* GetCursor() const { return cursor_; }
  uint8_t* GetEnd() const { return end_; }
  const char* GetTag() const { return tag_; }

 private:
  int8_t alignment_ = 4;
  uint8_t refs_ = 0;
  int16_t live_ = 0;
  uint8_t* block_ = nullptr;
  uint8_t* cursor_ = nullptr;
  uint8_t* end_ = nullptr;
  char tag_[8] = {};
};

// A fixed number of equal-sized elements (the file manager's open handles).
// Each element follows an 8-byte link of two guest addresses; both lists are
// doubly linked and end in 0.
class CMFixedPool {
 public:
  CMFixedPool() = default;
  ~CMFixedPool() { FreeStorage(); }
  CMFixedPool(const CMFixedPool&) = delete;
  CMFixedPool& operator=(const CMFixedPool&) = delete;

  void Create(uint32_t elementSize, uint32_t count);
  // Null when every element is taken.
  void* Take();
  // Null is ignored; a pointer that is not a taken element is reported and ignored.
  void Give(void* payload);
  void FreeStorage();

  uint32_t GetUsedCount() const { return usedCount_; }

 private:
  struct Link {
    Ptr32<Link> prev;
    Ptr32<Link> next;
  };
  static_assert(sizeof(Link) == 8);

  uint32_t elementSize_ = 0;
  uint32_t usedCount_ = 0;
  uint8_t* storage_ = nullptr;
  Link* freeHead_ = nullptr;
  Link* usedHead_ = nullptr;
  uint32_t count_ = 0;
};

// Append-only text buffer (picture names).
class CMStringPool {
 public:
  CMStringPool() = default;
  ~CMStringPool() { FreeStorage(); }
  CMStringPool(const CMStringPool&) = delete;
  CMStringPool& operator=(const CMStringPool&) = delete;

  void Create(uint32_t capacity);
  // The stored copy, or a shared empty string when the text does not fit.
  const char* Append(const char* text);
  void FreeStorage();

  uint32_t GetCapacity() const { return capacity_; }
  uint32_t GetUsed() const { return static_cast<uint32_t>(cursor_ - base_); }

 private:
  uint32_t capacity_ = 0;
  char* base_ = nullptr;
  char* cursor_ = nullptr;
};

// A private heap arena over one block of count * 140 bytes (the texture
// registry's records); callers use arena.AllocHigh and arena.Free directly,
// and the 12-byte headers count against the block.
class CMRecordHeap {
 public:
  static constexpr uint32_t kRecordSize = 140;

  explicit CMRecordHeap(uint32_t count);
  ~CMRecordHeap() { delete[] block; }
  CMRecordHeap(const CMRecordHeap&) = delete;
  CMRecordHeap& operator=(const CMRecordHeap&) = delete;

  uint8_t* block;
  CMHeapArena arena;
};
