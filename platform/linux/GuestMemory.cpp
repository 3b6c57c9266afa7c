// Guest memory on Linux: one mmap reservation laid out as the guest sees it,
// with only RAM and VRAM readable and writable.
#include "platform/GuestMemory.h"

#include <sys/mman.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace guest {

namespace detail {
// Guest addresses are offsets from one host base, so translation is an addition or subtraction
// after a range check. The first call that reaches Get sizes and maps the region, then publishes
// its base and RAM size here. RAM is handed out from both ends, ReserveRam upwards and
// ReserveRamHigh downwards, until the two cursors would cross. Nothing here gives an area back.
std::atomic<uint8_t*> gBase{nullptr};
uint32_t gRamSize = 0;
}  // namespace detail

namespace {

// Both cursors are offsets from kRamBase, guarded by carveLock, with ramCursor <= ramTop <=
// ramSize. The base and ramSize stay fixed once Get has set them, so they are read without the
// lock.
struct Region {
  uint8_t* base = nullptr;  // host address of guest address 0
  uint32_t ramSize = 0;
  uint32_t ramCursor = 0;   // bytes of RAM already carved into areas, from the bottom
  uint32_t ramTop = 0;      // start of the areas carved from the top
  std::mutex carveLock;
};

}  // namespace
}  // namespace guest

// A program may set its own default RAM size by defining this symbol.
extern "C" const uint32_t vosk_guest_ram_size __attribute__((weak));

namespace guest {
namespace {

uint32_t ParseSize(const char* text) {
  // The symbol is weak: its address is null when no program defines it, so the address is tested
  // before the value is read.
  if (!text || !*text) return &vosk_guest_ram_size ? vosk_guest_ram_size : kDefaultRamSize;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 0);
  // The whole text must parse, so "32M" is refused while "0x2000000" gives 32 MB. The result is
  // then rounded down to a multiple of 4096.
  if (*end != '\0' || v < 0x01000000ull || v > kMaxRamSize) {
    std::fprintf(stderr, "guest: VOSK_GUEST_RAM=%s is not a size from 16 MB to 128 MB; using 64 MB\n", text);
    return kDefaultRamSize;
  }
  return static_cast<uint32_t>(v) & ~0xFFFu;
}

Region& Get() {
  static Region* region = [] {
    // Placement into static storage: the game heap is built on top of this,
    // so it must not itself allocate through operator new.
    static Region storage;
    storage.ramSize = ParseSize(std::getenv("VOSK_GUEST_RAM"));
    size_t span = static_cast<size_t>(kRamBase) + storage.ramSize;
    // PROT_NONE makes a stray access to the gaps fault instead of reaching other host memory.
    void* p = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      std::fprintf(stderr, "guest: cannot reserve %zu bytes of address space for guest memory\n", span);
      std::abort();
    }
    auto* base = static_cast<uint8_t*>(p);
    if (mprotect(base + kVramBase, kVramSize, PROT_READ | PROT_WRITE) != 0 ||
        mprotect(base + kRamBase, storage.ramSize, PROT_READ | PROT_WRITE) != 0) {
      std::fprintf(stderr, "guest: cannot map guest RAM and VRAM\n");
      std::abort();
    }
    storage.base = base;
    storage.ramTop = storage.ramSize;
    detail::gRamSize = storage.ramSize;
    // Stored after gRamSize with release order, so a thread that loads this base with acquire also
    // sees the size.
    detail::gBase.store(base, std::memory_order_release);
    return &storage;
  }();
  return *region;
}

bool InRange(uint32_t a, uint32_t size, uint32_t lo, uint32_t len) {
  // Subtracting rather than adding a + size avoids wrapping. With lo 0x1000 and len 0x100, address
  // 0x10F0 takes size 0x10 but not 0x11; size 0 passes even at the very end.
  return a >= lo && a - lo <= len && size <= len - (a - lo);
}

}  // namespace

uint32_t RamSize() { return Get().ramSize; }

bool detail::IsValidChecked(GuestAddr addr, uint32_t size) {
  uint32_t a = addr & ~kUncachedBit;
  return InRange(a, size, kVramBase, kVramSize) || InRange(a, size, kRamBase, Get().ramSize);
}

