// Sort lists of GE command segments. Segments end with 8 free bytes, the patch
// slot; walking a sorted list writes BASE + JUMP pairs into those slots, so the
// segments run in key order without being copied. The sorts run in the 16 KB
// scratchpad: a shaker sort below 32 nodes, a byte-wise radix sort from 32.
#include <cstring>
#include <utility>

#include "vtg/VtgMath.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgSystem.h"

namespace {

// Collects nodes that pair a sort key with a span of GE commands or an action, then orders and
// runs them. A Begin call takes a span's start from the context's write pointer, the caller writes
// commands there, and End records where they stop and moves the pointer past the patch slot. Emit
// appends a terminator, sorts if asked, then walks the nodes: each span is entered by a jump
// written into ctx->patchSlot, and its end becomes the next patchSlot. That slot, the write
// pointer and curState belong to the context, so nested lists extend the same chain.
constexpr guest::GuestAddr kLow30 = 0x3FFFFFFF;

VtgSortNode* NodeAt(guest::GuestAddr a) { return guest::FromGuest<VtgSortNode>(a); }

// Drops the top two address bits before setting the uncached bit, so cached and uncached forms of
// an address give the same result.
guest::GuestAddr Uncached(guest::GuestAddr a) { return (a & kLow30) | guest::kUncachedBit; }
// Rounds up to 128 bytes and strips the top two bits: 0x48812345 becomes 0x08812380, and an
// address already on a boundary keeps its low bits.
guest::GuestAddr Aligned(guest::GuestAddr a) { return (a + 127) & 0x3FFFFF80; }

VtgContext* Ctx(VtgSortList* list) { return list->context.get(); }

// The head behaves as a node whose next field is the first node.
VtgSortNode* Head(VtgSortList* list) { return reinterpret_cast<VtgSortNode*>(list); }

// Units are 16 bytes. Zeroing matters because start == 0 is what tells a kind node from a direct
// segment. Appending goes through tail, which is the head itself on an empty list, so the first
// node lands in list->first without a special case.
VtgSortNode* AddNode(VtgSortList* list, uint32_t key, uint32_t units) {
    auto* n = VtgContext__AllocFrameAs<VtgSortNode>(Ctx(list), units);
    std::memset(static_cast<void*>(n), 0, 16 * units);
    n->key = key;
    list->tail->next = n;
    list->tail = n;
    ++list->nodeCount;
    return n;
}

// A terminator uses no args and fits in one unit; the other kinds need the second unit for theirs.
VtgSortNode* AddKind(VtgSortList* list, uint32_t key, VtgNodeKind kind) {
    VtgSortNode* n = AddNode(list, key, kind == kVtgNodeTerminator ? 1 : 2);
    n->kindOrEnd = kind;
    return n;
}

// The list remembers a single open segment, and the write pointer does not move until End. A
// second Begin before that End would replace the first and could hand out the same memory.
guest::GuestAddr Open(VtgSortList* list, VtgSortNode* n, guest::GuestAddr start) {
    list->open = n;
    return start;
}

// Records the end of the open segment; returns its start.
guest::GuestAddr Close(VtgSortList* list, guest::GuestAddr end) {
    // Uses the remembered node, not the tail, so nodes added while the segment was open do not
    // disturb it.
    VtgSortNode* n = list->open.get();
    guest::GuestAddr start;
    // The end goes where the walk will look for it: kindOrEnd for a direct segment, args[3] after
    // a state segment's slot, state and start, and args[2] for a plain segment.
    if (n->start != 0) {
        start = n->start;
        n->kindOrEnd = end;
    } else if (n->kindOrEnd == kVtgNodeStateSegment) {
        start = n->args[2];
        n->args[3] = end;
    } else {
        start = n->args[1];
        n->args[2] = end;
    }
    // Both ends are masked so a cached and an uncached address can be subtracted: start 0x48800100
    // and end 0x08800180 count as 0x80 bytes. The patch slot is not counted.
    list->segmentBytes += (end & kLow30) - (start & kLow30);
    return start;
}

// Skips the 8-byte patch slot before rounding. An end at 0x08800078 lets the next segment start at
// 0x08800080, while an end at 0x08800080 pushes it to 0x08800100.
void Realign(VtgSortList* list, guest::GuestAddr end) {
    Ctx(list)->writePointer = Uncached(Aligned(end + 8));
}

void Inline(VtgSortList* list, guest::GuestAddr end) { Ctx(list)->writePointer = Uncached(end + 8); }

// BASE + CALL of a state list at the write pointer.
void WriteCall(VtgContext* ctx, guest::GuestAddr stateList) {
    uint32_t* w = VtgContext__GetWriteCursor(ctx);
    const guest::GuestAddr x = stateList & kLow30;
    w[0] = 0x10000000 | ((x & 0x0FFFFFFF) >> 8);
    w[1] = 0x0A000000 | (x & 0x00FFFFFF);
}

// The last state list called for a slot. Slot numbers wrap at four, so 5 shares an entry with 1;
// zero means no known state, which makes the next non-zero list be called.
uint32_t& SlotState(VtgContext* ctx, uint32_t slot) { return ctx->curState[slot & 3]; }

// Runs a callback node; non-zero ends the walk.
int32_t RunNode(VtgContext* ctx, VtgSortNode* n) {
    const uint32_t* a = n->args;
    switch (n->kindOrEnd) {
        case kVtgNodeTerminator:
            return 1;
        case kVtgNodeSubList:
            // A terminator or a stopping callback inside the sub-list ends only that inner walk;
            // the outer one goes on from the patchSlot it leaves.
            VtgSortList__Emit(ctx, guest::FromGuest<VtgSortList>(a[0]));
            return 0;
        case kVtgNodeSegment:
            // A plain segment may change GE state on its own, so the slot's remembered state is
            // dropped and the next state node calls its list again.
            SlotState(ctx, a[0]) = 0;
            VtgSortList__PatchJump(ctx, a[1]);
            ctx->patchSlot = a[2];
            return 0;
        case kVtgNodeStateSegment:
            // The state is already in force, so the previous segment jumps straight to this one
            // and no extra words are spent.
            if (SlotState(ctx, a[0]) == a[1]) {
                VtgSortList__PatchJump(ctx, a[2]);
            } else {
                SlotState(ctx, a[0]) = a[1];
                // Otherwise 16 bytes are built at the write pointer: a call of the state list,
                // then a jump to the segment. patchSlot is pointed at the second half only to
                // reuse PatchJump, then restored so that the preceding segment jumps to the
                // trampoline.
                const guest::GuestAddr slot = ctx->patchSlot;
                const guest::GuestAddr trampoline = ctx->writePointer;
                WriteCall(ctx, a[1]);
                ctx->patchSlot = trampoline + 8;
                VtgSortList__PatchJump(ctx, a[2]);
                ctx->patchSlot = slot;
                VtgSortList__PatchJump(ctx, trampoline);
                ctx->writePointer = trampoline + 16;
            }
            ctx->patchSlot = a[3];
            return 0;
        case kVtgNodeStateChange:
            // Like the trampoline above, but no segment follows yet: the 8 bytes after the call
            // become the new patch slot, to be filled by whichever node jumps next.
            if (SlotState(ctx, a[0]) != a[1]) {
                SlotState(ctx, a[0]) = a[1];
                const guest::GuestAddr call = ctx->writePointer;
                WriteCall(ctx, a[1]);
                VtgSortList__PatchJump(ctx, call);
                ctx->patchSlot = call + 8;
                ctx->writePointer = call + 16;
            }
            return 0;
        case kVtgNodeStateReset:
            SlotState(ctx, a[0]) = 0;
            return 0;
        case kVtgNodeCallback: {
            auto fn = VtgSystem__FunctionFromHandle<VtgSortCallbackFn>(a[0]);
            // Only a positive result stops the walk; zero, a negative value or a null function
            // lets it continue.
            return fn && fn(a[1], a[2]) > 0 ? 1 : 0;
        }
        case kVtgNodeMessage:
            // The text is passed as an argument, so percent signs in a message print as they are.
            VtgDebug__Printf("%s", guest::FromGuest<const char>(a[0]));
            return 0;
        case kVtgNodeStatePass:
            VtgPacket__StatePass(ctx, guest::FromGuest<VtgPacket>(a[0]));
            return 0;
        default:
            return 0;
    }
}

struct SortPair {
    uint32_t key;
    guest::GuestAddr node;
};

// A first-in, first-out chain of nodes. first == 0 marks it empty, and tail means something only
// when it is not, so a bank must be cleared before each reuse.
struct RadixBucket {
    uint32_t pad0;
    guest::GuestAddr first;
    uint32_t pad1;
    guest::GuestAddr tail;
};
static_assert(sizeof(RadixBucket) == 16);

// Appending at the tail keeps equal digits in arrival order, which the later radix passes rely on.
// The added node's own next is left stale, so the chain must be cut at its tail before it is
// followed.
void Distribute(RadixBucket* buckets, guest::GuestAddr addr, uint32_t digit) {
    RadixBucket& b = buckets[digit];
    if (b.first == 0) b.first = addr;
    else NodeAt(b.tail)->next = Ptr32<VtgSortNode>(addr);
    b.tail = addr;
}

}  // namespace

