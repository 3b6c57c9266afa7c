// Bounds of one loaded file image and the byte access that its relocation and
// checks use: every address converted or read must lie inside the image.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/GuestMemory.h"

// The bytes [begin, begin + size) of guest memory that hold one file.
struct VtgImage {
    guest::GuestAddr begin = 0;
    uint32_t size = 0;

    // The image for host memory p of size bytes; empty when p is not guest memory.
    static VtgImage Of(const void *p, uint32_t size)
    {
        if (!p || !guest::Contains(p, size)) return {};
        return {guest::ToGuest(p), size};
    }
    uint64_t End() const { return uint64_t(begin) + size; }
    // [addr, addr + len) inside the image.
    bool Holds(guest::GuestAddr addr, uint64_t len) const
    {
        return addr >= begin && uint64_t(addr - begin) + len <= size;
    }
    // A zero-terminated string starting inside the image and ending before its end.
    bool HoldsName(guest::GuestAddr addr) const
    {
        if (!Holds(addr, 1)) return false;
        const void *p = guest::FromGuestRaw(addr, uint32_t(End() - addr));
        return p && std::memchr(p, 0, size_t(End() - addr)) != nullptr;
    }
};

// Little-endian field access at any alignment (file records are packed).
inline uint32_t VtgRd32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint16_t VtgRd16(const uint8_t *p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void VtgWr32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void VtgWr16(uint8_t *p, uint16_t v) { std::memcpy(p, &v, 2); }
