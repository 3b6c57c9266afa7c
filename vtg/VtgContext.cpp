// The render context: frame start and end, the two-ended frame-memory slices
// and the display list that the display manager calls each frame.
#include "vtg/VtgContext.h"

#include <bit>
#include <cstring>

#include "vtg/VtgGe.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"
#include "vtg/VtgSystem.h"

namespace {

// Masks off the top two address bits, so addresses of the same memory taken from different views
// compare and subtract correctly.
constexpr guest::GuestAddr kLow30 = 0x3FFFFFFF;

// Multiplying before dividing leaves no gap between slices: size 100 in 3 slices gives bounds 0,
// 33, 66 and 100, and i equal to ringCount gives the end of the memory. The product is 32-bit, so
// frameSize times ringCount must stay below 4 GiB.
uint32_t SliceBound(const VtgContext* ctx, uint32_t i) {
    return ctx->frameBase + static_cast<uint32_t>(ctx->frameSize * i) / ctx->ringCount;
}

guest::GuestAddr Uncached(guest::GuestAddr a) { return (a & kLow30) | guest::kUncachedBit; }

// The slice the current frame writes into (the one before ringIndex).
uint32_t CurrentSlice(const VtgContext* ctx) {
    return ctx->ringIndex == 0 ? ctx->ringCount - 1 : ctx->ringIndex - 1;
}

}  // namespace

uint32_t VtgContext__SortKey(float k) {
    // Positive floats get the top bit set and negative ones are inverted whole, which reverses
    // their order: -2 becomes 0x3FFFFFFF, -1 becomes 0x407FFFFF and 1 becomes 0xBF800000. Negative
    // zero lands just below positive zero.
    const uint32_t b = std::bit_cast<uint32_t>(k);
    return (b & 0x80000000u) ? b ^ 0xFFFFFFFFu : b ^ 0x80000000u;
}

void VtgContext__Init(VtgContext* ctx, void* frameMemory, uint32_t frameSize, uint32_t ringCount) {
    // Has to come before the cache set-up, which fills members of the same struct. It also leaves
    // ringIndex at 0, so the first frame uses slice 0.
    std::memset(static_cast<void*>(ctx), 0, sizeof *ctx);
    VtgVramCache__Init(&ctx->texCache, &ctx->texBlock, 1, ctx->texFree);
    VtgVramCache__Init(&ctx->clutCache, &ctx->clutBlock, 1, ctx->clutFree);
    ctx->frameBase = guest::ToGuest(frameMemory);
    ctx->frameSize = frameSize;
    ctx->ringCount = ringCount == 0 ? 1 : ringCount;  // 0 would divide by zero at every frame start
    ctx->cameraBlend = 0.35f;
    ctx->listEndFn = VtgSystem__FunctionHandle(&VtgContext__WriteListEnd);
    ctx->listEndUser = 0;
}

void VtgContext__Term(VtgContext* ctx) {
    VtgVramCache__Term(&ctx->texCache);
    VtgVramCache__Term(&ctx->clutCache);
}

void VtgContext__SetVramArea(VtgContext* ctx, uint32_t first, uint32_t size) {
    // The CLUT cache takes a sixteenth of the area plus one unit from its end. Size 256 leaves 239
    // units for textures and 17, or 136 eighths, for CLUTs. Size must be at least 1, as the
    // subtraction below is unsigned.
    const uint32_t clutUnits = size / 16 + 1;
    const uint32_t texSize = size - clutUnits;
    ctx->vramArea[0] = first;
    ctx->vramArea[1] = texSize;
    ctx->vramArea[2] = (first + texSize) * 8;  // the CLUT cache counts in eighths
    ctx->vramArea[3] = clutUnits * 8;
    VtgVramCache__SetStart(&ctx->texCache, ctx->vramArea[0]);
    VtgVramCache__SetSize(&ctx->texCache, ctx->vramArea[1]);
    VtgVramCache__SetStart(&ctx->clutCache, ctx->vramArea[2]);
    VtgVramCache__SetSize(&ctx->clutCache, ctx->vramArea[3]);
}

void VtgContext__ResetVramCaches(VtgContext* ctx) {
    VtgVramCache__Reset(&ctx->texCache);
    VtgVramCache__Reset(&ctx->clutCache);
}

void VtgContext__SetTextureTable(VtgContext* ctx, VtgTextureEntry* table, uint32_t count) {
    ctx->texTable = table;
    ctx->texTableCount = count;
}

void VtgContext__SetListEndCallback(VtgContext* ctx, VtgListEndFn fn, uint32_t user) {
    ctx->listEndFn = VtgSystem__FunctionHandle(fn);
    ctx->listEndUser = user;
}

guest::GuestAddr VtgContext__WriteListEnd(guest::GuestAddr write, uint32_t /*user*/) {
    *guest::FromGuest<uint32_t>(write) = 0x0B000000;
    return write + 4;
}

void VtgContext__SetCameraBlend(VtgContext* ctx, float blend) { ctx->cameraBlend = blend; }

// Only the low 8 bits are kept, so 0x100 would store 0.
void VtgContext__SetDrawFlag(VtgContext* ctx, uint32_t flag) { ctx->drawFlag = static_cast<uint8_t>(flag); }

