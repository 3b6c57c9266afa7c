// Picture records: allocators, creation, reference counting, image and
// palette data, and the flags derived from them.
#include "vtg/VtgPicture.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Reports failure as null instead of throwing, which is what the callers of the allocation
// functions test for.
void* HeapAlloc(uint32_t size) { return ::operator new(size, std::nothrow); }
void HeapFree(void* p) { ::operator delete(p); }

// Two pairs: the record pair serves Pict records, sequences and sequence tables, the data pair
// image and palette data. Memory goes back through the free function set at that moment, so a pair
// may only be swapped while nothing from the old one is alive.
PictAllocFn gRecordAlloc = HeapAlloc;
PictFreeFn gRecordFree = HeapFree;
PictAllocFn gDataAlloc = HeapAlloc;
PictFreeFn gDataFree = HeapFree;

constexpr uint32_t kMaxSize = 512;

uint32_t Align16(uint32_t v) { return (v + 15) & ~15u; }

bool IsPowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

uint32_t* Table(PictImage* d) { return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(d) + d->tableOffset); }

// Drops one reference; frees the data at zero.
void DropData(Ptr32<PictImage>& slot) {
    // The slot is emptied before the count is touched, so the record never keeps an address that
    // may have been freed. A count of 0 or 1 frees at once, which keeps the 16-bit count from
    // wrapping below zero.
    PictImage* d = slot.get();
    slot = Ptr32<PictImage>();
    if (d && (d->refs <= 1 || --d->refs == 0)) Pict__FreeData(d);
}

// A level outside the range gives null, but frames wrap around in both directions: with 4 frames,
// frame 5 reads frame 1. The remainder keeps the sign in C++, so frame -1 first gives -1 and the
// added count turns it into 3.
uint8_t* Pixels(const PictImage* d, int32_t level, int32_t frame) {
    if (!d || level < 0 || level >= d->levels || d->frames == 0) return nullptr;
    int32_t f = frame % d->frames;
    if (f < 0) f += d->frames;
    const auto* table = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(d) + d->tableOffset);
    // Frame-major: with 3 levels, level 1 of frame 2 is entry 2 * 3 + 1 = 7.
    return guest::FromGuest<uint8_t>(table[f * d->levels + level]);
}

// Follows the same level and frame rules as Pixels. Only the table entry is replaced: the previous
// pixels are not freed, and a null address is ignored rather than stored.
void SetPixels(PictImage* d, int32_t level, int32_t frame, void* pixels) {
    if (!d || !pixels || level < 0 || level >= d->levels || d->frames == 0) return;
    int32_t f = frame % d->frames;
    if (f < 0) f += d->frames;
    Table(d)[f * d->levels + level] = guest::ToGuest(pixels);
}

// Builds image or palette data. levelSizes[k] is the byte size of level k;
// own pixels take at least minBytes, all zero until the loader fills them.
PictImage* BuildData(uint32_t format, uint32_t w, uint32_t h, uint32_t levels, uint32_t frames, void* pixels,
                     uint32_t levelType, const uint32_t* levelSizes, uint64_t minBytes = 0) {
    uint32_t s = 0;
    for (uint32_t l = 0; l < levels; ++l) s += levelSizes[l];
    // The table follows the 48-byte header and the pixels start on the next 16-byte boundary: 2
    // levels and 3 frames take 48 + 24 = 72 bytes, rounded to 80.
    const uint32_t header = Align16(48 + 4 * levels * frames);
    // With the caller's pixels only the header and table are allocated. The pixels are referenced,
    // not copied, so they must outlive the data, and minBytes is ignored.
    const uint64_t total = pixels ? header : header + uint64_t{frames} * s;
    const uint64_t bytes = pixels || minBytes < total ? total : minBytes;
    // Checked while still 64 bits wide, since the allocator takes a 32-bit size.
    if (bytes > 0x7FFFFFFF) return nullptr;
    auto* d = static_cast<PictImage*>(Pict__AllocData(static_cast<uint32_t>(bytes)));
    if (!d) return nullptr;
    std::memset(static_cast<void*>(d), 0, static_cast<size_t>(bytes));
    d->headerSize = 48;
    d->refs = 1;
    d->format = static_cast<uint16_t>(format);
    d->width = static_cast<uint16_t>(w);
    d->height = static_cast<uint16_t>(h);
    d->bpp = static_cast<uint16_t>(Pict__FormatBits(format));
    d->rowAlign = 16;
    d->heightAlign = 1;
    d->dims = 2;
    d->tableOffset = 48;
    d->pixelOffset = header;
    // The size without the extra room that minBytes may have added.
    d->totalSize = static_cast<uint32_t>(total);
    d->levelType = static_cast<uint16_t>(levelType);
    d->levels = static_cast<uint16_t>(levels);
    d->frameType = 3;
    d->frames = static_cast<uint16_t>(frames);
    uint32_t at = guest::ToGuest(pixels ? pixels : reinterpret_cast<uint8_t*>(d) + header);
    uint32_t* table = Table(d);
    // Levels lie back to back, frame after frame: sizes 64 and 32 with 2 frames give offsets 0,
    // 64, 96 and 160. Pixels supplied by the caller must follow the same layout.
    for (uint32_t k = 0; k < levels * frames; ++k) {
        table[k] = at;
        at += levelSizes[k % levels];
    }
    return d;
}

}  // namespace

