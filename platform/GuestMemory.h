// The guest address space: main RAM and VRAM in one host reservation, so the
// 4-byte address fields of file images and display lists can point into it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace guest {

using GuestAddr = uint32_t;

inline constexpr GuestAddr kVramBase = 0x04000000;
inline constexpr uint32_t kVramSize = 0x00200000;  // 2 MB
inline constexpr GuestAddr kRamBase = 0x08000000;
inline constexpr uint32_t kDefaultRamSize = 0x04000000;  // 64 MB
inline constexpr uint32_t kMaxRamSize = 0x08000000;      // RAM must stay below the uncached alias
inline constexpr GuestAddr kUncachedBit = 0x40000000;

// Size of guest main RAM. Taken from VOSK_GUEST_RAM (bytes, decimal or 0x..)
// at the first use of guest memory, else from the program's
// vosk_guest_ram_size when it defines one, else 64 MB; fixed afterwards.
uint32_t RamSize();

namespace detail {
// Where guest address 0 lies on the host (null until guest memory is first
// mapped) and the RAM size: the game converts addresses thousands of times a
// frame, so the common case, RAM once mapped, is checked here in line.
extern std::atomic<uint8_t*> gBase;
extern uint32_t gRamSize;
// [a, a + size) within [lo, lo + len); an address below lo wraps far above.
inline bool InArea(uint32_t a, uint32_t size, uint32_t lo, uint32_t len) {
  const uint32_t off = a - lo;
  return off <= len && size <= len - off;
}
// The full checks, with the first mapping and the report.
bool IsValidChecked(GuestAddr addr, uint32_t size);
GuestAddr ToGuestChecked(const void* p);
void* FromGuestChecked(GuestAddr addr, uint32_t size);
}  // namespace detail

// True when [addr, addr + size) lies wholly in RAM or VRAM (uncached alias
// masked). A zero-size range is valid at any mapped address.
inline bool IsValid(GuestAddr addr, uint32_t size = 1) {
  const uint32_t a = addr & ~kUncachedBit;
  if (detail::gBase.load(std::memory_order_acquire) && detail::InArea(a, size, kRamBase, detail::gRamSize))
    return true;
  return detail::IsValidChecked(addr, size);
}

// Host pointer -> guest address. Null maps to 0. A pointer outside guest
// memory is a programming error: it is reported and the program stops.
inline GuestAddr ToGuest(const void* p) {
  const uint8_t* base = detail::gBase.load(std::memory_order_acquire);
  const uintptr_t off = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(base);
  if (base && off - kRamBase <= detail::gRamSize) return static_cast<GuestAddr>(off);
  return detail::ToGuestChecked(p);
}

// True when p points into guest memory.
bool Contains(const void* p, size_t size = 1);

// Guest address -> host pointer for `size` bytes, or null when the range is
// not guest memory (reported on the debug output, never dereferenced).
inline void* FromGuestRaw(GuestAddr addr, uint32_t size) {
  uint8_t* base = detail::gBase.load(std::memory_order_acquire);
  const uint32_t a = addr & ~kUncachedBit;
  if (base && detail::InArea(a, size, kRamBase, detail::gRamSize)) return base + a;
  return detail::FromGuestChecked(addr, size);
}

template <class T>
T* FromGuest(GuestAddr addr, uint32_t count = 1) {
  if (addr == 0) return nullptr;
  return static_cast<T*>(FromGuestRaw(addr, static_cast<uint32_t>(sizeof(T)) * count));
}

// Host pointers to the start of each area.
uint8_t* RamBase();
uint8_t* VramBase();

// Carves a fixed, never-released area out of guest RAM (the game heap's block,
// the volatile-memory area, the 3D library's work area). Areas are taken
// upward from the start of RAM. Returns null, with a report, when RAM is full.
void* ReserveRam(uint32_t size, uint32_t alignment, const char* what);

// Carves an area downward from the end of RAM. Programs that replay captured
// guest memory keep their own heap up there, out of the way of the captured
// low RAM.
void* ReserveRamHigh(uint32_t size, uint32_t alignment, const char* what);

// Bytes of RAM not yet carved into areas.
uint32_t UnreservedRam();

// True when [addr, addr + size) touches an area carved by ReserveRam or
// ReserveRamHigh.
bool OverlapsReserved(GuestAddr addr, uint32_t size);

}  // namespace guest

// A 4-byte address field of a guest record. It never holds a native pointer;
// conversion goes through the guest-memory helper both ways.
template <class T>
struct Ptr32 {
  guest::GuestAddr addr = 0;

  Ptr32() = default;
  explicit Ptr32(guest::GuestAddr a) : addr(a) {}
  Ptr32(T* p) : addr(guest::ToGuest(p)) {}  // NOLINT(google-explicit-constructor)

  T* get() const { return guest::FromGuest<T>(addr); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return addr != 0; }
  Ptr32& operator=(T* p) {
    addr = guest::ToGuest(p);
    return *this;
  }
  bool operator==(const Ptr32&) const = default;
};
static_assert(sizeof(Ptr32<int>) == 4);
