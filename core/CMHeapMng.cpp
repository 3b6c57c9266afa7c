// The game heap: the first-fit arena, the heap object over a block of guest
// RAM, and the allocation behind the global operator new and delete
// (core/HeapNew.cpp) that every subsystem uses.
#include "core/CMHeapMng.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/GuestMemory.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The largest of a tree group's 16 entries but the one at `skip`. Entries are
// sizes in 4-byte units, below 2^30, so signed compares order them.
uint32_t GroupMaxBut(const uint32_t* group, uint32_t skip) {
#ifdef __SSE2__
  const __m128i self = _mm_set1_epi32(static_cast<int>(skip));
  auto part = [&](int i) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(group) + i);
    const __m128i lane = _mm_setr_epi32(4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3);
    return _mm_andnot_si128(_mm_cmpeq_epi32(lane, self), v);
  };
  auto max = [](__m128i a, __m128i b) {
    const __m128i gt = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(gt, a), _mm_andnot_si128(gt, b));
  };
  __m128i m = max(max(part(0), part(1)), max(part(2), part(3)));
  m = max(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = max(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(m));
#else
  uint32_t m = 0;
  for (uint32_t j = 0; j < 16; ++j)
    if (j != skip) m = std::max(m, group[j]);
  return m;
#endif
}

// Bit j set when entry j of a tree group holds at least `least` (>= 1).
uint32_t GroupMask(const uint32_t* group, uint32_t least) {
#ifdef __SSE2__
  const __m128i below = _mm_set1_epi32(static_cast<int>(least - 1));
  uint32_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(group) + i);
    mask |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(v, below)))) << (4 * i);
  }
  return mask;
#else
  uint32_t mask = 0;
  for (uint32_t j = 0; j < 16; ++j) mask |= uint32_t{group[j] >= least} << j;
  return mask;
#endif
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

  // Host memory, not operator new: the game heap's own arena is built here.
  // Each level of the tree holds the largest of 16 entries below it, padded
  // to whole groups of 16 that each fill one cache line; the top level has
  // one entry. Entries are sizes in 4-byte units.
  const uint32_t words = ((size_ - 1) >> kWordShift) + 1;
  const uint64_t padded = (uint64_t{words} + 15) & ~uint64_t{15};
  uint64_t total = padded;
  for (uint32_t n = words;; n = (n + 15) / 16) {
    levelAt_[levels_++] = static_cast<uint32_t>(total - padded);
    total += (n + 15) & ~15u;
    if (n == 1) break;
  }
  levelAt_[levels_] = static_cast<uint32_t>(total - padded);
  first_ = static_cast<uint32_t*>(std::aligned_alloc(64, total * sizeof(uint32_t)));
  if (!first_) {
    std::fprintf(stderr, "heap: no host memory for the index of a 0x%x-byte arena\n", size_);
    std::abort();
  }
  std::memset(first_, 0xFF, padded * sizeof(uint32_t));
  max_ = first_ + padded;
  std::memset(max_, 0, (total - padded) * sizeof(uint32_t));
  Linked(0);
  Raise(0, size_);
}

CMHeapArena::~CMHeapArena() { std::free(first_); }

uint32_t CMHeapArena::NextInWord(uint32_t b) const {
  const uint32_t n = At(b).next;
  return n > b && (n >> kWordShift) == (b >> kWordShift) ? n : kNone;
}

void CMHeapArena::Linked(uint32_t b) {
  const uint32_t w = b >> kWordShift;
  if (b < first_[w]) first_[w] = b;
  freeCount_++;
}

void CMHeapArena::Unlinked(uint32_t b) {
  const uint32_t w = b >> kWordShift;
  if (first_[w] == b) first_[w] = NextInWord(b);
  freeCount_--;
}

void CMHeapArena::Raise(uint32_t w, uint32_t size) {
  size >>= 2;
  for (uint32_t k = 0; k < levels_; ++k, w >>= 4) {
    uint32_t& m = max_[levelAt_[k] + w];
    if (m >= size) return;
    m = size;
  }
}

