// The picture library: reference-counted picture records whose image and
// palette data sit in texture memory, read from GIM, TIM2, BMP and TGA data,
// with frame and sequence animation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/GuestMemory.h"

// Image and palette data (the data of a GIM block of type 4 or 5), followed by
// the pointer table: levels x frames guest addresses, frame-major.
struct PictImage {
    uint16_t headerSize;    // 48
    uint16_t refs;
    uint16_t format;        // 0 565, 1 5551, 2 4444, 3 8888, 4 T4, 5 T8, 6 T16, 7 T32
    uint16_t order;         // 0 linear, else the GE's swizzle flag
    uint16_t width;         // palette: entries
    uint16_t height;        // palette: 1
    uint16_t bpp;
    uint16_t rowAlign;      // bytes
    uint16_t heightAlign;
    uint16_t dims;
    uint16_t unused[2];
    uint32_t tableOffset;   // 48
    uint32_t pixelOffset;
    uint32_t totalSize;
    uint32_t planeMask;
    uint16_t levelType;     // 1 images, 2 palettes
    uint16_t levels;
    uint16_t frameType;
    uint16_t frames;
};
static_assert(sizeof(PictImage) == 48);

// Sequence data (a GIM block of type 6).
struct PictSequence {
    uint16_t unused0;
    uint16_t refs;
    uint16_t rangeStart, rangeEnd;
    uint16_t rate;
    uint16_t loop;          // 0 = hold at the end
    uint16_t commandCount;
    uint16_t trackCount;
    uint32_t commandOffset; // {u16 attribute, s16 value} each
    uint32_t trackOffset;   // {u16 attribute, u16 flags, u32 key offset} each
};
static_assert(sizeof(PictSequence) == 24);

enum : uint32_t {
    kPictManyImageLevels = 1u << 0,
    kPictManyImageFrames = 1u << 1,
    kPictManyPaletteLevels = 1u << 2,
    kPictManyPaletteFrames = 1u << 3,
    kPictAnimated = 1u << 4,
    kPictUvInUse = 1u << 5,
    kPictNotPowerOfTwo = 1u << 6,
    kPictHold = 1u << 7,
};

enum : uint32_t {
    kPictOptFrameBlend = 1u << 0,
    kPictOptLevelMode = 1u << 1,
    kPictOptUv = 1u << 2,
    kPictOptBlend = 1u << 8,
    kPictOptFunction = 1u << 9,
    kPictOptFilter = 1u << 10,
    kPictOptWrap = 1u << 11,
};

// 140 bytes, from the record allocator (guest memory).
struct Pict {
    uint32_t refs;
    uint32_t analysis;
    uint32_t options;
    uint32_t cleared;
    Ptr32<PictImage> image;
    Ptr32<PictImage> palette;
    uint32_t bufferWidth;       // pixels
    uint32_t clutBlocks;        // 32-byte units, at most 32
    float uvOffsetU, uvOffsetV, uvScaleU, uvScaleV;
    float rangeStart, rangeEnd, rate, time;
    float blend;                // frame blend fraction
    int32_t imageFrameA, imageFrameB, paletteFrameA, paletteFrameB;
    Ptr32<Ptr32<PictSequence>> sequences;
    uint32_t sequenceCount;
    int32_t selected;           // -1 none
    uint32_t plane;
    uint32_t paletteShift, paletteMask, paletteStart;
    uint32_t blendPreset;
    uint32_t function, colorComponent;
    uint32_t minFilter, magFilter;
    uint32_t wrapU, wrapV;
};
static_assert(sizeof(Pict) == 140);

using PictAllocFn = void* (*)(uint32_t size);
using PictFreeFn = void (*)(void* p);

// Null pairs fall back to the game heap.
void Pict__SetAllocators(PictAllocFn alloc, PictFreeFn free);
void Pict__SetDataAllocator(PictAllocFn alloc, PictFreeFn free);
void* Pict__AllocRecord(uint32_t size);
void* Pict__AllocData(uint32_t size);
void Pict__FreeRecord(void* p);
void Pict__FreeData(void* p);

// GIM walking. Sizes bound every walk: a block is used only when it lies
// wholly inside its parent.
int Pict__IsGimFile(const void* data, uint32_t size);
uint32_t Pict__CountChildBlocks(const uint8_t* block, uint32_t type);
const uint8_t* Pict__GetChildBlock(const uint8_t* block, uint32_t type, uint32_t index);
uint32_t Pict__CountGimPictures(const void* file, uint32_t size);
const uint8_t* Pict__GetGimPicture(const void* file, uint32_t size, uint32_t index);
// A block's own data and its size (first-child offset minus data offset);
// null when the header is not consistent.
const uint8_t* Pict__GetBlockData(const uint8_t* block, uint32_t* size);