// Sets the data pair as well, so a separate data allocator has to be installed after this call.
// Each null argument falls back to the heap on its own.
void Pict__SetAllocators(PictAllocFn alloc, PictFreeFn free) {
    gRecordAlloc = gDataAlloc = alloc ? alloc : HeapAlloc;
    gRecordFree = gDataFree = free ? free : HeapFree;
}

void Pict__SetDataAllocator(PictAllocFn alloc, PictFreeFn free) {
    gDataAlloc = alloc ? alloc : HeapAlloc;
    gDataFree = free ? free : HeapFree;
}

// A size of 0 gives null without asking the allocator, so it looks like a failed allocation to the
// caller.
void* Pict__AllocRecord(uint32_t size) { return size ? gRecordAlloc(size) : nullptr; }
void* Pict__AllocData(uint32_t size) { return size ? gDataAlloc(size) : nullptr; }
void Pict__FreeRecord(void* p) {
    if (p) gRecordFree(p);
}
void Pict__FreeData(void* p) {
    if (p) gDataFree(p);
}

uint32_t Pict__FormatBits(uint32_t format) {
    static constexpr uint8_t kBits[8] = {16, 16, 16, 32, 4, 8, 16, 32};
    return kBits[format & 7];
}

// A row is rounded up to whole bytes and then to 16: 20 texels of 4 bits are 10 bytes and take 16.
uint32_t Pict__LevelBytes(uint32_t format, uint32_t width, uint32_t height) {
    return Align16((Pict__FormatBits(format) * width + 7) / 8) * height;
}

uint64_t Pict__LevelReach(const PictImage& d, uint32_t level) {
    uint32_t w = d.width, wide = VtgMath__NextPowerOfTwo(d.width), high = VtgMath__NextPowerOfTwo(d.height);
    // Only image levels shrink; with another level type each level has the full size. Halving
    // rounds up, as it does where the levels are laid out.
    if (d.levelType == 1)
        for (uint32_t l = 0; l < level; ++l) w = (w + 1) / 2, wide = (wide + 1) / 2, high = (high + 1) / 2;
    const uint64_t align = d.rowAlign ? d.rowAlign : 1, bits = d.bpp;
    const uint64_t row = ((bits * w + 7) / 8 + align - 1) / align * align, texture = (bits * wide + 7) / 8;
    // Rows too narrowly aligned for a whole texel leave the buffer width to
    // the engine, which then takes the texture's.
    uint64_t pitch = align * 8 >= bits ? row : std::max(row, texture);
    // Swizzled data is stored in blocks of 16 bytes by 8 rows, so pitch and height round up to
    // whole blocks. A texture wider than the pitch runs on into the blocks that follow, 8 rows for
    // each extra byte of width.
    if (d.order) {
        pitch = (pitch + 15) & ~uint64_t{15};
        const uint64_t over = std::max((texture + 15) & ~uint64_t{15}, pitch) - pitch;
        return ((uint64_t{high} + 7) & ~uint64_t{7}) * pitch + 8 * over;
    }
    // The last row starts after high - 1 pitches and is read to the wider of pitch and texture. A
    // linear 100 x 50 image of 8 bits has a pitch of 112 and a texture of 128 x 64: 63 * 112 + 128
    // = 7184 bytes, against 5600 of its own.
    return (high - 1) * pitch + std::max(pitch, texture);
}