VtgSortList* VtgSortList__Create(VtgContext* ctx, uint32_t sortMode, uint32_t direction, uint32_t extra) {
    auto* list = VtgContext__AllocFrameAs<VtgSortList>(ctx, 3);
    VtgSortList__Init(list, ctx, sortMode, direction, extra);
    return list;
}

void VtgSortList__Init(VtgSortList* list, VtgContext* ctx, uint32_t sortMode, uint32_t direction, uint32_t extra) {
    std::memset(static_cast<void*>(list), 0, sizeof *list);
    list->tail = Head(list);
    list->context = ctx;
    list->sortMode = sortMode;
    list->direction = direction;
    list->extra = extra;
}

// Empties the chain but leaves nodeCount and segmentBytes alone; AppendList zeroes those itself.
void VtgSortList__Clear(VtgSortList* list) {
    list->sentinelKey = 0;
    list->first = Ptr32<VtgSortNode>();
    list->sentinelZero = 0;
    list->tail = Head(list);
}

guest::GuestAddr VtgSortList__BeginSegment(VtgSortList* list, uint32_t key, uint32_t slot) {
    VtgSortNode* n = AddKind(list, key, kVtgNodeSegment);
    n->args[0] = slot;
    n->args[1] = Aligned(Ctx(list)->writePointer);
    return Open(list, n, n->args[1]);
}

