// Texture and colour-table objects set up from TIM2 data used in place: the
// file is converted once (alpha, swizzle, entry order) and marked so that a
// second set-up leaves it alone; the texture stores its GE commands ready-made.
#include <algorithm>
#include <cstring>

#include "vtg/VtgGe.h"
#include "vtg/VtgTexCache.h"
#include "vtg/VtgTim2.h"

namespace {

// Prepares TIM2 textures and colour tables for the GE by editing the caller's file buffer and
// keeping guest addresses into it, so the buffer must stay writable and in place while they are
// used. The texture path checks the file, scales 32-bit alpha, swizzles where possible and builds
// the command list that VtgTexture__Emit later copies. The colour-table path puts entries in plain
// order, scales alpha and records address, stride and load size. Both share the picture's flag
// bits, which say what is already converted.
uint32_t CeilLog2(uint32_t v) {
    // 1 gives 0, 256 gives 8 and 272 gives 9. The bound of 31 keeps the shift defined for very
    // large values.
    uint32_t l = 0;
    while ((1u << l) < v && l < 31) ++l;
    return l;
}

// TIM2 alpha is opaque at 128, the GE's at 255: 64 becomes 127. A second pass would turn that 127
// into 253, hence the done flags.
uint8_t Alpha128(uint8_t a) { return static_cast<uint8_t>(a >= 128 ? 255 : a * 255 / 128); }

uint32_t RowBytes(uint32_t type, uint32_t w) {
    switch (type) {
        case 1: return 2 * w;
        case 3: return 4 * w;
        // An odd width would lose half a byte here; CanSwizzle turns odd 4-bit widths away first.
        case 4: return w / 2;
        default: return w;
    }
}

uint32_t LevelW(const VtgTim2Picture* p, uint32_t l) { return std::max(1u, static_cast<uint32_t>(p->width) >> l); }
uint32_t LevelH(const VtgTim2Picture* p, uint32_t l) { return std::max(1u, static_cast<uint32_t>(p->height) >> l); }

// The GE reads a swizzled level in whole 16-byte x 8-row blocks. One mode word
// covers every level, so a picture is swizzled only when all its levels are
// whole blocks (and some level is larger than one block); else it stays linear.
bool CanSwizzle(const VtgTim2Picture* p, uint32_t levels) {
    bool larger = false;
    for (uint32_t l = 0; l < levels; ++l) {
        const uint32_t w = LevelW(p, l), h = LevelH(p, l);
        // An 8-bit 64x64 picture with three levels passes, its last being 16x16. A fourth level of
        // 8x8 has 8-byte rows and keeps the whole picture linear.
        if ((p->imageType == 4 && (w & 1)) || RowBytes(p->imageType, w) % 16 || h % 8) return false;
        // A single 16-byte x 8-row block has the same byte order either way.
        if (RowBytes(p->imageType, w) > 16 || h > 8) larger = true;
    }
    return larger;
}

}  // namespace

void VtgTexture__Swizzle(void* pixels, uint32_t rows, uint32_t wordsPerRow, void* buffer) {
    auto* px = static_cast<uint8_t*>(pixels);
    auto* buf = static_cast<uint8_t*>(buffer);
    const uint32_t rowBytes = wordsPerRow * 4, columns = wordsPerRow / 4;
    // Each band is gathered fully in the buffer before it is written back, since source and
    // destination are the same memory.
    for (uint32_t band = 0; band + 8 <= rows; band += 8) {
        // With 32-byte rows there are two columns: the 16 bytes at offset 16 of row 0 start the
        // second block and go to buffer offset 128.
        uint8_t* b = px + band * rowBytes;
        for (uint32_t r = 0; r < 8; ++r)
            for (uint32_t c = 0; c < columns; ++c) std::memcpy(buf + (c * 8 + r) * 16, b + r * rowBytes + c * 16, 16);
        for (uint32_t r = 0; r < 8; ++r) std::memcpy(b + r * rowBytes, buf + r * columns * 16, columns * 16);
    }
}

void VtgTexture__SwizzleLocal(void* pixels, uint32_t rows, uint32_t wordsPerRow) {
    // The area is static and shared by all calls, so two calls must not overlap.
    alignas(16) static uint8_t scratch[16 * 1024];
    // Eight rows of 2048 bytes fill the scratch exactly.
    if (wordsPerRow * 4 > 2048) return;
    VtgTexture__Swizzle(pixels, rows, wordsPerRow, scratch);
}

