// TIM2 headers, level and colour-table addresses. A picture is only handed
// out when its header, level table, image data and colour table lie inside
// the picture and the picture inside the file.
#include "vtg/VtgTim2.h"

#include <cstring>
#include <utility>

namespace {

// Finds pictures, mip levels and colour tables inside a TIM2 buffer by adding up header fields,
// without copying. VtgTim2__GetPicture steps from one picture to the next by totalSize and runs
// PictureFits on each picture it reaches. The level and colour-table getters rely on that test and
// do not repeat it, so they should get pictures that came from there. The table of level sizes
// starts 64 bytes into a picture.
uint32_t LevelTable(const VtgTim2Picture* p, uint32_t level) {
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(p) + 64 + 4 * level, 4);
    return v;
}

bool PictureFits(const VtgTim2Picture* p, uint32_t room) {
    // room is tested first, because the other fields can only be read once the header itself fits.
    if (room < sizeof(VtgTim2Picture) || p->totalSize < sizeof(VtgTim2Picture) || p->totalSize > room) return false;
    if (p->headerSize < sizeof(VtgTim2Picture) || p->headerSize > p->totalSize) return false;
    // A single level has no size table; three levels need a header of at least 76 bytes.
    if (p->levels > 8 || (p->levels > 1 && p->headerSize < 64 + 4u * p->levels)) return false;
    // Summed in 64 bits so that large sizes cannot wrap around and pass.
    const uint64_t body = uint64_t{p->headerSize} + p->imageSize + p->clutSize;
    if (body > p->totalSize) return false;
    uint64_t used = 0;
    for (uint32_t l = 0; l < p->levels; ++l) {
        const uint32_t slot = p->levels > 1 ? LevelTable(p, l) : p->imageSize;
        // A slot smaller than its level's pixels would let a read run into the next level.
        if (VtgTim2__GetLevelBytes(p, l) > slot) return false;
        used += slot;
    }
    if (used > p->imageSize) return false;
    const uint32_t type = p->clutType & 31;
    const uint32_t entry = type == 1 ? 2 : type == 2 ? 3 : 4;
    return uint64_t{entry} * p->clutColors <= p->clutSize;
}

}  // namespace

int VtgTim2__Check(const void* data, uint32_t size) {
    if (!data || (size != 0 && size < 16)) return 0;
    const auto* b = static_cast<const uint8_t*>(data);
    int kind;
    if (std::memcmp(b, "TIM2", 4) == 0) kind = 1;
    else if (std::memcmp(b, "CLT2", 4) == 0) kind = 2;
    else return 0;
    const uint8_t version = b[4], alignment = b[5];
    // Version 4 needs an alignment byte of 0 or 1; version 3 and converted files pass with any.
    if (version == 3 || version == kTim2Converted || (version == 4 && alignment < 2)) return kind;
    return 0;
}

VtgTim2Picture* VtgTim2__GetPicture(void* file, int32_t index, uint32_t size) {
    auto* b = static_cast<uint8_t*>(file);
    if (!b || size < 16 || index < 0) return nullptr;
    uint16_t count;
    std::memcpy(&count, b + 6, 2);
    if (static_cast<uint32_t>(index) >= count) return nullptr;
    // A non-zero alignment byte puts the first picture at 128 instead of right after the 16-byte
    // file header.
    uint32_t at = b[5] ? 128 : 16;
    for (int32_t i = 0;; ++i) {
        // Pictures sit on 4-byte boundaries; anything else is not a picture we made.
        if (at > size || (at & 3) || (reinterpret_cast<uintptr_t>(b + at) & 3)) return nullptr;
        auto* p = reinterpret_cast<VtgTim2Picture*>(b + at);
        if (size - at < sizeof(VtgTim2Picture) || !PictureFits(p, size - at)) return nullptr;
        if (i == index) return p;
        // PictureFits has shown that totalSize is at least 48 and within the room left, so the
        // walk moves forward and stays within size.
        at += p->totalSize;
    }
}

uint32_t VtgTim2__GetLevelSize(const VtgTim2Picture* p, uint32_t level, uint32_t* width, uint32_t* height) {
    // Unlike VtgTim2__GetLevelBytes, a side may shrink to 0: 16x16 at level 5 reports 0x0 and 0
    // bytes.
    const uint32_t w = level < 16 ? static_cast<uint32_t>(p->width) >> level : 0;
    const uint32_t h = level < 16 ? static_cast<uint32_t>(p->height) >> level : 0;
    if (width) *width = w;
    if (height) *height = h;
    uint32_t pixels = w * h, bytes;
    switch (p->imageType) {
        case 1: bytes = pixels * 2; break;
        case 2: bytes = pixels * 3; break;
        case 3: bytes = pixels * 4; break;
        case 4: bytes = pixels / 2; break;
        default: bytes = pixels;
    }
    return (bytes + 15) & ~15u;
}

uint32_t VtgTim2__GetLevelBytes(const VtgTim2Picture* p, uint32_t level) {
    uint32_t w = level < 16 ? p->width >> level : 0, h = level < 16 ? p->height >> level : 0;
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    switch (p->imageType) {
        case 1: return 2 * w * h;
        case 2: return 3 * w * h;
        case 3: return 4 * w * h;
        // 4-bit rows round up to whole bytes one by one: 5x3 pixels take 9 bytes, not 7.
        case 4: return (w + 1) / 2 * h;
        default: return w * h;
    }
}

uint8_t* VtgTim2__GetImageData(VtgTim2Picture* p, uint32_t level) {
    if (!p || level >= p->levels) return nullptr;
    uint32_t offset = p->headerSize;
    // Level 0 reads no table entry, so pictures with one level work too.
    for (uint32_t l = 0; l < level; ++l) offset += LevelTable(p, l);
    return reinterpret_cast<uint8_t*>(p) + offset;
}

uint8_t* VtgTim2__GetClutData(VtgTim2Picture* p) {
    if (!p || p->clutColors == 0) return nullptr;
    // The colour table follows directly after the image data of all levels.
    return reinterpret_cast<uint8_t*>(p) + p->headerSize + p->imageSize;
}

void VtgTim2__SwapClutRuns(uint8_t* entries, uint32_t count, uint32_t entryBytes) {
    // In the first run entry 8 trades with 16 and 15 with 23; a tail shorter than 32 entries, such
    // as a 16-colour table, stays as it is.
    for (uint32_t run = 0; run + 32 <= count; run += 32)
        for (uint32_t k = 8; k < 16; ++k)
            for (uint32_t b = 0; b < entryBytes; ++b)
                std::swap(entries[(run + k) * entryBytes + b], entries[(run + k + 8) * entryBytes + b]);
}
