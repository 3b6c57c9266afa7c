// Texture objects, colour tables and the texture-memory cache that places the
// images of non-fixed textures while a frame's state blocks are emitted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/GuestMemory.h"

struct VtgVramBlock;

// Head of VtgTexture and VtgClut: where the image sits in a cache.
struct VtgVramRef {
    uint32_t reserved;
    uint32_t size;                 // cache units
    Ptr32<VtgVramBlock> block;     // 0 = not placed
    uint32_t generation;           // cache generation that last counted its size
};
static_assert(sizeof(VtgVramRef) == 16);

struct VtgVramLink {
    Ptr32<VtgVramBlock> next, prev;
};

enum : uint32_t {
    kVramBlockFree = 1u << 0,
    kVramBlockBound = 1u << 4,
    kVramBlockLocked = 1u << 8,
    kVramBlockEvict = 1u << 12,
    kVramBlockPlaced = 1u << 16,
    kVramBlockMoved = 1u << 20,
    kVramBlockSentinel = 1u << 24,
};

// The six lists a block sits on, each circular through the cache's sentinel.
enum VtgVramList : uint32_t {
    kVramListAddress = 0,  // every block, by address
    kVramListLru = 1,      // every block, most recently used first
    kVramListLocked = 2,
    kVramListEvict = 3,
    kVramListPlaced = 4,
    kVramListMoved = 5,
};

struct VtgVramBlock {
    VtgVramLink link[6];
    uint32_t flags;
    uint32_t address;      // cache units, assigned at commit
    uint32_t size;
    uint32_t prevAddress;
    Ptr32<VtgVramRef> owner;
};
static_assert(sizeof(VtgVramBlock) == 68);

struct VtgVramCache {
    uint32_t start;
    uint32_t size;
    uint32_t locked;        // units locked by the current group
    uint32_t generation;
    Ptr32<VtgVramBlock> store;
    uint32_t blockCount;
    VtgVramBlock sentinel;
    Ptr32<Ptr32<VtgVramBlock>> freeStack;
    uint32_t freeCount;
    uint32_t statRequested, statPlaced, statMoved;
};
static_assert(sizeof(VtgVramCache) == 112);

// state: 0 empty, 1 stored commands, 3 GIM picture.
struct VtgTexture {
    VtgVramRef ref;
    uint32_t reserved;
    uint32_t fixed;          // non-zero: the image has its own address
    uint32_t picture;        // GIM picture record (state 3) or TIM2 picture header (state 1)
    uint32_t commands[25];   // state 1
    uint32_t commandCount;
    uint32_t envColor;       // low 24 bits
    uint16_t width, height;
    uint8_t state;
    uint8_t function, useAlpha, doubleColor;
    uint8_t minify, magnify;
    uint8_t wrapU, wrapV;
    uint8_t levelCount, levelMode;
    float levelBias, levelSlope;
};
static_assert(sizeof(VtgTexture) == 160 && offsetof(VtgTexture, levelBias) == 152);

// state 2 = ready.
struct VtgClut {
    VtgVramRef ref;
    uint32_t reserved;
    uint32_t fixed;
    uint32_t address;     // colour tables
    uint32_t tableCount;
    uint32_t stride;      // bytes from one table to the next
    uint8_t loadBlocks;   // GE CLUT load count, 32-byte blocks
    uint8_t format;       // 1 = 16-bit 5551, 3 = 32-bit 8888
    uint8_t state;
};
static_assert(sizeof(VtgClut) == 40 && offsetof(VtgClut, loadBlocks) == 36);

constexpr uint32_t kVramNoFit = 15;

void VtgVramRef__Init(VtgVramRef* ref);
// Frees the reference's block (it becomes free and unbound) and forgets it.
void VtgVramRef__Unbind(VtgVramRef* ref);
void VtgTexture__Init(VtgTexture* texture);
void VtgTexture__Unbind(VtgTexture* texture);
void VtgClut__Init(VtgClut* clut);
void VtgClut__Unbind(VtgClut* clut);

// Texture selection commands for a state list: the image commands by state,
// then function, wrap, environment colour, filter and (with levels) level mode.
uint32_t* VtgTexture__Emit(uint32_t* w, const VtgTexture* texture);
// CLUT mode and load of table `index`; nothing unless the CLUT is ready.
uint32_t* VtgClut__Emit(uint32_t* w, const VtgClut* clut, uint32_t index);

// GIM pictures (state 3) write their own image commands and advance their
// animation; by default the picture library's emitter does that step.
using VtgPictureEmitFn = uint32_t* (*)(uint32_t* w, uint32_t picture);
void VtgTexture__SetPictureEmitter(VtgPictureEmitFn fn);

// Set-up from pictures. InitFromGim reads GIM, TIM2, BMP or TGA data through
// the picture library: 0, 1 when it cannot be loaded, 3 when above 512 pixels.
uint32_t VtgTexture__InitFromGim(VtgTexture* texture, const void* data, uint32_t size, int32_t index);
// TIM2 data used in place (converted once, marked in the file): 0, or 3 when
// it is not a TIM2 file, the picture is 24-bit or does not lie inside size.
uint32_t VtgTexture__InitFromTim2(VtgTexture* texture, void* file, int32_t index, uint32_t reserved, void* scratch,
                                  uint32_t size);
uint32_t VtgTexture__InitFromTim2Simple(VtgTexture* texture, void* file, int32_t index, uint32_t reserved,
                                        uint32_t size);
uint32_t VtgTexture__InitFromTim2Buffered(VtgTexture* texture, void* file, int32_t index, uint32_t reserved,
                                          void* scratch, uint32_t size);
void VtgTexture__Release(VtgTexture* texture);
uint32_t VtgTexture__GetLevelWidth(const VtgTexture* texture, uint32_t level);
uint32_t VtgTexture__GetLevelHeight(const VtgTexture* texture, uint32_t level);
// Pixels of a level that rows may be written into directly (the font's glyph
// cache): only for images stored row after row; null for swizzled ones.
uint8_t* VtgTexture__GetLinearPixels(const VtgTexture* texture, uint32_t level);
// Whole 16-byte x 8-row blocks into the GE's swizzled order; a partial band or
// column at the end is left as it is. The buffer holds 8 rows.
void VtgTexture__Swizzle(void* pixels, uint32_t rows, uint32_t wordsPerRow, void* buffer);
// The same with a 16 KB area of its own (rows of at most 2048 bytes).
void VtgTexture__SwizzleLocal(void* pixels, uint32_t rows, uint32_t wordsPerRow);
void VtgClut__Release(VtgClut* clut);
// 0, 11 when the picture has no colour table, 3 when it is not 16- or 32-bit.
uint32_t VtgClut__InitFromTim2(VtgClut* clut, void* file, int32_t index, uint32_t size);

// The block store and free stack stay owned by the caller (the render context).
void VtgVramCache__Init(VtgVramCache* cache, VtgVramBlock* store, uint32_t blockCount,
                        Ptr32<VtgVramBlock>* freeStack);
void VtgVramCache__Term(VtgVramCache* cache);
void VtgVramCache__SetStart(VtgVramCache* cache, uint32_t start);
void VtgVramCache__SetSize(VtgVramCache* cache, uint32_t size);
void VtgVramCache__Reset(VtgVramCache* cache);
void VtgVramCache__BeginGroup(VtgVramCache* cache);
// Places and locks the images for the current group: 0, or 15 when they do not fit.
uint32_t VtgVramCache__Fit(VtgVramCache* cache, VtgVramRef* const* refs, uint32_t count);
void VtgVramCache__Commit(VtgVramCache* cache);