void VtgContext__BeginFrame(VtgContext* ctx) {
    ++ctx->frameCounter;
    const uint32_t start = SliceBound(ctx, ctx->ringIndex);
    // Rounds up to 128 bytes, so a start of 0x10 moves to 0x80. The skipped bytes count as used in
    // EndFrame.
    ctx->writePointer = Uncached((start + 127) & ~127u);
    ctx->allocTop = SliceBound(ctx, ctx->ringIndex + 1);
    // Advances only after both bounds are taken; from here on CurrentSlice has to step back by
    // one. With a single slice the index stays 0 and every frame reuses the same memory.
    ctx->ringIndex = ctx->ringIndex + 1 == ctx->ringCount ? 0 : ctx->ringIndex + 1;
    ctx->frameListStart = 0;
    ctx->rootList = VtgSortList__Create(ctx, /*sortMode=*/1, /*direction=*/1, /*extra=*/0);
}

uint32_t VtgContext__EndFrame(VtgContext* ctx) {
    std::memset(static_cast<void*>(ctx->reserved), 0, 4 * sizeof ctx->reserved[0]);
    VtgSystem__WritebackCache();
    // Cleared before the lists are emitted, so the return value speaks for this frame alone.
    ctx->texOverflow = 0;

    ctx->frameListStart = ctx->writePointer & kLow30;
    uint32_t* w = VtgRenderState__EmitDefaults(VtgContext__GetWriteCursor(ctx));
    // Leaves an 8-byte hole after the default state and continues behind it. Emission starts from
    // this slot, and PatchJump later aims the last open hole at the closing words, so it must run
    // before the end callback writes them.
    ctx->patchSlot = VtgGe__Addr(w);
    ctx->writePointer = Uncached(ctx->patchSlot + 8);
    std::memset(static_cast<void*>(ctx->curState), 0, sizeof ctx->curState);
    VtgSortList__Emit(ctx, ctx->rootList.get());
    VtgSortList__PatchJump(ctx, ctx->writePointer);
    auto end = VtgSystem__FunctionFromHandle<VtgListEndFn>(ctx->listEndFn);
    // A handle that resolves to no function falls back to the default ending.
    if (!end) end = &VtgContext__WriteListEnd;
    ctx->writePointer = Uncached(end(ctx->writePointer, ctx->listEndUser));
    VtgSystem__WritebackCache();

    // Peak use of the slice: both ends only grow within a frame.
    const uint32_t slice = CurrentSlice(ctx);
    // Adds what was taken from the bottom to what was taken from the top: 0x300 and 0x200 give
    // 0x500. The bounds are unmasked, but one is subtracted from the other, so their view bits
    // cancel. A sum above the slice size means the two ends crossed.
    const uint32_t used = ((ctx->writePointer & kLow30) - SliceBound(ctx, slice)) +
                          (SliceBound(ctx, slice + 1) - (ctx->allocTop & kLow30));
    ctx->reserved[4] = used;
    if (used > ctx->reserved[5]) ctx->reserved[5] = used;
    return ctx->texOverflow ? kVtgFrameOverflow : 0;
}

guest::GuestAddr VtgContext__GetFrameList(const VtgContext* ctx) { return ctx->frameListStart; }

guest::GuestAddr VtgContext__GetWritePointer(const VtgContext* ctx) { return ctx->writePointer; }

// Stored as given, so the caller must pass an address in the uncached view.
void VtgContext__SetWritePointer(VtgContext* ctx, guest::GuestAddr address) { ctx->writePointer = address; }

guest::GuestAddr VtgContext__GetAlignedWritePointer(const VtgContext* ctx) {
    return (ctx->writePointer + 127) & 0x3FFFFF80;
}

void VtgContext__SetWritePointerAligned(VtgContext* ctx, guest::GuestAddr address) {
    ctx->writePointer = ((address + 127) & 0x3FFFFF80) | guest::kUncachedBit;
}

guest::GuestAddr VtgContext__AllocFrame(VtgContext* ctx, uint32_t units) {
    // Rounds down after subtracting, so the block is 16-byte aligned and never short. The write
    // pointer is not consulted; GetFreeFrameMemory tells beforehand what fits.
    ctx->allocTop = (ctx->allocTop - 16 * units) & ~15u;
    return ctx->allocTop;
}

guest::GuestAddr VtgContext__AllocFrameUp(VtgContext* ctx, uint32_t units) {
    const guest::GuestAddr was = ctx->writePointer;
    // Only the new pointer is aligned, not the returned start: one unit at 0x1004 returns 0x1004
    // and moves the pointer to 0x1020.
    ctx->writePointer = (was + 16 * units + 15) & ~15u;
    return was;
}

uint32_t VtgContext__GetFreeFrameMemory(const VtgContext* ctx) {
    return VtgContext__GetFreeFrameMemoryFrom(ctx, ctx->writePointer);
}

uint32_t VtgContext__GetFreeFrameMemoryFrom(const VtgContext* ctx, guest::GuestAddr address) {
    const uint32_t top = ctx->allocTop & kLow30;
    const uint32_t from = address & kLow30;
    // Gives 0 instead of a wrapped difference once the ends have crossed; GetFrameOverrun then
    // holds the distance.
    return top > from ? top - from : 0;
}

uint32_t VtgContext__GetFrameOverrun(const VtgContext* ctx) {
    const uint32_t top = ctx->allocTop & kLow30;
    const uint32_t w = ctx->writePointer & kLow30;
    return w > top ? w - top : 0;
}

uint32_t VtgContext__GetFramePeak(const VtgContext* ctx) { return ctx->reserved[4]; }

uint32_t VtgContext__GetPeakEver(const VtgContext* ctx) { return ctx->reserved[5]; }