// A word's blocks are few (free blocks lie at least 24 bytes apart), so its
// largest is found again from the list. A smaller value only matters above
// where it was the largest of its group. Each group is read before the entry
// in it is stored, which keeps the loads clear of the stores in flight.
void CMHeapArena::Refresh(uint32_t w) {
  uint32_t value = 0;
  for (uint32_t b = first_[w]; b != kNone; b = NextInWord(b)) value = std::max(value, At(b).size);
  if (value >= max_[w] * 4) return Raise(w, value);
  value >>= 2;
  const uint32_t old = max_[w];
  uint32_t k = 1;
  for (; k < levels_; ++k) {
    const uint32_t* group = max_ + levelAt_[k - 1] + (w & ~15u);
    const uint32_t up = max_[levelAt_[k] + (w >> 4)];
    if (up != old) break;
    const uint32_t m = std::max(value, GroupMaxBut(group, w & 15));
    max_[levelAt_[k - 1] + w] = value;
    w >>= 4;
    value = m;
    if (value == old) return;
  }
  max_[levelAt_[k - 1] + w] = value;
}

uint32_t CMHeapArena::FirstWordFrom(uint32_t w, uint32_t least) const {
  uint32_t k = 0;
  for (;; ++k) {
    if (k == levels_ || w >= levelAt_[k + 1] - levelAt_[k]) return kNone;
    const uint32_t mask = GroupMask(max_ + levelAt_[k] + (w & ~15u), least) & (0xFFFFu << (w & 15));
    if (mask) {
      w = (w & ~15u) + static_cast<uint32_t>(std::countr_zero(mask));
      break;
    }
    w = (w >> 4) + 1;  // the next group one level up
  }
  for (; k > 0; --k) {
    w *= 16;
    const uint32_t mask = GroupMask(max_ + levelAt_[k - 1] + w, least);
    if (mask) w += static_cast<uint32_t>(std::countr_zero(mask));
  }
  return w;
}

uint32_t CMHeapArena::LastWordTo(uint32_t w, uint32_t least) const {
  uint32_t k = 0;
  for (;; ++k) {
    if (k == levels_) return kNone;
    const uint32_t mask = GroupMask(max_ + levelAt_[k] + (w & ~15u), least) & ((2u << (w & 15)) - 1);
    if (mask) {
      w = (w & ~15u) + static_cast<uint32_t>(std::bit_width(mask)) - 1;
      break;
    }
    if (w < 16) return kNone;
    w = (w >> 4) - 1;  // the previous group one level up
  }
  for (; k > 0; --k) {
    w *= 16;
    const uint32_t mask = GroupMask(max_ + levelAt_[k - 1] + w, least);
    if (mask) w += static_cast<uint32_t>(std::bit_width(mask)) - 1;
  }
  return w;
}

uint32_t CMHeapArena::FindUp(uint32_t from, uint32_t least) const {
  if (freeHead_ == kNone || from >= size_) return kNone;
  // The ends of the list answer the common cases at once.
  if (from <= freeHead_ && At(freeHead_).size >= least) return freeHead_;
  if (const uint32_t top = At(freeHead_).prev; from > top) return kNone;
  const uint32_t units = (least + 3) >> 2;
  uint32_t w = from >> kWordShift;
  for (;;) {
    if (max_[w] >= units) {
      for (uint32_t b = first_[w]; b != kNone; b = NextInWord(b))
        if (b >= from && At(b).size >= least) return b;
    }
    w = FirstWordFrom(w + 1, units);
    if (w == kNone) return kNone;
  }
}