// Close works from the node's own kind, so the End variants differ only in where the write pointer
// goes: the aligned ones round it up to 128 bytes, the inline ones continue right behind the patch
// slot.
void VtgSortList__EndSegment(VtgSortList* list, guest::GuestAddr end) {
    Close(list, end);
    Realign(list, end);
}

guest::GuestAddr VtgSortList__BeginSegmentInline(VtgSortList* list, uint32_t key, uint32_t slot) {
    VtgSortNode* n = AddKind(list, key, kVtgNodeSegment);
    n->args[0] = slot;
    n->args[1] = Ctx(list)->writePointer;
    return Open(list, n, n->args[1]);
}

void VtgSortList__EndSegmentInline(VtgSortList* list, guest::GuestAddr end) {
    Close(list, end);
    Inline(list, end);
}

guest::GuestAddr VtgSortList__BeginStateSegment(VtgSortList* list, uint32_t key, uint32_t slot,
                                                guest::GuestAddr stateList) {
    VtgSortNode* n = AddKind(list, key, kVtgNodeStateSegment);
    n->args[0] = slot;
    n->args[1] = stateList;
    n->args[2] = Ctx(list)->writePointer;
    return Open(list, n, n->args[2]);
}

void VtgSortList__EndStateSegment(VtgSortList* list, guest::GuestAddr end) {
    Close(list, end);
    Inline(list, end);
}

