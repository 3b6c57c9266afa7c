// The game heap: the first-fit arena, the heap object over a block of guest
// RAM, and the global operator new and delete that every subsystem uses.
#include "core/CMHeapMng.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/GuestMemory.h"

#ifdef VOSK_SANITIZE
#include <sanitizer/asan_interface.h>
#define VOSK_NO_ASAN __attribute__((no_sanitize("address")))
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define VOSK_NO_ASAN
#endif

namespace {

uint64_t Round4(uint32_t size) { return (static_cast<uint64_t>(size) + 3) & ~uint64_t{3}; }

// Power-of-two alignment of at least 4, or 0 when the request is malformed.
uint32_t NormalAlignment(uint32_t alignment) {
  if (alignment < 4) return 4;
  return (alignment & (alignment - 1)) == 0 ? alignment : 0;
}

}  // namespace

// In the sanitizer build the payload of every free block is poisoned, so a
// use after free inside the heap is caught. Headers always stay readable.
#define HIDE(off, len) ASAN_POISON_MEMORY_REGION(base_ + (off), (len))
#define SHOW(off, len) ASAN_UNPOISON_MEMORY_REGION(base_ + (off), (len))

CMHeapArena::CMHeapArena(void* buffer, uint32_t size) {
  auto addr = reinterpret_cast<uintptr_t>(buffer);
  uint32_t skip = static_cast<uint32_t>(((addr + 3) & ~uintptr_t{3}) - addr);
  if (!buffer || size < skip + kHeader) return;
  base_ = static_cast<uint8_t*>(buffer) + skip;
  size_ = (size - skip) & ~3u;
  SHOW(0, size_);
  At(0) = {0, 0, size_};
  freeHead_ = 0;
  freeBytes_ = size_;
  HIDE(kHeader, size_ - kHeader);
}

void CMHeapArena::InsertBefore(uint32_t b, uint32_t before) {
  uint32_t prev = At(before).prev;
  At(b).prev = prev;
  At(b).next = before;
  At(prev).next = b;
  At(before).prev = b;
}

void CMHeapArena::Unlink(uint32_t b, uint32_t& head) {
  CMHeapBlock& blk = At(b);
  if (blk.next == b) {
    head = kNone;
    return;
  }
  At(blk.prev).next = blk.next;
  At(blk.next).prev = blk.prev;
  if (head == b) head = blk.next;
}

void* CMHeapArena::Take(uint32_t b) {
  if (usedHead_ == kNone) {
    At(b).prev = At(b).next = b;
    usedHead_ = b;
  } else {
    InsertBefore(b, usedHead_);
  }
  usedCount_++;
  usedBytes_ += At(b).size;
  freeBytes_ -= At(b).size;
  return base_ + b + kHeader;
}

void* CMHeapArena::AllocLow(uint32_t size, uint32_t alignment) {
  alignment = NormalAlignment(alignment);
  uint64_t need64 = Round4(size) + kHeader;
  if (alignment == 0 || freeHead_ == kNone || need64 > size_) return nullptr;
  const auto need = static_cast<uint32_t>(need64);

  uint32_t b = freeHead_;
  do {
    CMHeapBlock& blk = At(b);
    // The gap in front of an aligned payload must be able to stand as a free
    // block of its own, so it grows by whole alignments to at least a header.
    uint32_t gap = 0;
    if (uint32_t mis = (Addr(b) + kHeader) & (alignment - 1)) {
      gap = alignment - mis;
      while (gap < kHeader) gap += alignment;
    }
    if (blk.size >= need && static_cast<uint64_t>(blk.size) >= static_cast<uint64_t>(need) + gap) {
      uint32_t c = b;
      uint32_t csize = blk.size;
      const bool inList = gap == 0;
      if (!inList) {
        blk.size = gap;  // the front part keeps the block's place in the list
        c = b + gap;
        csize -= gap;
      }
      if (static_cast<uint64_t>(csize) > static_cast<uint64_t>(need) + kHeader) {
        const uint32_t r = c + need;  // the rest stays free in the candidate's place
        SHOW(r, kHeader);
        At(r).size = csize - need;
        if (!inList) {
          InsertBefore(r, blk.next);
        } else if (blk.next == c) {
          At(r).prev = At(r).next = r;
        } else {
          At(r).prev = blk.prev;
          At(r).next = blk.next;
          At(blk.prev).next = r;
          At(blk.next).prev = r;
        }
        if (freeHead_ == c) freeHead_ = r;
        csize = need;
      } else if (inList) {
        Unlink(c, freeHead_);
      }
      SHOW(c, csize);
      At(c).size = csize;
      return Take(c);
    }
    b = blk.next;
  } while (b != freeHead_);
  return nullptr;
}