uint32_t CMHeapArena::FindDown(uint32_t below, uint32_t least) const {
  if (freeHead_ == kNone || below == 0) return kNone;
  if (const uint32_t top = At(freeHead_).prev; top < below && At(top).size >= least) return top;
  if (below <= freeHead_) return kNone;
  const uint32_t units = (least + 3) >> 2;
  uint32_t w = (std::min(below, size_) - 1) >> kWordShift;
  for (;;) {
    uint32_t found = kNone;
    if (max_[w] >= units) {
      for (uint32_t b = first_[w]; b != kNone && b < below; b = NextInWord(b))
        if (At(b).size >= least) found = b;
    }
    if (found != kNone) return found;
    if (w == 0) return kNone;
    w = LastWordTo(w - 1, units);
    if (w == kNone) return kNone;
  }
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

  // Only blocks of at least `need` bytes can hold it, so the walk goes from
  // one of those to the next through the index.
  for (uint32_t b = FindUp(0, need); b != kNone; b = FindUp(b + 1, need)) {
    CMHeapBlock& blk = At(b);
    // The gap in front of an aligned payload must be able to stand as a free
    // block of its own, so it grows by whole alignments to at least a header.
    uint32_t gap = 0;
    if (uint32_t mis = (Addr(b) + kHeader) & (alignment - 1)) {
      gap = alignment - mis;
      while (gap < kHeader) gap += alignment;
    }
    if (static_cast<uint64_t>(blk.size) >= static_cast<uint64_t>(need) + gap) {
      uint32_t c = b;
      uint32_t csize = blk.size;
      const bool inList = gap == 0;
      if (!inList) {
        blk.size = gap;  // the front part keeps the block's place in the list
        c = b + gap;
        csize -= gap;
      }
      uint32_t r = kNone;
      if (static_cast<uint64_t>(csize) > static_cast<uint64_t>(need) + kHeader) {
        r = c + need;  // the rest stays free in the candidate's place
        SHOW(r, kHeader);
        At(r).size = csize - need;
        if (!inList) {
          InsertBefore(r, blk.next);
        } else {
          if (blk.next == c) {
            At(r).prev = At(r).next = r;
          } else {
            At(r).prev = blk.prev;
            At(r).next = blk.next;
            At(blk.prev).next = r;
            At(blk.next).prev = r;
          }
          Unlinked(c);
        }
        Linked(r);
        if (freeHead_ == c) freeHead_ = r;
        csize = need;
      } else if (inList) {
        Unlink(c, freeHead_);
        Unlinked(c);
      }
      // The candidate's word lost or shrank a block; a rest may start the next.
      Refresh(b >> kWordShift);
      if (r != kNone && (r >> kWordShift) != (b >> kWordShift)) Raise(r >> kWordShift, At(r).size);
      SHOW(c, csize);
      At(c).size = csize;
      return Take(c);
    }
  }
  return nullptr;
}

void* CMHeapArena::AllocHigh(uint32_t size, uint32_t alignment) {
  alignment = NormalAlignment(alignment);
  const uint64_t rounded = Round4(size);
  if (alignment == 0 || freeHead_ == kNone || rounded + 2 * kHeader > size_) return nullptr;

  // The free block must keep its own header, so it needs room for two.
  const auto least = static_cast<uint32_t>(rounded + 2 * kHeader);
  auto tryBlock = [&](uint32_t b) -> void* {
    CMHeapBlock& blk = At(b);
    if (blk.size < least) return nullptr;
    uintptr_t payload = (Addr(b) + blk.size - rounded) & ~static_cast<uintptr_t>(alignment - 1);
    uintptr_t header = payload - kHeader;
    if (header < Addr(b) + kHeader) return nullptr;
    const auto n = static_cast<uint32_t>(header - Addr(0));
    const uint32_t nsize = b + blk.size - n;  // slack above the payload belongs to it
    blk.size -= nsize;
    Refresh(b >> kWordShift);
    SHOW(n, nsize);
    At(n).size = nsize;
    return Take(n);
  };
  // The free head first, then from the highest block downward.
  if (void* p = tryBlock(freeHead_)) return p;
  for (uint32_t b = FindDown(size_, least); b != kNone && b != freeHead_; b = FindDown(b, least)) {
    if (void* p = tryBlock(b)) return p;
  }
  return nullptr;
}

