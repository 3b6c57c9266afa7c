// The texture-memory cache: a compacting, least-recently-used allocator over a
// range of cache units. Blocks sit on six circular lists through a sentinel;
// a commit recomputes addresses from the address order. Placement merges a run
// of unlocked blocks starting at the least recently used one, and when there is
// none evicts through the recency list into one free block at the start.
#include "vtg/VtgTexCache.h"

#include <cstring>
#include <initializer_list>

namespace {

// Callers must pass a block that is linked into the list, since a block outside it has zero links
// and no neighbour to return.
VtgVramBlock* Next(VtgVramBlock* b, uint32_t list) { return b->link[list].next.get(); }
VtgVramBlock* Prev(VtgVramBlock* b, uint32_t list) { return b->link[list].prev.get(); }

// Testing one link is enough because Unlink clears both together. The sentinel points at itself,
// so it counts as linked even when a list is empty.
bool Linked(VtgVramBlock* b, uint32_t list) { return b->link[list].next.addr != 0; }

void Unlink(VtgVramBlock* b, uint32_t list) {
    if (!Linked(b, list)) return;
    Next(b, list)->link[list].prev = b->link[list].prev;
    Prev(b, list)->link[list].next = b->link[list].next;
    b->link[list] = {};
}

// pos must already be in the list. Its successor is read after b has left, because b may itself be
// that successor and would otherwise end up linked to itself.
void InsertAfter(VtgVramBlock* pos, VtgVramBlock* b, uint32_t list) {
    if (pos == b) return;  // already in place
    Unlink(b, list);
    VtgVramBlock* n = Next(pos, list);
    b->link[list].prev = pos;
    b->link[list].next = n;
    n->link[list].prev = b;
    pos->link[list].next = b;
}

// The neighbour is taken after b leaves the list: b may be pos's neighbour.
void InsertBefore(VtgVramBlock* pos, VtgVramBlock* b, uint32_t list) {
    if (pos == b) return;
    Unlink(b, list);
    InsertAfter(Prev(pos, list), b, list);
}

// An empty list is the sentinel linked to itself, which lets Unlink and the inserts work without
// null tests at either end.
void InitSentinel(VtgVramCache* c) {
    std::memset(static_cast<void*>(&c->sentinel), 0, sizeof c->sentinel);
    c->sentinel.flags = kVramBlockSentinel;
    for (auto& l : c->sentinel.link) l.next = l.prev = &c->sentinel;
}

VtgVramBlock* TakeRecord(VtgVramCache* c) {
    if (c->freeCount == 0) return nullptr;
    VtgVramBlock* b = c->freeStack.get()[--c->freeCount].get();
    // Clearing the record zeroes all six links, which is what Linked reads as "in no list"; stale
    // links would make the first insert unlink from old neighbours.
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    return b;
}

// Clearing the owner's pointer is how a reference learns it was evicted: the next Fit sees no
// block and places it again. The locked total is not adjusted here, so callers pass unlocked
// blocks or, as Reset does, zero the total themselves.
void ReleaseRecord(VtgVramCache* c, VtgVramBlock* b) {
    for (uint32_t l = 0; l < 6; ++l) Unlink(b, l);
    if (b->owner) b->owner->block = Ptr32<VtgVramBlock>();
    b->owner = Ptr32<VtgVramRef>();
    b->flags = 0;
    c->freeStack.get()[c->freeCount++] = b;
}

void Unlock(VtgVramCache* c, VtgVramBlock* b) {
    if (!(b->flags & kVramBlockLocked)) return;
    b->flags &= ~kVramBlockLocked;
    Unlink(b, kVramListLocked);
    c->locked -= b->size;
}

void Lock(VtgVramCache* c, VtgVramBlock* b) {
    if (b->flags & kVramBlockLocked) return;
    b->flags |= kVramBlockLocked;
    InsertBefore(&c->sentinel, b, kVramListLocked);
    c->locked += b->size;
}

void MakeMostRecent(VtgVramCache* c, VtgVramBlock* b) { InsertAfter(&c->sentinel, b, kVramListLru); }

// A free block that is not bound, entering at the least recently used end.
void MakeFree(VtgVramCache* c, VtgVramBlock* b) {
    if (b->owner) b->owner->block = Ptr32<VtgVramBlock>();
    b->owner = Ptr32<VtgVramRef>();
    b->flags = (b->flags & ~kVramBlockBound) | kVramBlockFree;
    InsertBefore(&c->sentinel, b, kVramListLru);
}

// Walks the address order from `from`, wrapping, for a run of unlocked blocks
// holding `size` units; merges it into its first block.
VtgVramBlock* FindRun(VtgVramCache* c, VtgVramBlock* from, uint32_t size) {
    // from must be in the address list, or the walk would not come back to it. A run that
    // straddles from is not seen whole: with unlocked A (10) then B (20) and from at B, a request
    // for 25 sees 20, is reset at the sentinel, then sees 10 and returns null, leaving the request
    // to Evict.
    VtgVramBlock* s = &c->sentinel;
    VtgVramBlock* runStart = nullptr;
    uint32_t sum = 0;
    VtgVramBlock* b = from;
    do {
        // The sentinel ends a run as a locked block does, because the last and first blocks of the
        // range are not adjacent in memory.
        if (b == s || (b->flags & kVramBlockLocked)) {
            runStart = nullptr;
            sum = 0;
        } else {
            if (!runStart) runStart = b;
            sum += b->size;
            if (sum >= size) {
                // Each release takes a block out of the address list, so the successor of runStart
                // is always the next one to merge. The last test stops after b has been merged;
                // the loop condition alone would not, as runStart never becomes b.
                while (runStart != b) {
                    VtgVramBlock* other = Next(runStart, kVramListAddress);
                    const bool last = other == b;
                    runStart->size += other->size;
                    ReleaseRecord(c, other);
                    if (last) break;
                }
                MakeFree(c, runStart);
                return runStart;
            }
        }
        b = Next(b, kVramListAddress);
    } while (b != from);
    return nullptr;
}

// Unbind can leave a block both free and locked, so the free flag alone does not allow a merge.
// Merging backwards also takes over the lower address, since b's record survives and now begins
// where p did.
void Absorb(VtgVramCache* c, VtgVramBlock* b) {
    for (VtgVramBlock* n = Next(b, kVramListAddress);
         n != &c->sentinel && (n->flags & kVramBlockFree) && !(n->flags & kVramBlockLocked);
         n = Next(b, kVramListAddress)) {
        b->size += n->size;
        ReleaseRecord(c, n);
    }
    for (VtgVramBlock* p = Prev(b, kVramListAddress);
         p != &c->sentinel && (p->flags & kVramBlockFree) && !(p->flags & kVramBlockLocked);
         p = Prev(b, kVramListAddress)) {
        b->size += p->size;
        b->address = p->address;
        ReleaseRecord(c, p);
    }
}

// Chooses unlocked blocks from the least recently used end, free ones first,
// until they hold `size` units; they become one free block at the start of the
// address order, and the blocks behind it move up at the next commit.
VtgVramBlock* Evict(VtgVramCache* c, uint32_t size) {
    VtgVramBlock* s = &c->sentinel;
    uint32_t sum = 0;
    // Pass 0 takes free blocks and pass 1 bound ones, so a texture is dropped only when free space
    // falls short. The evict flag and list only mark candidates, which lets a shortfall be undone
    // without losing any binding.
    for (int pass = 0; pass < 2 && sum < size; ++pass) {
        for (VtgVramBlock* b = Prev(s, kVramListLru); b != s && sum < size; b = Prev(b, kVramListLru)) {
            const bool free = b->flags & kVramBlockFree;
            if ((b->flags & (kVramBlockLocked | kVramBlockEvict)) || free != (pass == 0)) continue;
            b->flags |= kVramBlockEvict;
            InsertBefore(s, b, kVramListEvict);
            sum += b->size;
        }
    }
    if (sum < size) {
        while (Next(s, kVramListEvict) != s) {
            Next(s, kVramListEvict)->flags &= ~kVramBlockEvict;
            Unlink(Next(s, kVramListEvict), kVramListEvict);
        }
        return nullptr;
    }
    while (Next(s, kVramListEvict) != s) ReleaseRecord(c, Next(s, kVramListEvict));
    // For a non-zero size at least one record was just released, so this take cannot fail even if
    // the stack was empty before.
    VtgVramBlock* b = TakeRecord(c);
    b->size = sum;
    // Locked blocks are kept but may still move. With start 0, A (10, locked) and B (20, evicted),
    // the new block covers 0 to 19 and the next commit puts A at 20.
    b->address = b->prevAddress = c->start;
    InsertAfter(s, b, kVramListAddress);
    MakeFree(c, b);
    return b;
}

bool Place(VtgVramCache* c, VtgVramRef* ref) {
    VtgVramBlock* lru = Prev(&c->sentinel, kVramListLru);
    // The recency list is empty only when the cache has no blocks, as after a Reset that found no
    // record.
    if (lru == &c->sentinel) return false;
    VtgVramBlock* b = FindRun(c, lru, ref->size);
    if (!b) b = Evict(c, ref->size);
    if (!b) return false;
    Absorb(c, b);
    if (b->size < ref->size) return false;
    // The surplus is split off behind the block: 50 units at 100 for a request of 30 leave 30 at
    // 100 and a free 20 at 130. The remainder goes to the least recently used end, so the next
    // search starts there. If no record is left, the block stays free and whole.
    if (b->size > ref->size) {
        VtgVramBlock* rest = TakeRecord(c);
        if (!rest) return false;
        rest->size = b->size - ref->size;
        rest->address = b->address + ref->size;
        InsertAfter(b, rest, kVramListAddress);
        MakeFree(c, rest);
        b->size = ref->size;
    }
    b->flags = (b->flags & ~kVramBlockFree) | kVramBlockBound | kVramBlockPlaced;
    b->owner = ref;
    InsertBefore(&c->sentinel, b, kVramListPlaced);
    ref->block = b;
    return true;
}

}  // namespace