bool Contains(const void* p, size_t size) {
  Region& r = Get();
  auto host = reinterpret_cast<uintptr_t>(p);
  auto base = reinterpret_cast<uintptr_t>(r.base);
  // Both bounds come before the casts below, which would otherwise cut a large value down to one
  // that looks valid.
  if (host < base || size > UINT32_MAX) return false;
  uintptr_t off = host - base;
  if (off > UINT32_MAX) return false;
  return IsValid(static_cast<GuestAddr>(off), static_cast<uint32_t>(size));
}

GuestAddr detail::ToGuestChecked(const void* p) {
  if (!p) return 0;
  // Size 0 lets a pointer just past the end of RAM convert too.
  if (!Contains(p, 0)) {
    std::fprintf(stderr, "guest: host pointer %p is outside guest memory\n", p);
    std::abort();
  }
  return static_cast<GuestAddr>(static_cast<const uint8_t*>(p) - Get().base);
}

void* detail::FromGuestChecked(GuestAddr addr, uint32_t size) {
  if (!IsValidChecked(addr, size)) {
    std::fprintf(stderr, "guest: address 0x%08" PRIx32 " (+0x%" PRIx32 ") is outside guest memory\n", addr, size);
    return nullptr;
  }
  // Dropping the uncached bit makes both views of an address reach the same host byte.
  return Get().base + (addr & ~kUncachedBit);
}

uint8_t* RamBase() { return Get().base + kRamBase; }
uint8_t* VramBase() { return Get().base + kVramBase; }

void* ReserveRam(uint32_t size, uint32_t alignment, const char* what) {
  Region& r = Get();
  std::lock_guard<std::mutex> hold(r.carveLock);
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) alignment = 16;
  // Rounded up in 64 bits so neither this nor start + size can wrap. A cursor of 0x1004 with
  // alignment 16 starts at 0x1010, and the 12 skipped bytes stay used.
  uint64_t start = (static_cast<uint64_t>(r.ramCursor) + alignment - 1) & ~static_cast<uint64_t>(alignment - 1);
  if (start + size > r.ramTop) {
    std::fprintf(stderr, "guest: no room for %s (0x%x bytes); 0x%x of 0x%x bytes of RAM left\n", what, size,
                 r.ramTop - r.ramCursor, r.ramSize);
    return nullptr;
  }
  r.ramCursor = static_cast<uint32_t>(start + size);
  return r.base + kRamBase + start;
}

void* ReserveRamHigh(uint32_t size, uint32_t alignment, const char* what) {
  Region& r = Get();
  std::lock_guard<std::mutex> hold(r.carveLock);
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) alignment = 16;
  // Tested first so that ramTop - size below cannot wrap.
  if (size > r.ramTop - r.ramCursor) {
    std::fprintf(stderr, "guest: no room for %s (0x%x bytes); 0x%x of 0x%x bytes of RAM left\n", what, size,
                 r.ramTop - r.ramCursor, r.ramSize);
    return nullptr;
  }
  uint32_t start = (r.ramTop - size) & ~(alignment - 1);
  // Rounding down may cross the low areas even when the size fitted: top 0x10000 less 0x1001 is
  // 0xEFFF, which alignment 0x1000 lowers to 0xE000.
  if (start < r.ramCursor) {
    std::fprintf(stderr, "guest: no room for %s (0x%x bytes) at alignment %u\n", what, size, alignment);
    return nullptr;
  }
  r.ramTop = start;
  return r.base + kRamBase + start;
}

uint32_t UnreservedRam() {
  Region& r = Get();
  std::lock_guard<std::mutex> hold(r.carveLock);
  // The raw gap between the cursors; a request for all of it can still fail once alignment takes
  // its padding.
  return r.ramTop - r.ramCursor;
}

bool OverlapsReserved(GuestAddr addr, uint32_t size) {
  Region& r = Get();
  std::lock_guard<std::mutex> hold(r.carveLock);
  uint64_t a = addr & ~kUncachedBit;
  // Summed in 64 bits, so a range near the top of the address space does not wrap to a low end.
  uint64_t end = a + size;
  uint64_t lowEnd = static_cast<uint64_t>(kRamBase) + r.ramCursor;
  uint64_t highStart = static_cast<uint64_t>(kRamBase) + r.ramTop;
  uint64_t ramEnd = static_cast<uint64_t>(kRamBase) + r.ramSize;
  return (a < lowEnd && end > kRamBase) || (a < ramEnd && end > highStart);
}

}  // namespace guest