uint64_t Pict__CreatedImageBytes(uint32_t format, uint32_t w, uint32_t h, uint32_t levels, uint32_t frames) {
    if (levels < 1 || frames < 1) return 0;
    // A stand-alone header with the fields that Pict__LevelReach reads. They have to match what
    // BuildData stores, or the allocation would not fit the real image.
    PictImage d{};
    d.format = static_cast<uint16_t>(format & 7);
    d.width = static_cast<uint16_t>(w);
    d.height = static_cast<uint16_t>(h);
    d.bpp = static_cast<uint16_t>(Pict__FormatBits(format));
    d.rowAlign = 16;
    d.levelType = 1;
    uint64_t frame = 0;
    for (uint32_t l = 0, lw = w, lh = h; l < levels; ++l, lw = (lw + 1) / 2, lh = (lh + 1) / 2)
        frame += Pict__LevelBytes(format, lw, lh);
    // The last frame's levels reach furthest.
    uint64_t at = Align16(48 + 4 * levels * frames) + uint64_t{frames - 1} * frame, reach = 0;
    for (uint32_t l = 0, lw = w, lh = h; l < levels; ++l, lw = (lw + 1) / 2, lh = (lh + 1) / 2) {
        reach = std::max(reach, at + Pict__LevelReach(d, l));
        at += Pict__LevelBytes(format, lw, lh);
    }
    // After the loop, at is the plain end of the last level, so the result covers the image's own
    // bytes as well as the reach.
    return std::max(at, reach);
}

// 100 gives 128, 64 stays 64 and 0 gives 1. The second test stops at the top bit, where another
// shift would give 0 and the loop would never end.
uint32_t VtgMath__NextPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

// Returns a record holding one reference, empty when pictureBlock is null. If loading fails, the
// release also frees whatever was loaded up to then, which relies on the record having been zeroed
// first.
Pict* Pict__Create(const uint8_t* pictureBlock) {
    auto* p = static_cast<Pict*>(Pict__AllocRecord(sizeof(Pict)));
    if (!p) return nullptr;
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    p->refs = 1;
    p->uvScaleU = p->uvScaleV = 1.0f;
    p->rangeStart = -1000000.0f;
    p->rangeEnd = 1000000.0f;
    p->rate = 12.0f;
    p->selected = -1;
    p->paletteMask = 255;
    p->blendPreset = 1;
    p->colorComponent = 1;
    p->minFilter = 1;
    p->magFilter = 7;
    if (pictureBlock && !Pict__LoadGimPicture(p, pictureBlock)) {
        Pict__Release(p);
        return nullptr;
    }
    return p;
}

void Pict__Release(Pict* p) {
    if (!p) return;
    if (p->refs > 1) {
        --p->refs;
        return;
    }
    Pict__Clear(p);
    Pict__FreeRecord(p);
}

// Empties the record but keeps its reference count, so all holders of the same record see it
// empty. Sequences are counted because clones share them; the table of their addresses belongs to
// this record alone. Options, UV and analysis flags stay as they were.
void Pict__Clear(Pict* p) {
    if (!p) return;
    DropData(p->image);
    DropData(p->palette);
    Ptr32<PictSequence>* seqs = p->sequences.get();
    for (uint32_t i = 0; seqs && i < p->sequenceCount; ++i) {
        PictSequence* s = seqs[i].get();
        if (s && (s->refs <= 1 || --s->refs == 0)) Pict__FreeRecord(s);
    }
    Pict__FreeRecord(seqs);
    p->sequences = Ptr32<Ptr32<PictSequence>>();
    p->sequenceCount = 0;
    p->selected = -1;
}

// Mode 0 returns the same record with one more reference; mode 2 does so for still pictures and
// copies animated ones, whose time and frames then advance separately. Other modes copy. A copy
// shares image, palette and sequence data and owns only its record and sequence table.
Pict* Pict__Clone(Pict* p, uint32_t mode) {
    if (!p) return nullptr;
    if (mode == 2) mode = (p->analysis & kPictAnimated) ? 1 : 0;
    if (mode == 0) {
        ++p->refs;
        return p;
    }
    auto* c = static_cast<Pict*>(Pict__AllocRecord(sizeof(Pict)));
    if (!c) return nullptr;
    std::memcpy(static_cast<void*>(c), p, sizeof *c);
    c->refs = 1;
    c->cleared = 0;
    // The copied address still names p's table. It must be gone before anything can fail, or
    // releasing c would free p's table and drop references that c never took.
    c->sequences = Ptr32<Ptr32<PictSequence>>();
    c->sequenceCount = 0;
    if (PictImage* d = c->image.get()) ++d->refs;
    if (PictImage* d = c->palette.get()) ++d->refs;
    if (p->sequenceCount) {
        auto* seqs = static_cast<Ptr32<PictSequence>*>(Pict__AllocRecord(4 * p->sequenceCount));
        if (!seqs) {
            Pict__Release(c);
            return nullptr;
        }
        std::memcpy(static_cast<void*>(seqs), p->sequences.get(), 4 * p->sequenceCount);
        for (uint32_t i = 0; i < p->sequenceCount; ++i) ++seqs[i]->refs;
        c->sequences = seqs;
        c->sequenceCount = p->sequenceCount;
    }
    return c;
}