guest::GuestAddr VtgSortList__BeginStateSegmentAligned(VtgSortList* list, uint32_t key, uint32_t slot,
                                                       guest::GuestAddr stateList) {
    VtgSortNode* n = AddKind(list, key, kVtgNodeStateSegment);
    n->args[0] = slot;
    n->args[1] = stateList;
    n->args[2] = Aligned(Ctx(list)->writePointer);
    return Open(list, n, n->args[2]);
}

void VtgSortList__EndStateSegmentAligned(VtgSortList* list, guest::GuestAddr end) {
    Close(list, end);
    Realign(list, end);
}

// Needs one unit instead of two: start and end sit in the node header, and a non-zero start marks
// the form. It has no slot, so curState is left untouched.
guest::GuestAddr VtgSortList__BeginDirectSegment(VtgSortList* list, uint32_t key) {
    VtgSortNode* n = AddNode(list, key, 1);
    n->start = Ctx(list)->writePointer;
    return Open(list, n, n->start);
}

void VtgSortList__EndDirectSegment(VtgSortList* list, guest::GuestAddr end) {
    Close(list, end);
    Inline(list, end);
}

guest::GuestAddr VtgSortList__BeginDirectSegmentAligned(VtgSortList* list, uint32_t key) {
    VtgSortNode* n = AddNode(list, key, 1);
    n->start = Aligned(Ctx(list)->writePointer);
    return Open(list, n, n->start);
}

void VtgSortList__EndDirectSegmentAligned(VtgSortList* list, guest::GuestAddr end) {
    Close(list, end);
    Realign(list, end);
}

void VtgSortList__AddSubList(VtgSortList* list, uint32_t key, VtgSortList* sub) {
    AddKind(list, key, kVtgNodeSubList)->args[0] = guest::ToGuest(sub);
}

void VtgSortList__AddStateChange(VtgSortList* list, uint32_t key, uint32_t slot, guest::GuestAddr stateList) {
    VtgSortNode* n = AddKind(list, key, kVtgNodeStateChange);
    n->args[0] = slot;
    n->args[1] = stateList;
}

// Adds commands that were built earlier. The 8 bytes at end must be free, since the walk
// overwrites them with a jump.
void VtgSortList__AddStateSegment(VtgSortList* list, uint32_t key, uint32_t slot, guest::GuestAddr stateList,
                                  guest::GuestAddr start, guest::GuestAddr end) {
    VtgSortNode* n = AddKind(list, key, kVtgNodeStateSegment);
    n->args[0] = slot;
    n->args[1] = stateList;
    n->args[2] = start;
    n->args[3] = end;
    list->segmentBytes += (end & kLow30) - (start & kLow30);
}

void VtgSortList__AddSegment(VtgSortList* list, uint32_t key, uint32_t slot, guest::GuestAddr start,
                             guest::GuestAddr end) {
    VtgSortNode* n = AddKind(list, key, kVtgNodeSegment);
    n->args[0] = slot;
    n->args[1] = start;
    n->args[2] = end;
    list->segmentBytes += (end & kLow30) - (start & kLow30);
}

void VtgSortList__AddStateReset(VtgSortList* list, uint32_t key, uint32_t slot) {
    AddKind(list, key, kVtgNodeStateReset)->args[0] = slot;
}

// The function is kept as a handle because args holds 32-bit words.
void VtgSortList__AddCallback(VtgSortList* list, uint32_t key, VtgSortCallbackFn fn, uint32_t a, uint32_t b) {
    VtgSortNode* n = AddKind(list, key, kVtgNodeCallback);
    n->args[0] = VtgSystem__FunctionHandle(fn);
    n->args[1] = a;
    n->args[2] = b;
}

// Only the address is stored, so the packet must still be valid when the list is emitted.
void VtgSortList__AddStatePass(VtgSortList* list, uint32_t key, VtgPacket* packet) {
    AddKind(list, key, kVtgNodeStatePass)->args[0] = guest::ToGuest(packet);
}