void* CMHeapArena::AllocHigh(uint32_t size, uint32_t alignment) {
  alignment = NormalAlignment(alignment);
  const uint64_t rounded = Round4(size);
  if (alignment == 0 || freeHead_ == kNone || rounded + 2 * kHeader > size_) return nullptr;

  // The free head first, then from the highest block downward.
  uint32_t b = freeHead_;
  do {
    CMHeapBlock& blk = At(b);
    // The free block must keep its own header, so it needs room for two.
    if (blk.size >= rounded + 2 * kHeader) {
      uintptr_t payload = (Addr(b) + blk.size - rounded) & ~static_cast<uintptr_t>(alignment - 1);
      uintptr_t header = payload - kHeader;
      if (header >= Addr(b) + kHeader) {
        const auto n = static_cast<uint32_t>(header - Addr(0));
        const uint32_t nsize = b + blk.size - n;  // slack above the payload belongs to it
        blk.size -= nsize;
        SHOW(n, nsize);
        At(n).size = nsize;
        return Take(n);
      }
    }
    b = blk.prev;
  } while (b != freeHead_);
  return nullptr;
}

// Refuses pointers that are not live blocks of this arena before anything is
// changed. The free list is walked anyway to find the insertion point; on the
// way it shows whether the block lies inside free memory (released twice).
// Reads raw headers on purpose, so the sanitizer does not check them here.
VOSK_NO_ASAN bool CMHeapArena::CheckRelease(const void* p, uint32_t b, uint32_t& higher) const {
  const char* why = nullptr;
  higher = kNone;
  if (!Owns(p) || (b & 3) != 0) {
    why = "not a block of this heap";
  } else {
    uint32_t lower = kNone;
    if (freeHead_ != kNone) {
      uint32_t f = freeHead_;
      do {
        if (f > b) {
          higher = f;
          break;
        }
        lower = f;
        f = At(f).next;
      } while (f != freeHead_);
    }
    const CMHeapBlock& blk = At(b);
    auto linkOk = [&](uint32_t o) { return (o & 3) == 0 && o <= size_ - kHeader; };
    if (lower != kNone && static_cast<uint64_t>(lower) + At(lower).size > b) {
      why = "already released";
    } else if (usedCount_ == 0 || blk.size < kHeader || (blk.size & 3) != 0 ||
               static_cast<uint64_t>(b) + blk.size > (higher == kNone ? size_ : higher) || !linkOk(blk.prev) ||
               !linkOk(blk.next) || At(blk.prev).next != b || At(blk.next).prev != b) {
      why = "not a block of this heap";
    }
  }
  if (why) std::fprintf(stderr, "heap: release of %p refused: %s\n", p, why);
  return why == nullptr;
}

uint32_t CMHeapArena::Free(void* p) {
  if (!p) return 0;
  const auto b = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) - kHeader - Addr(0));  // checked next
  uint32_t higher;
  if (!CheckRelease(p, b, higher)) return 0;

  CMHeapBlock& blk = At(b);
  usedBytes_ -= blk.size;
  freeBytes_ += blk.size;
  Unlink(b, usedHead_);
  usedCount_--;
  HIDE(b + kHeader, blk.size - kHeader);

  if (freeHead_ == kNone) {
    blk.prev = blk.next = b;
    freeHead_ = b;
    return 1;
  }
  if (higher == kNone) {
    InsertBefore(b, freeHead_);  // the new highest block
  } else {
    InsertBefore(b, higher);
    if (higher == freeHead_) freeHead_ = b;
  }
  // A list neighbour on the far side of the wrap never touches the block.
  if (const uint32_t n = blk.next; b + blk.size == n) {
    blk.size += At(n).size;
    Unlink(n, freeHead_);
    HIDE(n, kHeader);
  }
  if (const uint32_t pv = blk.prev; pv + At(pv).size == b) {
    At(pv).size += blk.size;
    Unlink(b, freeHead_);
    HIDE(b, kHeader);
  }
  return 1;
}

