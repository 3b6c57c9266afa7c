// TIM2 pictures as the 3D library reads them: file and picture headers,
// level and colour-table addresses. Every lookup is bounded by the file size.
#pragma once

#include <cstdint>

struct VtgTim2Picture {
    uint32_t totalSize;     // the next picture follows after it
    uint32_t clutSize;
    uint32_t imageSize;
    uint16_t headerSize;
    uint16_t clutColors;
    uint8_t flags;          // bit 0 image alpha converted, 1 CLUT alpha converted, 2 image swizzled
    uint8_t levels;
    uint8_t clutType;       // low 5 bits: 1 16-bit, 2 24-bit, 3 32-bit; bit 7 plain entry order
    uint8_t imageType;      // 1 16-bit, 2 24-bit, 3 32-bit, 4 T4, 5 T8
    uint16_t width, height;
    uint32_t gsTex0[2];
    uint32_t filter;        // bit 5 magnify linear, bits 6-8 minify mode
    uint32_t gsTex1;
    uint32_t gsRegs, gsTexClut;
};
static_assert(sizeof(VtgTim2Picture) == 48);

enum : uint8_t {
    kTim2ImageAlphaDone = 1 << 0,
    kTim2ClutAlphaDone = 1 << 1,
    kTim2Swizzled = 1 << 2,
    kTim2ClutPlainOrder = 0x80,
    kTim2Converted = 0x82,     // the version byte after conversion in place
};

// 1 TIM2, 2 CLT2, 0 otherwise; size 0 trusts the data to hold a header.
int VtgTim2__Check(const void* data, uint32_t size = 0);
// The picture header, or null when index is not below the count or the
// pictures up to it do not lie wholly inside the file.
VtgTim2Picture* VtgTim2__GetPicture(void* file, int32_t index, uint32_t size);
// Byte size of a level (rounded up to 16) and its size to the outs.
uint32_t VtgTim2__GetLevelSize(const VtgTim2Picture* p, uint32_t level, uint32_t* width, uint32_t* height);
// Packed bytes of a level (no rounding): what a row-by-row copy reads.
uint32_t VtgTim2__GetLevelBytes(const VtgTim2Picture* p, uint32_t level);
uint8_t* VtgTim2__GetImageData(VtgTim2Picture* p, uint32_t level);
uint8_t* VtgTim2__GetClutData(VtgTim2Picture* p);
// In every complete run of 32 entries, entries 8-15 and 16-23 change places.
void VtgTim2__SwapClutRuns(uint8_t* entries, uint32_t count, uint32_t entryBytes);
