// Draw packets: each packet's own sort list holds its pre-segments (key 0), its
// state pass (key 1), its post-segments (key 2) and its child packets (key 3);
// state blocks are cached per packet in 256 hash rings.
#include <algorithm>
#include <bit>
#include <cstring>

#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgRing.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgState.h"

namespace {

// Collects drawing in packets and sends each packet's states out in order. Init gives a packet its
// sort list and a default state block; callers then fetch a block for a state, make it current and
// write sorted segments, which land in that block's list. VtgPacket__StatePass later sorts the
// blocks and emits them in groups that share the video memory caches. Packets, blocks and nodes
// come from the frame allocator, and nothing here frees them.
constexpr uint32_t kPreKey = 0, kStateKey = 1, kPostKey = 2, kChildKey = 3;

VtgContext* Ctx(VtgPacket* p) { return p->context.get(); }

uint32_t Hash(const VtgStateDesc* d) {
    uint32_t h = std::bit_cast<uint32_t>(d->orderKey) + d->count + d->sortMode + d->direction + d->extra;
    // A plain sum, so ids 3, 5 and 5, 3 hash alike; Matches tells them apart.
    for (uint32_t i = 0; i < d->count; ++i) h += d->slotIds[i];
    // Carries high bits into the low byte, which picks the ring. Example: an order key of 1.0 with
    // all else zero is 0x3F800000, low byte 0; the two folds give 0x3FBFBFBF, ring 191.
    h += h >> 16;
    h += h >> 8;
    return h;
}

bool Matches(const VtgStateBlock* b, const VtgStateDesc* d, uint32_t h) {
    if (b->hash != h || b->orderKey != d->orderKey || b->count != d->count || b->sortMode != d->sortMode ||
        b->direction != d->direction || b->extra != d->extra)
        return false;
    // The counts are equal by now, so both arrays hold the bytes compared. A count of 0 skips the
    // compare, as the pointer may then be null.
    return d->count == 0 || std::memcmp(b->slotIds.get(), d->slotIds, d->count * 4) == 0;
}

}  // namespace

VtgPacket* VtgPacket__Create(VtgContext* ctx, float sortKey) {
    auto* packet = VtgContext__AllocFrameAs<VtgPacket>(ctx, kVtgPacketUnits);
    VtgPacket__Init(packet, ctx);
    VtgSortList__AddSubList(ctx->rootList.get(), VtgContext__SortKey(sortKey), packet->ownList.get());
    return packet;
}

void VtgPacket__Init(VtgPacket* packet, VtgContext* ctx) {
    std::memset(static_cast<void*>(packet), 0, kVtgPacketUnits * 16);
    // The packet itself poses as the last node, so the first append needs no special case. For
    // this, firstBlock must lie where a node's next lies.
    packet->blockTail = Ptr32<VtgBlockNode>(guest::ToGuest(packet));
    packet->context = ctx;
    VtgSortList* own = VtgSortList__Create(ctx, /*sortMode=*/1, /*direction=*/1, /*extra=*/0);
    packet->ownList = own;
    VtgSortList__AddStatePass(own, kStateKey, packet);

    // Creating a block allocates through the packet's context, so that must be set by now. The
    // default block gives segments a list before a caller picks a state.
    const VtgStateDesc zero{};
    VtgStateBlock* block = VtgPacket__GetStateBlock(packet, &zero);
    packet->defaultBlock = block;
    VtgPacket__SetState(packet, block);
}

// Sorted segment calls use packet->segments, so changing the state between a Begin and its End
// would close the segment on another list.
void VtgPacket__SetState(VtgPacket* packet, VtgStateBlock* block) {
    packet->currentBlock = block;
    packet->segments = block->segments;
}

VtgStateBlock* VtgPacket__GetDefaultState(VtgPacket* packet) { return packet->defaultBlock.get(); }

void VtgPacket__SetLights(VtgPacket* packet, VtgLightSet* lights) { packet->lights = lights; }
void VtgPacket__SetFog(VtgPacket* packet, VtgFog* fog) { packet->fog = fog; }
void VtgPacket__SetCamera(VtgPacket* packet, VtgCamera* camera) { packet->camera = camera; }
VtgFog* VtgPacket__GetFog(VtgPacket* packet) { return packet->fog.get(); }
VtgCamera* VtgPacket__GetCamera(VtgPacket* packet) { return packet->camera.get(); }

guest::GuestAddr VtgPacket__BeginSortedSegment(VtgPacket* packet, float depth) {
    return VtgPacket__BeginSortedSegmentKey(packet, VtgContext__SortKey(depth));
}

guest::GuestAddr VtgPacket__BeginSortedSegmentKey(VtgPacket* packet, uint32_t key) {
    return VtgSortList__BeginSegment(packet->segments.get(), key, /*slot=*/0);
}

void VtgPacket__EndSortedSegment(VtgPacket* packet, guest::GuestAddr end) {
    VtgSortList__EndSegment(packet->segments.get(), end);
}