uint32_t CMHeapArena::GetMaxFreeSize() const {
  uint32_t largest = 0;
  ForEachFreeBlock([&](const uint8_t*, uint32_t size) {
    if (size > largest) largest = size;
  });
  return largest > kHeader ? largest - kHeader : 0;
}

uint32_t CMHeapArena::GetFreeBlockCount() const {
  uint32_t count = 0;
  ForEachFreeBlock([&](const uint8_t*, uint32_t) { count++; });
  return count;
}

bool CMHeapArena::Owns(const void* p) const {
  auto addr = reinterpret_cast<uintptr_t>(p);
  return base_ && addr >= Addr(kHeader) && addr <= Addr(size_);
}

CMHeapMngImp::CMHeapMngImp(void* block, uint32_t size) : block_(block), arena_(block, size) {
  totalSize_ = arena_.GetTotalSize();
}

uint32_t CMHeapMngImp::GetUsedSize() {
  std::lock_guard<std::mutex> hold(lock_);
  return arena_.GetUsedBytes();
}

uint32_t CMHeapMngImp::GetUsedCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return arena_.GetUsedCount();
}

uint32_t CMHeapMngImp::GetFreeSize() {
  std::lock_guard<std::mutex> hold(lock_);
  return arena_.GetFreeBytes();
}

uint32_t CMHeapMngImp::GetMaxFreeSize() {
  std::lock_guard<std::mutex> hold(lock_);
  return arena_.GetMaxFreeSize();
}

uint32_t CMHeapMngImp::GetFreeBlockCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return arena_.GetFreeBlockCount();
}

void* CMHeapMngImp::Alloc(uint32_t size, uint32_t alignment, uint32_t dir) {
  std::lock_guard<std::mutex> hold(lock_);
  void* p = dir == 1 ? arena_.AllocLow(size, alignment) : arena_.AllocHigh(size, alignment);
  if (!p) {
    std::fprintf(stderr, "Heap Infomaction Free Count=%d\n", static_cast<int>(arena_.GetFreeBlockCount()));
    std::fprintf(stderr, "未使用容量 %x %x \n", arena_.GetFreeBytes(), arena_.GetMaxFreeSize());
    std::fprintf(stderr, "0x%x Byte メモリー確保失敗\n", size);
  }
  return p;
}

uint32_t CMHeapMngImp::Free(void* p) {
  std::lock_guard<std::mutex> hold(lock_);
  return arena_.Free(p);
}

namespace {

uint32_t HeapSizeSetting() {
  const char* text = std::getenv("VOSK_HEAP_SIZE");
  if (!text || !*text) return kDefaultHeapSize;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 0);
  const uint32_t room = guest::UnreservedRam();
  if (*end != '\0' || v < kDefaultHeapSize || v > room) {
    std::fprintf(stderr, "heap: VOSK_HEAP_SIZE=%s is not a size from %u to %u bytes; using %u\n", text,
                 kDefaultHeapSize, room, kDefaultHeapSize);
    return kDefaultHeapSize;
  }
  return static_cast<uint32_t>(v) & ~15u;
}

}  // namespace

// A program that replays captured guest memory defines this to keep its heap
// at the top of guest RAM, clear of the captured game's own heap.
extern "C" const int vosk_heap_in_high_ram __attribute__((weak));