uint32_t VtgTexture__InitFromTim2(VtgTexture* t, void* file, int32_t index, uint32_t reserved, void* scratch,
                                  uint32_t size) {
    (void)reserved;
    VtgTexture__Unbind(t);
    // The checks come before any write to the file, so a return of 3 leaves its bytes unchanged.
    if (VtgTim2__Check(file, size) != 1) return 3;
    VtgTim2Picture* p = VtgTim2__GetPicture(file, index, size);
    if (!p) return 3;
    uint32_t format;
    switch (p->imageType) {
        case 1: format = 1; break;
        case 2: return 3;  // the GE has no 24-bit texels
        case 3: format = 3; break;
        case 4: format = 4; break;
        case 5: format = 5; break;
        default: format = 0;
    }
    // Seven levels are the most that fit: 3 words before the loop, 3 per level and 1 after it make
    // 25, the size of commands.
    const uint32_t levels = std::min<uint32_t>(p->levels, 7);
    // Pixels swizzled by an earlier set-up can only be read in that mode, so the flag is asked
    // before CanSwizzle.
    const bool swizzle = (p->flags & kTim2Swizzled) || CanSwizzle(p, levels);
    uint32_t* w = t->commands;
    *w++ = VtgGe__Cmd(0xC2, (swizzle ? 1 : 0) | (levels ? levels - 1 : 0) << 16);
    *w++ = VtgGe__Cmd(0xC3, format);
    *w++ = 0xCB000000;
    for (uint32_t l = 0; l < levels; ++l) {
        const uint32_t lw = LevelW(p, l), lh = LevelH(p, l);
        uint8_t* pixels = VtgTim2__GetImageData(p, l);
        if (!(p->flags & kTim2ImageAlphaDone) && p->imageType == 3)
            for (uint32_t i = 0; i < lw * lh; ++i) pixels[4 * i + 3] = Alpha128(pixels[4 * i + 3]);
        if (swizzle && !(p->flags & kTim2Swizzled)) {
            const uint32_t words = RowBytes(p->imageType, lw) / 4;
            if (scratch) VtgTexture__Swizzle(pixels, lh, words, scratch);
            else VtgTexture__SwizzleLocal(pixels, lh, words);
        }
        // A command argument has 24 bits, so address bits 24-27 travel above the row width: for
        // 0x08A01230 the second word carries 0x080000.
        const guest::GuestAddr a = guest::ToGuest(pixels);
        *w++ = VtgGe__Cmd(0xA0 + l, a);
        *w++ = VtgGe__Cmd(0xA8 + l, (((a & 0x0FFFFFFF) >> 8) & 0xFF0000) | lw);
        *w++ = VtgGe__Cmd(0xB8 + l, CeilLog2(lw) | CeilLog2(lh) << 8);
    }
    *w++ = 0xCB000000;
    t->commandCount = static_cast<uint32_t>(w - t->commands);
    // VtgTim2__Check accepts this version byte, so the converted file can be set up again.
    static_cast<uint8_t*>(file)[4] = kTim2Converted;
    // The flags are raised after the loop; inside it, they would make the later levels skip
    // conversion.
    p->flags |= kTim2ImageAlphaDone | (swizzle ? kTim2Swizzled : 0);
    t->width = p->width;
    t->height = p->height;
    t->state = 1;
    t->useAlpha = 1;
    t->fixed = 1;
    t->picture = guest::ToGuest(p);
    t->function = 0;
    // A filter of 0x60 gives magnify 1 from bit 5 and minify 1 from bits 6-8.
    t->magnify = (p->filter >> 5) & 1;
    static constexpr uint8_t kMinify[8] = {0, 1, 4, 5, 6, 7, 0, 0};
    t->minify = kMinify[(p->filter >> 6) & 7];
    t->levelCount = static_cast<uint8_t>(levels);
    t->levelMode = 0;
    t->levelBias = t->levelSlope = 0.0f;
    return 0;
}

uint32_t VtgTexture__InitFromTim2Simple(VtgTexture* t, void* file, int32_t index, uint32_t reserved, uint32_t size) {
    return VtgTexture__InitFromTim2(t, file, index, reserved, nullptr, size);
}

uint32_t VtgTexture__InitFromTim2Buffered(VtgTexture* t, void* file, int32_t index, uint32_t reserved, void* scratch,
                                          uint32_t size) {
    return VtgTexture__InitFromTim2(t, file, index, reserved, scratch, size);
}

void VtgClut__Release(VtgClut* clut) {
    // State 0 makes VtgClut__Emit write nothing; the entries stay in the caller's file.
    clut->state = 0;
    VtgClut__Unbind(clut);
}

uint32_t VtgClut__InitFromTim2(VtgClut* clut, void* file, int32_t index, uint32_t size) {
    VtgClut__Unbind(clut);
    clut->state = 0;
    VtgTim2Picture* p = VtgTim2__Check(file, size) == 1 ? VtgTim2__GetPicture(file, index, size) : nullptr;
    if (!p) return 3;
    const uint32_t type = p->clutType & 31;
    if (type == 0 || p->clutColors == 0) return 11;
    if ((type != 1 && type != 3) || (p->imageType != 4 && p->imageType != 5)) return 3;
    const bool wide = type == 3;
    uint8_t* entries = VtgTim2__GetClutData(p);
    // Same rule as the picture library: 8-bit pictures' tables are stored
    // rearranged until bit 7 marks them plain.
    if (p->imageType == 5 && !(p->clutType & kTim2ClutPlainOrder)) {
        // The swap undoes itself when repeated, so bit 7 must be set along with it.
        VtgTim2__SwapClutRuns(entries, p->clutColors, wide ? 4 : 2);
        p->clutType |= kTim2ClutPlainOrder;
    }
    // 16-bit entries have a single alpha bit and need no scaling.
    if (!(p->flags & kTim2ClutAlphaDone) && wide)
        for (uint32_t i = 0; i < p->clutColors; ++i) entries[4 * i + 3] = Alpha128(entries[4 * i + 3]);
    static_cast<uint8_t*>(file)[4] = kTim2Converted;
    p->flags |= kTim2ClutAlphaDone;
    const bool four = p->imageType == 4;
    clut->address = guest::ToGuest(entries);
    clut->fixed = 1;
    // A partly filled last table still counts: 40 colours make 3 tables of 16.
    clut->tableCount = four ? (p->clutColors + 15u) >> 4 : (p->clutColors + 255u) >> 8;
    // A table is 16 or 256 entries of 2 or 4 bytes: 256 entries of 4 bytes are 1024 bytes, or 32
    // load blocks.
    clut->stride = 32 * (four ? (wide ? 2 : 1) : (wide ? 32 : 16));
    clut->loadBlocks = static_cast<uint8_t>(four ? (wide ? 2 : 1) : (wide ? 32 : 16));
    clut->format = wide ? 3 : 1;
    clut->state = 2;
    return 0;
}