// store and freeStack must each hold blockCount entries and outlive the cache's use of them. Start
// and size are still zero here, so SetStart and SetSize must follow before anything of non-zero
// size can fit.
void VtgVramCache__Init(VtgVramCache* cache, VtgVramBlock* store, uint32_t blockCount,
                        Ptr32<VtgVramBlock>* freeStack) {
    std::memset(static_cast<void*>(cache), 0, sizeof *cache);
    InitSentinel(cache);
    cache->store = store;
    cache->blockCount = blockCount;
    cache->freeStack = freeStack;
    for (uint32_t i = 0; i < blockCount; ++i) {
        std::memset(static_cast<void*>(&store[i]), 0, sizeof store[i]);
        freeStack[i] = &store[i];
    }
    cache->freeCount = blockCount;
    VtgVramCache__Reset(cache);
}

void VtgVramCache__Term(VtgVramCache* cache) {
    VtgVramBlock* s = &cache->sentinel;
    while (Next(s, kVramListAddress) != s) ReleaseRecord(cache, Next(s, kVramListAddress));
    // With its links zeroed the sentinel no longer heads a list, so the cache needs Init again
    // before other calls.
    for (auto& l : s->link) l = {};
}

void VtgVramCache__SetStart(VtgVramCache* cache, uint32_t start) {
    cache->start = start;
    VtgVramCache__Reset(cache);
}