uint32_t VtgSortList__AddMessage(VtgSortList* list, uint32_t key, const char* text) {
    // The length includes the terminating zero: 15 characters fit one 16-byte unit, 16 take two.
    // The copy lets the caller reuse its buffer at once.
    const uint32_t len = static_cast<uint32_t>(std::strlen(text)) + 1;
    char* copy = VtgContext__AllocFrameAs<char>(Ctx(list), (len + 15) / 16);
    std::memcpy(copy, text, len);
    AddKind(list, key, kVtgNodeMessage)->args[0] = guest::ToGuest(copy);
    return list->nodeCount;
}

// Splices the nodes over without copying them. The other list's tail has to be read before Clear
// points it back at its own head; afterwards that list is empty and can be filled again.
void VtgSortList__AppendList(VtgSortList* list, VtgSortList* other) {
    if (other->nodeCount == 0 || !other->first) return;
    list->tail->next = other->first;
    list->tail = other->tail;
    list->nodeCount += other->nodeCount;
    list->segmentBytes += other->segmentBytes;
    VtgSortList__Clear(other);
    other->nodeCount = 0;
    other->segmentBytes = 0;
}

// BASE carries the upper address bits and JUMP the low 24, so both words are needed. Target
// 0x49812340 is masked to 0x09812340 and gives 0x10098123 and 0x08812340.
void VtgSortList__PatchJump(VtgContext* ctx, guest::GuestAddr target) {
    uint32_t* slot = guest::FromGuest<uint32_t>(ctx->patchSlot, 2);
    const guest::GuestAddr x = target & kLow30;
    slot[0] = 0x10000000 | ((x & 0x0FFFFFFF) >> 8);
    slot[1] = 0x08000000 | (x & 0x00FFFFFF);
}

void VtgSortList__Emit(VtgContext* ctx, VtgSortList* list) {
    // The key places the terminator last in either direction, and since both sorts keep equal keys
    // in insertion order, earlier nodes with the same key still run before it.
    AddKind(list, list->direction == 1 ? 0xFFFFFFFFu : 0u, kVtgNodeTerminator);
    list->tail->next = Ptr32<VtgSortNode>();
    // Sorting finishes before the walk starts, so a sub-list met on the way can use the scratchpad
    // for its own sort.
    if (list->sortMode != 0)
        list->first = VtgSortList__SortNodes(list->first.get(), list->direction, list->extra, list->nodeCount);

    for (VtgSortNode* n = list->first.get(); n; n = n->next.get()) {
        if (n->start != 0) {
            VtgSortList__PatchJump(ctx, n->start);
            ctx->patchSlot = n->kindOrEnd;
        } else if (RunNode(ctx, n)) {
            break;
        }
    }
}

// The count from Emit includes the terminator, so 30 added nodes make 31 and use the shaker sort,
// while 31 make 32 and use the radix sort.
VtgSortNode* VtgSortList__SortNodes(VtgSortNode* first, uint32_t direction, uint32_t /*extra*/, uint32_t count) {
    return count < 32 ? VtgSortList__ShakerSort(first, direction, count) : VtgSortList__RadixSort(first, direction);
}

