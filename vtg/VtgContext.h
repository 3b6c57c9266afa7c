// The render context: frame memory in ring slices, the display-list write
// cursor, the frame's root sort list and the texture table state blocks index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/GuestMemory.h"
#include "vtg/VtgTexCache.h"

struct VtgSortList;
struct VtgStateBlock;
struct VtgPacket;

// 16 bytes, array owned by the caller (the texture registry). State blocks name
// textures by their index here, the slot id.
struct VtgTextureEntry {
    uint32_t owner;            // the owner's word (the registry keeps the name there)
    Ptr32<VtgTexture> texture;
    Ptr32<VtgClut> clut;
    uint32_t clutIndex;        // which of the CLUT's tables to load
};
static_assert(sizeof(VtgTextureEntry) == 16);

// Writes the closing words of the frame list; returns the new write address.
using VtgListEndFn = guest::GuestAddr (*)(guest::GuestAddr write, uint32_t user);

// 508 bytes; the game checks the size at start-up. Frame-memory addresses are
// guest addresses; the write pointer is always held in the uncached view.
struct VtgContext {
    VtgVramCache texCache;
    VtgVramCache clutCache;
    Ptr32<VtgSortList> rootList;
    uint32_t ringCount;
    uint32_t ringIndex;            // slice the next BeginFrame uses
    guest::GuestAddr frameBase;
    uint32_t frameSize;
    guest::GuestAddr writePointer;
    guest::GuestAddr allocTop;     // lower end of what is allocated downward
    Ptr32<VtgTextureEntry> texTable;
    uint32_t texTableCount;
    uint32_t vramArea[4];          // texture start, size, CLUT start, size
    uint32_t frameCounter;
    guest::GuestAddr frameListStart;
    VtgVramBlock texBlock;
    Ptr32<VtgVramBlock> texFree[1];
    VtgVramBlock clutBlock;
    Ptr32<VtgVramBlock> clutFree[1];
    Ptr32<VtgStateBlock> residentList;
    uint32_t listEndFn;            // handle of a VtgListEndFn (VtgSystem__FunctionHandle)
    uint32_t listEndUser;
    float cameraBlend;
    uint32_t texOverflow;
    uint8_t drawFlag;
    uint32_t reserved[8];          // 0-3 cleared by EndFrame; 4, 5 hold the frame-memory peaks
    uint32_t patchReserved;
    guest::GuestAddr patchSlot;    // the 8-byte hole that receives the next jump
    guest::GuestAddr curState[4];  // state list in effect per slot
};
static_assert(sizeof(VtgContext) == 508);
static_assert(offsetof(VtgContext, rootList) == 224 && offsetof(VtgContext, texBlock) == 284);
static_assert(offsetof(VtgContext, residentList) == 428 && offsetof(VtgContext, reserved) == 452);

constexpr uint32_t kVtgFrameOverflow = 9;

void VtgContext__Init(VtgContext* ctx, void* frameMemory, uint32_t frameSize, uint32_t ringCount);
void VtgContext__Term(VtgContext* ctx);
void VtgContext__SetVramArea(VtgContext* ctx, uint32_t first, uint32_t size);
void VtgContext__ResetVramCaches(VtgContext* ctx);
void VtgContext__SetTextureTable(VtgContext* ctx, VtgTextureEntry* table, uint32_t count);
void VtgContext__SetListEndCallback(VtgContext* ctx, VtgListEndFn fn, uint32_t user);
guest::GuestAddr VtgContext__WriteListEnd(guest::GuestAddr write, uint32_t user);
void VtgContext__SetCameraBlend(VtgContext* ctx, float blend);
void VtgContext__SetDrawFlag(VtgContext* ctx, uint32_t flag);
void VtgContext__BeginFrame(VtgContext* ctx);
// 9 when a state block's textures did not fit in texture memory, else 0.
uint32_t VtgContext__EndFrame(VtgContext* ctx);
guest::GuestAddr VtgContext__GetFrameList(const VtgContext* ctx);
guest::GuestAddr VtgContext__GetWritePointer(const VtgContext* ctx);
void VtgContext__SetWritePointer(VtgContext* ctx, guest::GuestAddr address);
guest::GuestAddr VtgContext__GetAlignedWritePointer(const VtgContext* ctx);
void VtgContext__SetWritePointerAligned(VtgContext* ctx, guest::GuestAddr address);
// n 16-byte units downward from the allocation top; returns their start.
guest::GuestAddr VtgContext__AllocFrame(VtgContext* ctx, uint32_t units);
// n units upward at the write pointer; returns where they start.
guest::GuestAddr VtgContext__AllocFrameUp(VtgContext* ctx, uint32_t units);
uint32_t VtgContext__GetFreeFrameMemory(const VtgContext* ctx);
uint32_t VtgContext__GetFreeFrameMemoryFrom(const VtgContext* ctx, guest::GuestAddr address);
uint32_t VtgContext__GetFrameOverrun(const VtgContext* ctx);
// Bytes of its slice the last ended frame used, and the most any frame used.
uint32_t VtgContext__GetFramePeak(const VtgContext* ctx);
uint32_t VtgContext__GetPeakEver(const VtgContext* ctx);

// Typed views of frame memory and of the write pointer.
template <class T>
T* VtgContext__AllocFrameAs(VtgContext* ctx, uint32_t units) {
    return guest::FromGuest<T>(VtgContext__AllocFrame(ctx, units));
}
inline uint32_t* VtgContext__GetWriteCursor(const VtgContext* ctx) {
    return guest::FromGuest<uint32_t>(ctx->writePointer);
}

// Sort key of a float: unsigned order of keys equals numeric order of floats.
uint32_t VtgContext__SortKey(float k);

VtgPacket* VtgPacket__Create(VtgContext* ctx, float sortKey);