namespace {

CMHeapMngImp* GameHeap() {
  // Static storage, not operator new: operator new itself lands here first.
  static CMHeapMngImp* heap = [] {
    alignas(CMHeapMngImp) static unsigned char storage[sizeof(CMHeapMngImp)];
    const uint32_t size = HeapSizeSetting();
    const bool high = &vosk_heap_in_high_ram && vosk_heap_in_high_ram;
    void* block = high ? guest::ReserveRamHigh(size, 64, "the game heap") : guest::ReserveRam(size, 64, "the game heap");
    if (!block) {
      std::fprintf(stderr, "heap: cannot take the 0x%x-byte game heap from guest RAM\n", size);
      std::abort();
    }
    return ::new (storage) CMHeapMngImp(block, size);
  }();
  return heap;
}

}  // namespace

CMHeapMng* GetHeapMng() { return GameHeap(); }

// The global operator new and delete. C++ forbids the throwing forms to
// return null, so exhaustion prints the heap report (from Alloc) and stops;
// the nothrow forms return null instead. delete of a pointer the heap refuses
// (released twice, or never from the heap) stops the program after the report.
//
// Fuzz programs are the exception: the fuzzing engine's own large buffers
// and corpus also come through operator new, so there large requests and
// whatever the heap cannot hold go to the host allocator instead.
//
// Host tools (they define vosk_new_from_host) are the other: their own
// buffers come from the host allocator, and only a GuestNewScope sends a
// thread's requests to the game heap, for the game routines that need guest
// memory. There a host request that cannot be served throws std::bad_alloc.
extern "C" const int vosk_new_from_host __attribute__((weak));

namespace {

#ifdef VOSK_FUZZING
constexpr std::size_t kHostFromBytes = 1u << 20;
#endif

thread_local int t_guestScopes = 0;

bool NewFromHost() { return &vosk_new_from_host && vosk_new_from_host && t_guestScopes == 0; }

void* HostAlloc(std::size_t size, std::size_t align) {
  const std::size_t rounded = (std::max<std::size_t>(size, 1) + align - 1) & ~(align - 1);
  return rounded < size ? nullptr : std::aligned_alloc(align, rounded);
}

void* TryNew(std::size_t size, std::size_t alignment) {
  const std::size_t align = alignment < 16 ? 16 : alignment;
  if (NewFromHost()) return HostAlloc(size, align);
  CMHeapMngImp* heap = GameHeap();
#ifdef VOSK_FUZZING
  if (size >= kHostFromBytes) return HostAlloc(size, align);
#endif
  const auto s = static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size);
  const auto a = static_cast<uint32_t>(align > 0x80000000u ? 0x80000000u : align);
  void* p = heap->Alloc(s, a, heap->direction);
#ifdef VOSK_FUZZING
  if (!p) p = HostAlloc(size, align);
#endif
  return p;
}

void* NewOrStop(std::size_t size, std::size_t alignment) {
  const bool host = NewFromHost();
  void* p = TryNew(size, alignment);
  if (!p && host) throw std::bad_alloc();
  if (!p) {
    std::fprintf(stderr, "heap: operator new of %zu bytes failed; stopping\n", size);
    std::abort();
  }
  return p;
}

void Delete(void* p) {
  if (!p) return;
  CMHeapMngImp* heap = GameHeap();
#ifdef VOSK_FUZZING
  if (!heap->Owns(p)) return std::free(p);
#endif
  if (&vosk_new_from_host && vosk_new_from_host && !heap->Owns(p)) return std::free(p);
  if (!heap->Free(p)) std::abort();
}

}  // namespace

GuestNewScope::GuestNewScope() { ++t_guestScopes; }
GuestNewScope::~GuestNewScope() { --t_guestScopes; }

void* operator new(std::size_t size) { return NewOrStop(size, 16); }
void* operator new[](std::size_t size) { return NewOrStop(size, 16); }
void* operator new(std::size_t size, std::align_val_t a) { return NewOrStop(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return NewOrStop(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TryNew(size, 16); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return TryNew(size, 16); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return TryNew(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return TryNew(size, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { Delete(p); }
void operator delete[](void* p) noexcept { Delete(p); }
void operator delete(void* p, std::size_t) noexcept { Delete(p); }
void operator delete[](void* p, std::size_t) noexcept { Delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { Delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Delete(p); }