void VtgVramCache__SetSize(VtgVramCache* cache, uint32_t size) {
    cache->size = size;
    VtgVramCache__Reset(cache);
}

// Every binding is dropped, including locked ones, so changing the start or size also empties the
// cache.
void VtgVramCache__Reset(VtgVramCache* cache) {
    VtgVramBlock* s = &cache->sentinel;
    while (Next(s, kVramListAddress) != s) ReleaseRecord(cache, Next(s, kVramListAddress));
    cache->locked = 0;
    VtgVramBlock* whole = TakeRecord(cache);
    if (!whole) return;
    whole->address = whole->prevAddress = cache->start;
    whole->size = cache->size;
    InsertAfter(s, whole, kVramListAddress);
    MakeFree(cache, whole);
}

// Locks, and the placed and moved lists, last from one call of this to the next. Several Fit calls
// in between therefore add up, and none can evict what an earlier one locked.
void VtgVramCache__BeginGroup(VtgVramCache* cache) {
    VtgVramBlock* s = &cache->sentinel;
    for (uint32_t list : {kVramListPlaced, kVramListMoved}) {
        const uint32_t flag = list == kVramListPlaced ? kVramBlockPlaced : kVramBlockMoved;
        while (Next(s, list) != s) {
            VtgVramBlock* b = Next(s, list);
            b->flags &= ~flag;
            Unlink(b, list);
        }
    }
    while (Next(s, kVramListLocked) != s) Unlock(cache, Next(s, kVramListLocked));
    cache->locked = 0;
}