PictImage* Pict__GetImage(const Pict* p) { return p ? p->image.get() : nullptr; }
PictImage* Pict__GetPalette(const Pict* p) { return p ? p->palette.get() : nullptr; }

uint8_t* Pict__GetImagePixels(const Pict* p, int32_t level, int32_t frame) {
    return p ? Pixels(p->image.get(), level, frame) : nullptr;
}

uint8_t* Pict__GetPalettePixels(const Pict* p, int32_t level, int32_t frame) {
    return p ? Pixels(p->palette.get(), level, frame) : nullptr;
}

// Clones share the image data, so they see the new address too.
void Pict__SetImagePixels(Pict* p, int32_t level, int32_t frame, void* pixels) {
    if (p) SetPixels(p->image.get(), level, frame, pixels);
}

void Pict__SetPalettePixels(Pict* p, int32_t level, int32_t frame, void* pixels) {
    if (p) SetPixels(p->palette.get(), level, frame, pixels);
}

int Pict__CreateImage(Pict* p, uint32_t format, uint32_t w, uint32_t h, uint32_t levels, uint32_t frames,
                      void* pixels) {
    if (!p || w < 1 || w > kMaxSize || h < 1 || h > kMaxSize || levels < 1 || levels > 8 || frames < 1 ||
        frames > 0xFFFF)
        return 0;
    uint32_t sizes[8];
    // Each level halves the one before, rounding up: 100, 50, 25, 13.
    for (uint32_t l = 0, lw = w, lh = h; l < levels; ++l, lw = (lw + 1) / 2, lh = (lh + 1) / 2)
        sizes[l] = Pict__LevelBytes(format, lw, lh);
    const uint64_t bytes = Pict__CreatedImageBytes(format, w, h, levels, frames);
    // Built before the old image is dropped, so a failure leaves the picture as it was.
    PictImage* d = BuildData(format & 7, w, h, levels, frames, pixels, 1, sizes, bytes);
    if (!d) return 0;
    // Clones may still show the old data: drop this record's reference only.
    DropData(p->image);
    p->image = d;
    Pict__Analyse(p);
    return 1;
}

int Pict__CreatePalette(Pict* p, uint32_t format, uint32_t entries, uint32_t levels, uint32_t frames, void* pixels) {
    if (!p || entries < 1 || entries > 256 || levels < 1 || levels > 8 || frames < 1 || frames > 0xFFFF) return 0;
    uint32_t sizes[8];
    // Palette levels do not shrink: each is one full row of entries, 1024 bytes for 256 entries of
    // format 3.
    for (uint32_t l = 0; l < levels; ++l) sizes[l] = Pict__LevelBytes(format, entries, 1);
    PictImage* d = BuildData(format & 7, entries, 1, levels, frames, pixels, 2, sizes);
    if (!d) return 0;
    DropData(p->palette);
    p->palette = d;
    Pict__Analyse(p);
    return 1;
}