guest::GuestAddr VtgPacket__BeginSortedSegmentInline(VtgPacket* packet, float depth) {
    return VtgPacket__BeginSortedSegmentInlineKey(packet, VtgContext__SortKey(depth));
}

guest::GuestAddr VtgPacket__BeginSortedSegmentInlineKey(VtgPacket* packet, uint32_t key) {
    return VtgSortList__BeginSegmentInline(packet->segments.get(), key, /*slot=*/0);
}

void VtgPacket__EndSortedSegmentInline(VtgPacket* packet, guest::GuestAddr end) {
    VtgSortList__EndSegmentInline(packet->segments.get(), end);
}

// Goes to the packet's own list, so the current state block does not matter.
guest::GuestAddr VtgPacket__BeginPreSegmentAligned(VtgPacket* packet) {
    return VtgSortList__BeginSegment(packet->ownList.get(), kPreKey, /*slot=*/0);
}

void VtgPacket__EndPreSegmentAligned(VtgPacket* packet, guest::GuestAddr end) {
    VtgSortList__EndSegment(packet->ownList.get(), end);
}

guest::GuestAddr VtgPacket__BeginPreSegment(VtgPacket* packet) {
    return VtgSortList__BeginSegmentInline(packet->ownList.get(), kPreKey, /*slot=*/0);
}

void VtgPacket__EndPreSegment(VtgPacket* packet, guest::GuestAddr end) {
    VtgSortList__EndSegmentInline(packet->ownList.get(), end);
}

guest::GuestAddr VtgPacket__BeginPostSegment(VtgPacket* packet) {
    return VtgSortList__BeginSegment(packet->ownList.get(), kPostKey, /*slot=*/0);
}

void VtgPacket__EndPostSegment(VtgPacket* packet, guest::GuestAddr end) {
    VtgSortList__EndSegment(packet->ownList.get(), end);
}

guest::GuestAddr VtgPacket__BeginPostSegmentInline(VtgPacket* packet) {
    return VtgSortList__BeginSegmentInline(packet->ownList.get(), kPostKey, /*slot=*/0);
}

void VtgPacket__EndPostSegmentInline(VtgPacket* packet, guest::GuestAddr end) {
    VtgSortList__EndSegmentInline(packet->ownList.get(), end);
}

// Equal descriptions yield the same block, so their segments gather in one list. A new block is
// queued for the state pass once, when it is created.
VtgStateBlock* VtgPacket__GetStateBlock(VtgPacket* packet, const VtgStateDesc* d) {
    const uint32_t h = Hash(d);
    Ptr32<VtgStateBlock>& bucket = packet->blockBuckets[h & 255];
    if (VtgStateBlock* head = bucket.get()) {
        VtgStateBlock* b = head;
        do {
            if (Matches(b, d, h)) {
                if (b != head) {
                    b->prev->next = b->next;
                    b->next->prev = b->prev;
                    VtgRing__InsertAfter(head, b);
                    // The block found becomes the start of the ring, so a repeated request matches
                    // at once.
                    bucket = b;
                }
                return b;
            }
            b = b->next.get();
        } while (b != head);
    }

    auto* block = VtgContext__AllocFrameAs<VtgStateBlock>(Ctx(packet), 4);
    VtgStateBlock__Init(block, packet, d, h);
    // An empty bucket gets no link here, so VtgStateBlock__Init must leave a block linked to
    // itself: the search above ends only on coming back to the head.
    if (VtgStateBlock* head = bucket.get()) VtgRing__InsertAfter(head, block);
    bucket = block;

    auto* node = VtgContext__AllocFrameAs<VtgBlockNode>(Ctx(packet), 1);
    *node = VtgBlockNode{VtgContext__SortKey(d->orderKey), {}, block, 0};
    packet->blockTail->next = node;
    packet->blockTail = node;
    ++packet->blockCount;
    return block;
}

VtgStateBlock* VtgPacket__BuildStateDesc(VtgPacket* packet, const VtgChunk* material, const void* override) {
    VtgStateDesc d{};
    if (const uint8_t* data = VtgChunk__GetData(material)) {
        std::memcpy(&d.orderKey, data, 4);
        std::memcpy(&d.extra, data + 4, 4);
        d.sortMode = data[10];
        d.direction = data[11];
    }
    // Lives on the stack, so the description is good only during this call. Its size is also the
    // layer limit below.
    uint32_t ids[16];
    const VtgChunk* layers = VtgChunk__GetChild(material, 0);
    const uint32_t n = layers ? std::min<uint32_t>(VtgChunk__GetCount(layers), 16) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* layer = VtgChunk__GetData(VtgChunk__GetChild(layers, i));
        if (!layer) continue;
        int32_t index;
        std::memcpy(&index, layer + 28, 4);
        // Skipped layers leave no gap: indices 7, -1, 9 give two ids, 7 and 9.
        if (index != -1) ids[d.count++] = static_cast<uint32_t>(index);
    }
    d.slotIds = ids;
    // Added before the lookup because the key is part of the match: 2.0 with an offset of 0.5 gets
    // a block at 2.5, apart from the one at 2.0.
    if (override) {
        float offset;
        std::memcpy(&offset, static_cast<const uint8_t*>(override) + 32, 4);
        d.orderKey += offset;
    }
    return VtgPacket__GetStateBlock(packet, &d);
}