uint32_t VtgVramCache__Fit(VtgVramCache* cache, VtgVramRef* const* refs, uint32_t count) {
    uint32_t needed = cache->locked;
    const uint32_t g = ++cache->generation;
    for (uint32_t i = 0; i < count; ++i) {
        VtgVramRef* r = refs[i];
        const bool locked = r->block && (r->block->flags & kVramBlockLocked);
        // The generation stamp counts a repeated reference once. With size 100, 40 locked, and
        // references A (30), A again and B (30), needed is 100 and the request passes.
        if (!locked && r->generation != g) {
            r->generation = g;
            needed += r->size;
        }
    }
    if (cache->size < needed) return kVramNoFit;
    VtgVramBlock* s = &cache->sentinel;
    while (Next(s, kVramListEvict) != s) Unlink(Next(s, kVramListEvict), kVramListEvict);
    // All resident references are locked before any placement; otherwise placing one could evict
    // another from the same request.
    for (uint32_t i = 0; i < count; ++i) {
        VtgVramRef* r = refs[i];
        cache->statRequested += r->size;
        if (r->block && !(r->block->flags & kVramBlockLocked)) {
            Lock(cache, r->block.get());
            MakeMostRecent(cache, r->block.get());
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        VtgVramRef* r = refs[i];
        // This also skips a repeated reference that was placed earlier in this loop.
        if (r->block) continue;
        // Placement can still fail for want of a spare record although the units suffice. Locks
        // and placements already made then stay until BeginGroup or Reset.
        if (!Place(cache, r)) return kVramNoFit;
        Lock(cache, r->block.get());
        MakeMostRecent(cache, r->block.get());
    }
    return 0;
}

void VtgVramCache__Commit(VtgVramCache* cache) {
    VtgVramBlock* s = &cache->sentinel;
    uint32_t address = cache->start;
    for (VtgVramBlock* b = Next(s, kVramListAddress); b != s; b = Next(b, kVramListAddress)) {
        // The old address is kept as the source of the copy. Placed blocks are left off the moved
        // list, having no earlier contents to carry over.
        b->prevAddress = b->address;
        b->address = address;
        address += b->size;
        if (b->flags & kVramBlockPlaced) {
            cache->statPlaced += b->size;
        } else if ((b->flags & kVramBlockBound) && b->address != b->prevAddress) {
            cache->statMoved += b->size;
            b->flags |= kVramBlockMoved;
            // Upward moves first, in reverse address order, then downward moves in
            // address order: a safe order for copying the images in place.
            if (b->address > b->prevAddress) InsertAfter(s, b, kVramListMoved);
            else InsertBefore(s, b, kVramListMoved);
        }
    }
}