// Rebuilds the derived fields and must run after image, palette or sequences change. Apart from
// kPictHold all flags start from zero, so a UV set through Pict__SetUv is switched off here.
void Pict__Analyse(Pict* p) {
    if (!p) return;
    p->analysis &= kPictHold;
    if (const PictImage* d = p->image.get()) {
        if (d->levels >= 2) p->analysis |= kPictManyImageLevels;
        if (d->frames >= 2) p->analysis |= kPictManyImageFrames;
        if (!IsPowerOfTwo(d->width) || !IsPowerOfTwo(d->height)) {
            p->analysis |= kPictUvInUse | kPictNotPowerOfTwo;
            p->uvOffsetU = p->uvOffsetV = 0.0f;
            // The image fills only part of its power-of-two texture: a width of 100 in 128 gives a
            // scale of 0.78125.
            p->uvScaleU = static_cast<float>(d->width) / static_cast<float>(VtgMath__NextPowerOfTwo(d->width));
            p->uvScaleV = static_cast<float>(d->height) / static_cast<float>(VtgMath__NextPowerOfTwo(d->height));
        }
        // Texels in one alignment unit: 16 bytes hold 32 texels of 4 bits, so a width of 100
        // becomes 128. When a texel is wider than the unit the step is 0 and the width is taken as
        // it is.
        const uint32_t step = d->bpp ? d->rowAlign * 8u / d->bpp : 0;
        p->bufferWidth = step ? (d->width + step - 1) / step * step : d->width;
    }
    if (const PictImage* d = p->palette.get()) {
        if (d->levels > 1) p->analysis |= kPictManyPaletteLevels;
        if (d->frames >= 2) p->analysis |= kPictManyPaletteFrames;
        // 16 entries of 16 bits fill one 32-byte block and format 3 needs two, so 256 such entries
        // give 32, the upper limit.
        uint32_t blocks = (d->width / 16u) * d->levels;
        if (d->format == 3) blocks *= 2;
        p->clutBlocks = blocks > 32 ? 32 : blocks;
    }
    bool tracks = false;
    for (uint32_t i = 0; i < p->sequenceCount; ++i)
        if (p->sequences.get()[i]->trackCount) tracks = true;
    if (tracks || (p->analysis & (kPictManyImageFrames | kPictManyPaletteFrames))) p->analysis |= kPictAnimated;
    // The plane mask belongs to the image data, so the chosen plane is worked out again. This also
    // overwrites values from Pict__SetClutMode.
    Pict__SetPalettePlane(p, p->plane);
}

// Without a plane mask, or with a plane past the last run, the defaults of shift 0 and mask 255
// remain.
void Pict__SetPalettePlane(Pict* p, uint32_t plane) {
    if (!p) return;
    p->plane = plane;
    p->paletteShift = 0;
    p->paletteMask = 255;
    p->paletteStart = 0;
    const PictImage* d = p->image.get();
    const uint32_t m = d ? d->planeMask : 0;
    if (!m) return;
    // Planes are the runs of equal bits of the mask, counted from bit 0.
    uint32_t low = 0, index = 0;
    for (uint32_t k = 0; k < 32; ++k) {
        // A run ends where the next bit differs. Mask 0xF0 has runs at bits 0-3, 4-7 and 8-31, so
        // plane 1 gives shift 4 and mask 15. Bit 31 is tested first because a shift by 32 is
        // undefined.
        const bool end = k == 31 || (((m >> k) ^ (m >> (k + 1))) & 1);
        if (!end) continue;
        if (index == plane) {
            const uint32_t bits = k - low + 1;
            p->paletteShift = low;
            p->paletteMask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
            return;
        }
        ++index;
        low = k + 1;
    }
}

uint32_t Pict__CountPlaneChanges(const Pict* p) {
    const PictImage* d = p ? p->image.get() : nullptr;
    if (!d || !d->planeMask) return 0;
    // Sets one bit wherever a bit differs from the one above it, with zero above bit 31: 0xF0
    // gives 0x88, so 2.
    return static_cast<uint32_t>(__builtin_popcount(d->planeMask ^ (d->planeMask >> 1)));
}

void Pict__SetClutMode(Pict* p, uint32_t shift, uint32_t mask, uint32_t start) {
    if (!p) return;
    p->paletteShift = shift;
    p->paletteMask = mask;
    p->paletteStart = start;
}

void Pict__SetOptions(Pict* p, uint32_t mask, uint32_t value) {
    // Only bits in mask change: options 5 with mask 3 and value 2 become 6.
    if (p) p->options = (p->options & ~mask) | (value & mask);
}

uint32_t Pict__GetOptions(const Pict* p) { return p ? p->options : 0; }

// Takes offset U, offset V, scale U, scale V. Null only clears the flag and leaves the stored
// values.
void Pict__SetUv(Pict* p, const float* uv) {
    if (!p) return;
    if (!uv) {
        p->analysis &= ~kPictUvInUse;
        return;
    }
    p->uvOffsetU = uv[0], p->uvOffsetV = uv[1], p->uvScaleU = uv[2], p->uvScaleV = uv[3];
    p->analysis |= kPictUvInUse;
}

// The result points into the record and is read as four floats, so the four UV fields must stay
// adjacent and in this order.
const float* Pict__GetUv(const Pict* p) { return p && (p->analysis & kPictUvInUse) ? &p->uvOffsetU : nullptr; }