VtgSortNode* VtgSortList__ShakerSort(VtgSortNode* first, uint32_t direction, uint32_t count) {
    if (!first || !first->next || (direction != 1 && direction != 2)) return first;
    constexpr uint32_t kMaxPairs = kVtgScratchpadSize / sizeof(SortPair);
    // The scratchpad holds 2048 pairs of 8 bytes; a longer list goes to the radix sort, whose
    // memory use does not grow with the count.
    if (count > kMaxPairs) return VtgSortList__RadixSort(first, direction);
    auto* p = reinterpret_cast<SortPair*>(VtgSystem__GetScratchpad());
    uint32_t n = 0;
    for (VtgSortNode* node = first; node && n < count; node = node->next.get())
        p[n++] = {node->key, guest::ToGuest(node)};

    // Strict comparisons leave equal keys unswapped, which keeps the sort stable.
    auto wrong = [direction](const SortPair& a, const SortPair& b) {
        return direction == 1 ? a.key > b.key : a.key < b.key;
    };
    uint32_t lo = 0, hi = n - 1;
    while (lo < hi) {
        bool swapped = false;
        uint32_t last = lo;
        for (uint32_t i = lo; i < hi; ++i) {
            if (wrong(p[i], p[i + 1])) {
                std::swap(p[i], p[i + 1]);
                last = i;
                swapped = true;
            }
        }
        if (!swapped) break;
        // Everything beyond the last swap is in order, so the range shrinks to it. Keys 3, 1, 2
        // become 1, 2, 3 with the last swap at index 1, and the backward pass then finds nothing
        // to do.
        hi = last;
        swapped = false;
        last = hi;
        for (uint32_t i = hi; i > lo; --i) {
            if (wrong(p[i - 1], p[i])) {
                std::swap(p[i - 1], p[i]);
                last = i;
                swapped = true;
            }
        }
        if (!swapped) break;
        lo = last;
    }
    // Only the pairs were moved; the nodes stay where they are and are relinked in the new order.
    for (uint32_t i = 0; i + 1 < n; ++i) NodeAt(p[i].node)->next = Ptr32<VtgSortNode>(p[i + 1].node);
    NodeAt(p[n - 1].node)->next = Ptr32<VtgSortNode>();
    return NodeAt(p[0].node);
}

VtgSortNode* VtgSortList__RadixSort(VtgSortNode* first, uint32_t direction) {
    if (!first) return first;
    auto* arrays = reinterpret_cast<RadixBucket*>(VtgSystem__GetScratchpad());
    RadixBucket* bank[2] = {arrays, arrays + 512};  // 0x0000 and 0x2000 into the scratchpad
    // Inverting the keys turns an ascending sort into a descending one: 5 becomes 0xFFFFFFFA and 3
    // becomes 0xFFFFFFFC, so 5 comes first. Equal keys still keep their order.
    const uint32_t flip = direction == 2 ? 0xFFFFFFFFu : 0u;

    std::memset(bank[0], 0, 256 * sizeof(RadixBucket));
    for (VtgSortNode* n = first; n;) {
        VtgSortNode* next = n->next.get();
        Distribute(bank[0], guest::ToGuest(n), (n->key ^ flip) & 255);
        n = next;
    }
    // Goes from the lowest byte to the highest, swapping banks each time. Pass 3 writes bank 1,
    // which is why the final collection reads that one.
    for (uint32_t pass = 1; pass < 4; ++pass) {
        RadixBucket* from = bank[(pass - 1) & 1];
        RadixBucket* to = bank[pass & 1];
        std::memset(static_cast<void*>(to), 0, 256 * sizeof(RadixBucket));
        for (uint32_t b = 0; b < 256; ++b) {
            if (from[b].first == 0) continue;
            // The tail still points at its neighbour from an earlier order; without the cut, the
            // loop would wander into another bucket's nodes.
            NodeAt(from[b].tail)->next = Ptr32<VtgSortNode>();
            for (guest::GuestAddr a = from[b].first; a != 0;) {
                VtgSortNode* n = NodeAt(a);
                const guest::GuestAddr next = n->next.addr;
                Distribute(to, a, ((n->key ^ flip) >> (8 * pass)) & 255);
                a = next;
            }
        }
    }
    guest::GuestAddr head = 0, tail = 0;
    for (uint32_t b = 0; b < 256; ++b) {
        const RadixBucket& k = bank[1][b];
        if (k.first == 0) continue;
        if (head == 0) head = k.first;
        else NodeAt(tail)->next = Ptr32<VtgSortNode>(k.first);
        tail = k.tail;
    }
    // Cuts the same kind of stale link at the end of the finished list.
    NodeAt(tail)->next = Ptr32<VtgSortNode>();
    return NodeAt(head);
}