// Records.
Pict* Pict__Create(const uint8_t* pictureBlock);
void Pict__Release(Pict* p);
Pict* Pict__Clone(Pict* p, uint32_t mode);
// 1 on success. GIM, TIM2, BMP, else TGA; every reader is bounded by size.
int Pict__Load(Pict* p, const void* data, uint32_t size, int32_t index);
int Pict__LoadGimPicture(Pict* p, const uint8_t* pictureBlock);
void Pict__Clear(Pict* p);
PictImage* Pict__GetImage(const Pict* p);
PictImage* Pict__GetPalette(const Pict* p);
uint8_t* Pict__GetImagePixels(const Pict* p, int32_t level, int32_t frame);
uint8_t* Pict__GetPalettePixels(const Pict* p, int32_t level, int32_t frame);
void Pict__SetImagePixels(Pict* p, int32_t level, int32_t frame, void* pixels);
void Pict__SetPalettePixels(Pict* p, int32_t level, int32_t frame, void* pixels);
int Pict__CreateImage(Pict* p, uint32_t format, uint32_t width, uint32_t height, uint32_t levels, uint32_t frames,
                      void* pixels);
int Pict__CreatePalette(Pict* p, uint32_t format, uint32_t entries, uint32_t levels, uint32_t frames, void* pixels);
void Pict__Analyse(Pict* p);
// Bits per pixel of a format (taken modulo 8) and the bytes of one level.
uint32_t Pict__FormatBits(uint32_t format);
uint32_t Pict__LevelBytes(uint32_t format, uint32_t width, uint32_t height);
// The engine reads an image at its power-of-two size, so smoothing or
// repeating at an edge reaches rows (and, past a buffer narrower than the
// texture, texels) beyond the image's own. An image's memory covers all of
// them, zero where the picture holds nothing, so a draw never reads another
// block's bytes. Bytes read from the first byte of a level:
uint64_t Pict__LevelReach(const PictImage& header, uint32_t level);
// What copying a GIM image block's data of size bytes allocates (at least size).
uint32_t Pict__GimImageBytes(const uint8_t* data, uint32_t size);
// What Pict__CreateImage allocates for its own pixels.
uint64_t Pict__CreatedImageBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t levels, uint32_t frames);
uint32_t Pict__CountPlaneChanges(const Pict* p);
// The data-allocator requests Pict__Load would make for this data, in order
// (at most two: image and palette); returns their count.
uint32_t Pict__PlanLoad(const void* data, uint32_t size, int32_t index, uint32_t out[2]);

// Animation.
int Pict__IsAnimated(const Pict* p);
void Pict__SetRange(Pict* p, float start, float end);
void Pict__SetRate(Pict* p, float rate);
void Pict__SetLoop(Pict* p, int loop);
void Pict__SelectSequence(Pict* p, int32_t index);
void Pict__Update(Pict* p, float elapsed);
void Pict__SetAttribute(Pict* p, uint32_t attribute, float value);
void Pict__EvalTrack(Pict* p, uint32_t sequence, uint32_t track, float time);
void Pict__SetPalettePlane(Pict* p, uint32_t plane);
void Pict__SetClutMode(Pict* p, uint32_t shift, uint32_t mask, uint32_t start);
void Pict__SetOptions(Pict* p, uint32_t mask, uint32_t value);
uint32_t Pict__GetOptions(const Pict* p);
void Pict__SetUv(Pict* p, const float* uv);
const float* Pict__GetUv(const Pict* p);

// The other formats' loaders.
int Pict__LoadBmp(Pict* p, const uint8_t* data, uint32_t size);
int Pict__LoadTga(Pict* p, const uint8_t* data, uint32_t size);
int Pict__LoadTim2(Pict* p, const uint8_t* data, uint32_t size, int32_t index);
// In each run of 32 entries of a 256-entry palette, 8-15 and 16-23 change places.
void Pict__UnswizzleTim2Clut(uint8_t* palette, uint32_t format, uint32_t entries);

// Image and colour-table commands of a picture (the 3D library's emitter).
uint32_t* VtgPicture__EmitTexture(uint32_t* w, const Pict* p);
uint32_t VtgMath__NextPowerOfTwo(uint32_t v);
