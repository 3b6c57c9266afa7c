// The memory pools: bump area, fixed-size pool, text buffer and record heap.
#include "core/CMMemPool.h"

#include <cstdio>
#include <cstring>

// ---- CMMemPool

CMMemPool::~CMMemPool() {
  if (block_) GetHeapMng()->Free(block_);
}

// Later owners share the block of the first: their size and fromLowEnd are ignored, but their tag
// and alignment replace the current ones. The tag keeps at most seven characters.
void CMMemPool::Create(uint32_t size, uint32_t alignment, const char* tag, bool fromLowEnd) {
  std::strncpy(tag_, tag ? tag : "", sizeof(tag_) - 1);
  tag_[sizeof(tag_) - 1] = '\0';
  // The alignment lives in a signed byte: only powers of two up to 64 fit.
  if (alignment == 0 || alignment > 64 || (alignment & (alignment - 1)) != 0) {
    std::fprintf(stderr, "mempool %s: alignment %u is not a power of two up to 64; using 4\n", tag_, alignment);
    alignment = 4;
  }
  // refs_ is one byte, so counting past 255 would wrap it to 0 and make a shared area look
  // unowned.
  if (refs_ == UINT8_MAX) {
    std::fprintf(stderr, "mempool %s: too many references\n", tag_);
    return;
  }
  refs_++;
  alignment_ = static_cast<int8_t>(alignment);
  if (refs_ != 1) return;

  block_ = static_cast<uint8_t*>(GetHeapMng()->Alloc(size, alignment, fromLowEnd ? 1 : 0));
  // The reference stays counted even then, so the matching Release still balances.
  if (!block_) return;  // the heap printed its report; every Alloc returns null
  std::memset(block_, 0, size);
  cursor_ = block_;
  end_ = block_ + size;
  // With alignment 16 this moves the cursor 16 bytes in. Taking live_ back keeps the spent unit
  // from counting as outstanding in Release.
  if (Alloc(1)) live_--;  // never hand out the area's start, which would read as null-like
}

uint32_t CMMemPool::Release() {
  if (refs_ == 0) return 1;
  if (--refs_ != 0) return 1;
  const uint32_t clean = live_ == 0 ? 1 : 0;
  if (block_) GetHeapMng()->Free(block_);
  block_ = cursor_ = end_ = nullptr;
  live_ = 0;
  return clean;
}

void* CMMemPool::Alloc(uint32_t size) {
  if (!block_) return nullptr;
  const uint32_t unit = GetAlignment();
  // Rounds up to the alignment: 10 bytes at alignment 4 give 13 & ~3 = 12. The sum is 64-bit so
  // that a size near UINT32_MAX cannot wrap to a small one.
  const uint64_t rounded = (static_cast<uint64_t>(size) + unit - 1) & ~static_cast<uint64_t>(unit - 1);
  if (rounded > static_cast<uint64_t>(end_ - cursor_)) return nullptr;
  uint8_t* p = cursor_;
  cursor_ += rounded;
  live_++;
  return p;
}

void CMMemPool::Free(void* p) {
  auto* q = static_cast<uint8_t*>(p);
  // The upper bound keeps the cursor from moving forward. With A at 16 and B at 32, freeing A
  // rewinds to 16; freeing B afterwards only lowers live_.
  if (block_ && q >= block_ && q < cursor_) cursor_ = q;
  live_--;
}

// ---- CMFixedPool

void CMFixedPool::Create(uint32_t elementSize, uint32_t count) {
  FreeStorage();
  const uint64_t stride = static_cast<uint64_t>(elementSize) + sizeof(Link);
  if (count == 0 || stride * count > UINT32_MAX) return;
  storage_ = new uint8_t[stride * count];
  elementSize_ = elementSize;
  count_ = count;
  usedCount_ = 0;
  usedHead_ = nullptr;
  freeHead_ = reinterpret_cast<Link*>(storage_);
  Link* prev = nullptr;
  // Chains the elements in address order, so a fresh pool hands them out from the lowest up. With
  // 24-byte elements the stride is 32, and element 2 has its link at 64 and its payload at 72.
  for (uint32_t i = 0; i < count; i++) {
    auto* link = reinterpret_cast<Link*>(storage_ + i * stride);
    link->prev = prev;
    link->next = nullptr;
    if (prev) prev->next = link;
    prev = link;
  }
}

void* CMFixedPool::Take() {
  Link* link = freeHead_;
  if (!link) return nullptr;
  freeHead_ = link->next.get();
  if (freeHead_) freeHead_->prev = nullptr;
  link->prev = nullptr;
  link->next = usedHead_;
  if (usedHead_) usedHead_->prev = link;
  usedHead_ = link;
  usedCount_++;
  return reinterpret_cast<uint8_t*>(link) + sizeof(Link);
}

void CMFixedPool::Give(void* payload) {
  if (!payload) return;
  const uint64_t stride = static_cast<uint64_t>(elementSize_) + sizeof(Link);
  auto* start = static_cast<uint8_t*>(payload) - sizeof(Link);
  auto* link = reinterpret_cast<Link*>(start);
  // Only a taken element may come back: anything else would tie the lists in knots.
  bool taken = false;
  // The range test cheaply turns away foreign pointers; the walk then demands an exact link, so a
  // pointer into the middle of an element fails too. The link is not read until it is found in the
  // used list.
  if (storage_ && start >= storage_ && static_cast<uint64_t>(start - storage_) / stride < count_) {
    for (Link* l = usedHead_; l && !taken; l = l->next.get()) taken = l == link;
  }
  if (!taken) {
    std::fprintf(stderr, "fixedpool: give of %p refused: not an element taken from this pool\n", payload);
    return;
  }
  if (Link* prev = link->prev.get()) prev->next = link->next;
  if (Link* next = link->next.get()) next->prev = link->prev;
  if (usedHead_ == link) usedHead_ = link->next.get();
  link->prev = nullptr;
  // The element goes to the front of the free list, so the next Take returns it.
  link->next = freeHead_;
  if (freeHead_) freeHead_->prev = link;
  freeHead_ = link;
  usedCount_--;
}

void CMFixedPool::FreeStorage() {
  delete[] storage_;
  storage_ = nullptr;
  freeHead_ = usedHead_ = nullptr;
  usedCount_ = 0;
  count_ = 0;
}

// ---- CMStringPool

void CMStringPool::Create(uint32_t capacity) {
  FreeStorage();
  capacity_ = capacity;
  base_ = cursor_ = new char[capacity];
}

const char* CMStringPool::Append(const char* text) {
  static const char kEmpty[1] = "";
  if (!text) return kEmpty;
  const uint64_t length = std::strlen(text);
  // The terminator counts against the capacity: with 8 bytes, "abcd" and "ab" take 5 + 3 and fill
  // the buffer. A refused text leaves the cursor alone, so a shorter one may still fit.
  if (!base_ || static_cast<uint64_t>(cursor_ - base_) + length + 1 > capacity_) return kEmpty;
  char* copy = cursor_;
  std::memcpy(copy, text, length + 1);
  cursor_ += length + 1;
  return copy;
}

void CMStringPool::FreeStorage() {
  delete[] base_;
  base_ = cursor_ = nullptr;
  capacity_ = 0;
}

// ---- CMRecordHeap

CMRecordHeap::CMRecordHeap(uint32_t count)
    : block(new uint8_t[static_cast<uint64_t>(count) * kRecordSize]),
      arena(block, count * kRecordSize) {}
