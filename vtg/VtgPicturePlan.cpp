// What a picture load will ask of the data allocator, in order, without
// loading: the picture loader sizes its work area from it.
#include <cstring>
#include <new>

#include "vtg/VtgPicture.h"
#include "vtg/VtgTim2.h"

namespace {

uint32_t Align16(uint32_t v) { return (v + 15) & ~15u; }

// The sum is made in 64 bits and capped at the largest multiple of 16 that fits in 32, so a huge
// picture stays a huge request and cannot wrap round to a small one.
uint32_t ImageRequest(uint32_t format, uint32_t w, uint32_t h, uint32_t levels) {
    const uint64_t bytes = Pict__CreatedImageBytes(format, w, h, levels, 1);
    return bytes > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(bytes);
}

// The header part is rounded up from 52 to 64 bytes, and the entries follow as one row.
uint32_t PaletteRequest(uint32_t format, uint32_t entries) {
    return Align16(48 + 4) + Pict__LevelBytes(format, entries, 1);
}

// Little-endian value of n bytes, n at most 4. Reading byte by byte lets p have any alignment: 34
// 12 gives 0x1234.
uint32_t Le(const uint8_t* p, uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

}  // namespace

// Returns how many requests were written to out, 0 to 2. Their order follows the format: image
// first for TIM2, palette first for BMP and the last case, block order for MIG.
uint32_t Pict__PlanLoad(const void* data, uint32_t size, int32_t index, uint32_t out[2]) {
    const auto* b = static_cast<const uint8_t*>(data);
    if (!b || size < 4) return 0;
    uint32_t n = 0;
    if (std::memcmp(b, "MIG.", 4) == 0) {
        const uint8_t* picture = index >= 0 ? Pict__GetGimPicture(data, size, static_cast<uint32_t>(index)) : nullptr;
        bool image = false, palette = false;
        for (uint32_t i = 0; picture; ++i) {
            const uint8_t* c = Pict__GetChildBlock(picture, 0, i);
            if (!c) break;
            const uint32_t type = Le(c, 2);
            uint32_t own = 0;
            // Only the first block of each type counts. Its flag is set before the data is looked
            // up, so a first block without data still shuts out later ones.
            if ((type == 4 && !image) || (type == 5 && !palette)) {
                (type == 4 ? image : palette) = true;
                const uint8_t* d = Pict__GetBlockData(c, &own);
                if (d && n < 2) out[n++] = type == 4 ? Pict__GimImageBytes(d, own) : own;
            }
        }
        return n;
    }
    if (std::memcmp(b, "TIM2", 4) == 0) {
        // TIM2 headers are read in place, which needs 4-byte alignment; the
        // loader reads an aligned copy, so the plan does too.
        uint8_t* aligned = nullptr;
        if (reinterpret_cast<uintptr_t>(b) & 3) {
            aligned = new (std::nothrow) uint8_t[size];
            if (!aligned) return 0;
            std::memcpy(aligned, b, size);
        }
        const auto* t = VtgTim2__GetPicture(aligned ? aligned : const_cast<uint8_t*>(b), index, size);
        if (!t) {
            delete[] aligned;
            return 0;
        }
        // Indexed by imageType. Types 2 and 3 share format 3 because the loader widens 3-byte
        // pixels to 4 bytes.
        static constexpr uint32_t kFormat[6] = {0, 1, 3, 3, 4, 5};
        if (t->levels >= 1 && t->imageType >= 1 && t->imageType <= 5)
            out[n++] = ImageRequest(kFormat[t->imageType], t->width, t->height, t->levels);
        const uint32_t clut = t->clutType & 7;
        if (clut >= 1 && clut <= 3 && t->clutColors >= 1 && t->clutColors <= 256)
            out[n++] = PaletteRequest(clut == 1 ? 1 : 3, t->clutColors);
        // t may point into the aligned copy, so the copy is freed only after the last read through
        // t.
        delete[] aligned;
        return n;
    }
    if (b[0] == 'B' && b[1] == 'M') {
        if (size < 54) return 0;
        const uint32_t offset = Le(b + 10, 4), bits = Le(b + 28, 2);
        const uint32_t w = Le(b + 18, 4), h = Le(b + 22, 4), compression = Le(b + 30, 4);
        // The colour table as the loader reads it: what lies inside the data.
        uint32_t entries = offset > 54 ? (offset - 54) / 4 : 0;
        if (entries > (size - 54) / 4) entries = (size - 54) / 4;
        // The palette is sized for 16 or 256 entries: 17 in the file ask for 256.
        if (entries >= 1 && bits < 16) out[n++] = PaletteRequest(3, entries <= 16 ? 16 : 256);
        const uint32_t format = bits == 4 ? 4 : bits == 8 ? 5 : bits == 16 ? (compression ? 0 : 1) : 3;
        if (w >= 1 && w <= 512 && h >= 1 && h <= 512) out[n++] = ImageRequest(format, w, h, 1);
        return n;
    }
    // No signature matched, so the data is read as a TGA header.
    if (size < 18) return 0;
    const uint32_t mapLength = b[1] ? Le(b + 5, 2) : 0, depth = b[16];
    if (mapLength >= 1 && mapLength <= 256) out[n++] = PaletteRequest(3, mapLength);
    const uint32_t format = depth <= 8 ? 5 : depth <= 16 ? 1 : 3;
    out[n++] = ImageRequest(format, Le(b + 12, 2), Le(b + 14, 2), 1);
    return n;
}