// Refuses pointers that are not live blocks of this arena before anything is
// changed. The free blocks around it, found for the insertion point anyway,
// show whether it lies inside free memory (released twice).
// Reads raw headers on purpose, so the sanitizer does not check them here.
VOSK_NO_ASAN bool CMHeapArena::CheckRelease(const void* p, uint32_t b, uint32_t& higher) const {
  const char* why = nullptr;
  higher = kNone;
  if (!Owns(p) || (b & 3) != 0) {
    why = "not a block of this heap";
  } else {
    higher = FindUp(b + 1, 1);
    uint32_t lower = kNone;
    if (higher != kNone) {
      if (higher != freeHead_) lower = At(higher).prev;
    } else if (freeHead_ != kNone) {
      lower = At(freeHead_).prev;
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
    Linked(b);
    Raise(b >> kWordShift, blk.size);
    return 1;
  }
  if (higher == kNone) {
    InsertBefore(b, freeHead_);  // the new highest block
  } else {
    InsertBefore(b, higher);
    if (higher == freeHead_) freeHead_ = b;
  }
  Linked(b);
  // A list neighbour on the far side of the wrap never touches the block.
  uint32_t whole = b, mergedNext = kNone;
  if (const uint32_t n = blk.next; b + blk.size == n) {
    blk.size += At(n).size;
    Unlink(n, freeHead_);
    Unlinked(n);
    HIDE(n, kHeader);
    mergedNext = n;
  }
  if (const uint32_t pv = blk.prev; pv + At(pv).size == b) {
    At(pv).size += blk.size;
    Unlink(b, freeHead_);
    Unlinked(b);
    HIDE(b, kHeader);
    whole = pv;
  }
  // The whole block outgrows what it swallowed; other words lost a block.
  const uint32_t w = whole >> kWordShift;
  Raise(w, At(whole).size);
  if (mergedNext != kNone && (mergedNext >> kWordShift) != w) Refresh(mergedNext >> kWordShift);
  if (whole != b && (b >> kWordShift) != w) Refresh(b >> kWordShift);
  return 1;
}

uint32_t CMHeapArena::GetMaxFreeSize() const {
  const uint32_t largest = levels_ ? max_[levelAt_[levels_ - 1]] * 4 : 0;
  return largest > kHeader ? largest - kHeader : 0;
}

bool CMHeapArena::Owns(const void* p) const {
  auto addr = reinterpret_cast<uintptr_t>(p);
  return base_ && addr >= Addr(kHeader) && addr <= Addr(size_);
}

namespace {

// One of the arena's figures, read under the lock.
uint32_t LockedFigure(std::mutex& lock, const CMHeapArena& arena, uint32_t (CMHeapArena::*figure)() const) {
  std::lock_guard<std::mutex> hold(lock);
  return (arena.*figure)();
}

}  // namespace

CMHeapMngImp::CMHeapMngImp(void* block, uint32_t size) : block_(block), arena_(block, size) {
  totalSize_ = arena_.GetTotalSize();
}

uint32_t CMHeapMngImp::GetUsedSize() { return LockedFigure(lock_, arena_, &CMHeapArena::GetUsedBytes); }
uint32_t CMHeapMngImp::GetUsedCount() { return LockedFigure(lock_, arena_, &CMHeapArena::GetUsedCount); }
uint32_t CMHeapMngImp::GetFreeSize() { return LockedFigure(lock_, arena_, &CMHeapArena::GetFreeBytes); }
uint32_t CMHeapMngImp::GetMaxFreeSize() { return LockedFigure(lock_, arena_, &CMHeapArena::GetMaxFreeSize); }
uint32_t CMHeapMngImp::GetFreeBlockCount() { return LockedFigure(lock_, arena_, &CMHeapArena::GetFreeBlockCount); }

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

// A program whose host-side work needs more than the game's heap (the
// benchmarks) defines this as its own default; VOSK_HEAP_SIZE still rules.
extern "C" const uint32_t vosk_heap_default_size __attribute__((weak));

namespace {

uint32_t HeapSizeSetting() {
  const uint32_t room = guest::UnreservedRam();
  uint32_t fallback = kDefaultHeapSize;
  if (&vosk_heap_default_size && vosk_heap_default_size > kDefaultHeapSize)
    fallback = std::min(vosk_heap_default_size, room) & ~15u;
  const char* text = std::getenv("VOSK_HEAP_SIZE");
  if (!text || !*text) return fallback;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 0);
  if (*end != '\0' || v < kDefaultHeapSize || v > room) {
    std::fprintf(stderr, "heap: VOSK_HEAP_SIZE=%s is not a size from %u to %u bytes; using %u\n", text,
                 kDefaultHeapSize, room, fallback);
    return fallback;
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

namespace heap_new {
void* TryNew(std::size_t size, std::size_t alignment) noexcept { return ::TryNew(size, alignment); }
void* NewOrStop(std::size_t size, std::size_t alignment) { return ::NewOrStop(size, alignment); }
void Delete(void* p) noexcept { ::Delete(p); }
}  // namespace heap_new

GuestNewScope::GuestNewScope() { ++t_guestScopes; }
GuestNewScope::~GuestNewScope() { --t_guestScopes; }