VtgPacket* VtgPacket__CreateChild(VtgPacket* packet, float key) {
    VtgContext* ctx = Ctx(packet);
    // Made on first use and then shared, so children sort by key among themselves inside one entry
    // of the parent's list.
    if (!packet->childList) {
        packet->childList = VtgSortList__Create(ctx, /*sortMode=*/1, /*direction=*/1, /*extra=*/0);
        VtgSortList__AddSubList(packet->ownList.get(), kChildKey, packet->childList.get());
    }
    auto* child = VtgContext__AllocFrameAs<VtgPacket>(ctx, kVtgPacketUnits);
    // The child starts from cleared fields; lights, fog and camera are not taken over from the
    // parent.
    VtgPacket__Init(child, ctx);
    VtgSortList__AddSubList(packet->childList.get(), VtgContext__SortKey(key), child->ownList.get());
    return child;
}

// Queues a node without a block. The state pass resets the caches on reaching it, and a group
// running up to it ends there.
void VtgPacket__AddCacheReset(VtgPacket* packet, float key) {
    auto* node = VtgContext__AllocFrameAs<VtgBlockNode>(Ctx(packet), 1);
    *node = VtgBlockNode{VtgContext__SortKey(key), {}, {}, 0};
    packet->blockTail->next = node;
    packet->blockTail = node;
    ++packet->blockCount;
}

// Both indices wrap: index 256 lands on entry 0 and word 2 on word 0.
void VtgPacket__SetUserWord(VtgPacket* packet, uint32_t index, uint32_t word, uint32_t value) {
    packet->user[index & 255].word[word & 1] = value;
}

uint32_t VtgPacket__GetUserWord(VtgPacket* packet, uint32_t index, uint32_t word) {
    return packet->user[index & 255].word[word & 1];
}

// The sort relinks the nodes but blockTail is not updated, so blocks have to be added before this
// pass runs.
int32_t VtgPacket__StatePass(VtgContext* ctx, VtgPacket* packet) {
    packet->blockTail->next = Ptr32<VtgBlockNode>();
    if (packet->blockCount == 0) return 0;
    // Block nodes share the sort nodes' first two words, which is all the sorts touch.
    auto* first = reinterpret_cast<VtgBlockNode*>(VtgSortList__SortNodes(
        reinterpret_cast<VtgSortNode*>(packet->firstBlock.get()), 1, 0, packet->blockCount));
    packet->firstBlock = first;

    VtgBlockNode* node = first;
    while (node) {
        VtgStateBlock* leader = node->block.get();
        if (!leader) {
            VtgContext__ResetVramCaches(ctx);
            node = node->next.get();
            continue;
        }
        VtgVramCache__BeginGroup(&ctx->texCache);
        VtgVramCache__BeginGroup(&ctx->clutCache);
        const float key = leader->orderKey;
        const uint32_t mode = leader->sortMode;
        // Only neighbours with equal order key and sort mode join; slot ids, direction and extra
        // may differ. Nodes are sorted by key alone, so modes 0, 1, 0 in a row under one key make
        // three groups.
        for (; node && node->block && node->block->orderKey == key && node->block->sortMode == mode;
             node = node->next.get()) {
            VtgStateBlock* member = node->block.get();
            if (member->segments->segmentBytes != 0 && VtgStateBlock__MakeResident(ctx, member) == kVramNoFit) {
                if (member != leader) {
                    // The group is full: draw what fits and start a new one here.
                    VtgVramCache__Commit(&ctx->texCache);
                    VtgVramCache__Commit(&ctx->clutCache);
                    VtgStateBlock__EmitGroup(ctx, leader);
                    VtgVramCache__BeginGroup(&ctx->texCache);
                    VtgVramCache__BeginGroup(&ctx->clutCache);
                    // Example: A leads, B fitted, C does not. A's list, which now holds B's
                    // segments, has been emitted, and C leads a fresh group and is tried again. If
                    // it does not fit alone either, the overflow is flagged and it is still
                    // emitted.
                    leader = member;
                    if (VtgStateBlock__MakeResident(ctx, member) == kVramNoFit) ctx->texOverflow = 1;
                } else {
                    ctx->texOverflow = 1;
                }
            }
            // Joining the lists lets one EmitGroup call cover the whole group. After a split the
            // member is the leader and must not be appended to itself.
            if (member != leader) VtgSortList__AppendList(leader->segments.get(), member->segments.get());
        }
        VtgVramCache__Commit(&ctx->texCache);
        VtgVramCache__Commit(&ctx->clutCache);
        VtgStateBlock__EmitGroup(ctx, leader);
    }
    return 0;
}
