// State blocks: a cached set of render states and the segments drawn under it;
// texture residency for a group of blocks and the group's emission.
#include <cstring>

#include "vtg/VtgRenderQueue.h"

namespace {

// Builds state blocks, records which of their texture slots are really used, and links a group's
// segments into the command chain. Init copies the slot ids into frame memory and gives the block
// its own sort list. EmitTexture marks a slot as used while writing its words, and MakeResident
// looks only at marked slots, so it has to run after them. EmitGroup then walks the leader's list.
uint32_t WordUnits(uint32_t count) { return (count * 4 + 15) / 16; }

}  // namespace

void VtgStateBlock__Init(VtgStateBlock* block, VtgPacket* packet, const VtgStateDesc* d, uint32_t hash) {
    VtgContext* ctx = packet->context.get();
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    block->hash = hash;
    // A block starts as a ring of one, so it can be linked to others without null checks.
    block->next = block->prev = block;
    block->segments = VtgSortList__Create(ctx, d->sortMode, d->direction, d->extra);
    block->packet = packet;
    block->orderKey = d->orderKey;
    block->count = d->count;
    block->sortMode = d->sortMode;
    block->direction = d->direction;
    block->extra = d->extra;
    // Without slots the arrays stay null; the count checks elsewhere keep them from being read.
    if (d->count == 0) return;
    auto* ids = VtgContext__AllocFrameAs<uint32_t>(ctx, WordUnits(d->count));
    std::memcpy(ids, d->slotIds, d->count * 4);
    block->slotIds = ids;
    block->slotWork = VtgContext__AllocFrame(ctx, d->count);
    auto* used = VtgContext__AllocFrameAs<uint32_t>(ctx, WordUnits(d->count));
    std::memset(static_cast<void*>(used), 0, d->count * 4);
    block->used = used;
}

// Allows at most one distinct non-fixed texture and one such CLUT per block; a second returns
// kVramNoFit before anything is fitted. Fixed ones need no fitting, but still put the block on the
// resident list.
uint32_t VtgStateBlock__MakeResident(VtgContext* ctx, VtgStateBlock* block) {
    const uint32_t* ids = block->slotIds.get();
    const uint32_t* used = block->used.get();
    const VtgTextureEntry* table = ctx->texTable.get();
    VtgTexture* texture = nullptr;
    VtgClut* clut = nullptr;
    bool usesTextures = false;
    for (uint32_t i = 0; i < block->count; ++i) {
        if (!used[i] || ids[i] >= ctx->texTableCount) continue;
        const VtgTextureEntry& e = table[ids[i]];
        VtgTexture* t = e.texture.get();
        VtgClut* c = e.clut.get();
        if (t || c) usesTextures = true;
        if (t && !t->fixed) {
            if (texture && texture != t) return kVramNoFit;
            texture = t;
        }
        if (c && !c->fixed) {
            if (clut && clut != c) return kVramNoFit;
            clut = c;
        }
    }
    if (texture) {
        VtgVramRef* ref = &texture->ref;
        if (VtgVramCache__Fit(&ctx->texCache, &ref, 1) != 0) return kVramNoFit;
    }
    if (clut) {
        VtgVramRef* ref = &clut->ref;
        if (VtgVramCache__Fit(&ctx->clutCache, &ref, 1) != 0) return kVramNoFit;
    }
    if (usesTextures) {
        block->residentNext = ctx->residentList;
        ctx->residentList = block;
    }
    return 0;
}

void VtgStateBlock__EmitGroup(VtgContext* ctx, VtgStateBlock* leader) {
    // The old slot must be patched before patchSlot moves, or the preceding commands would lose
    // their link. The 8 bytes at the target are reserved before Emit, which may write state calls
    // at the write pointer.
    VtgSortList__PatchJump(ctx, ctx->writePointer);
    ctx->patchSlot = ctx->writePointer;
    ctx->writePointer += 8;
    ctx->residentList = Ptr32<VtgStateBlock>();
    VtgSortList__Emit(ctx, leader->segments.get());
}

// A slot or id out of range writes nothing and leaves the slot unmarked.
uint32_t* VtgStateBlock__EmitTexture(uint32_t* w, VtgStateBlock* block, uint32_t slot) {
    const VtgContext* ctx = block->packet->context.get();
    if (slot >= block->count) return w;
    const uint32_t id = block->slotIds.get()[slot];
    if (id >= ctx->texTableCount) return w;
    // Emitting a slot's texture is what makes the block need it resident.
    block->used.get()[slot] = 1;
    const VtgTextureEntry& e = ctx->texTable.get()[id];
    if (const VtgClut* c = e.clut.get()) w = VtgClut__Emit(w, c, e.clutIndex);
    if (const VtgTexture* t = e.texture.get()) w = VtgTexture__Emit(w, t);
    return w;
}
