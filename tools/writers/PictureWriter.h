// Picture writers: GIM and TIM2 files as the game reads them, BMP and TGA
// files, pixel encoders from RGBA and a palette quantiser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// One image or palette block. blocks: levels x frames pixel blocks, frame-major,
// each in the game's layout (rows padded to 16 bytes).
struct GimImageDesc {
    uint16_t format = 3;
    uint16_t width = 1, height = 1;   // palette: entries, 1
    uint16_t levels = 1, frames = 1;
    uint16_t order = 0;                // 1 = swizzled
    uint32_t planeMask = 0;
    std::vector<std::vector<uint8_t>> blocks;
};

struct GimTrackDesc {
    uint16_t attribute = 3;
    uint16_t flags = 0;
    std::vector<int16_t> keys;         // the runs, ending in {0, v}
};

struct GimSequenceDesc {
    uint16_t rangeStart = 0, rangeEnd = 0, rate = 12, loop = 1;
    std::vector<std::pair<uint16_t, int16_t>> commands;
    std::vector<GimTrackDesc> tracks;
};

struct GimPictureDesc {
    std::vector<GimImageDesc> images;    // the game uses the first
    std::vector<GimImageDesc> palettes;  // likewise
    std::vector<GimSequenceDesc> sequences;
};

std::vector<uint8_t> WriteGim(const std::vector<GimPictureDesc>& pictures);
// The data of one image or palette block (48-byte header, table, pixels).
std::vector<uint8_t> GimImageData(const GimImageDesc& d);
std::vector<uint8_t> GimSequenceData(const GimSequenceDesc& s);
// One picture of w x h 32-bit pixels, each rgba as it lies in memory.
std::vector<uint8_t> WriteFlatGim(uint16_t w, uint16_t h, uint32_t rgba);

// TIM2: levels hold packed rows. clutType as stored (bit 7 = plain order);
// clut entries as stored.
struct Tim2PictureDesc {
    uint8_t imageType = 3;             // 1 16-bit, 2 24-bit, 3 32-bit, 4 T4, 5 T8
    uint16_t width = 1, height = 1;
    std::vector<std::vector<uint8_t>> levels;
    uint8_t clutType = 0;
    uint16_t clutColors = 0;
    std::vector<uint8_t> clut;
    uint8_t flags = 0;
    uint32_t filter = 0;
};
std::vector<uint8_t> WriteTim2(const std::vector<Tim2PictureDesc>& pictures, uint8_t version = 4,
                               uint8_t alignment = 0);

// BMP: pixels as stored (bottom row first, rows padded to 4 bytes, or RLE).
struct BmpDesc {
    int32_t width = 1, height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> table;       // 0x00RRGGBB
    std::vector<uint8_t> pixels;
};
std::vector<uint8_t> WriteBmp(const BmpDesc& d);

// TGA: colour map and pixels as stored.
struct TgaDesc {
    uint8_t imageType = 2;
    uint16_t width = 1, height = 1;
    uint8_t depth = 32;
    uint8_t descriptor = 0;            // bit 5: top row first
    uint8_t mapEntryBits = 0;
    uint16_t mapLength = 0;
    std::vector<uint8_t> map;
    std::vector<uint8_t> pixels;
};
std::vector<uint8_t> WriteTga(const TgaDesc& d);

// Texture packs: names and picture files.
std::vector<uint8_t> WriteTexturePack(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& pictures);

// RGBA (red first) to a direct format's rows padded to 16 bytes: 0 565,
// 1 5551, 2 4444, 3 8888.
std::vector<uint8_t> EncodeDirect(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, uint32_t format);

// At most maxColours RGBA colours; exact when the image has no more than that.
struct Quantised {
    std::vector<uint32_t> palette;     // RGBA words, red in the low byte
    std::vector<uint8_t> indices;      // one per pixel
};
Quantised Quantise(const std::vector<uint8_t>& rgba, uint32_t maxColours);

// Index rows padded to 16 bytes; 4-bit pixels with the left one in the low nibble.
std::vector<uint8_t> PackIndices(const std::vector<uint8_t>& indices, uint32_t width, uint32_t height, uint32_t bits);

// Whole 16-byte x 8-row blocks into the GE's swizzled order.
std::vector<uint8_t> SwizzleRows(const std::vector<uint8_t>& rows, uint32_t rowBytes, uint32_t height);
std::vector<uint8_t> UnswizzleRows(const std::vector<uint8_t>& data, uint32_t rowBytes, uint32_t height);

// In every run of 32 entries, entries 8-15 and 16-23 change places.
void SwapClutRuns(std::vector<uint8_t>& entries, uint32_t entryBytes);

}  // namespace writers
