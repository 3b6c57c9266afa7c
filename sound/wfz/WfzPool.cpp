// The slot pool shared by every unit.
#include "sound/wfz/WfzPool.h"

#include <cstddef>

namespace {

// Implements the pool as two rings of links closed by a head that points at itself when empty, so
// linking and unlinking need no null checks. A record goes from the free ring through wfzPoolTake,
// when it is on no ring, to wfzPoolUse or wfzPoolGiveBack, and wfzPoolRelease brings a used one
// back.
void InitHead(WfzLink* h) {
  h->next = h->prev = h;
  h->index = -1;
  h->flags = 0;
}
void Unlink(WfzLink* r) {
  r->prev->next = r->next;
  r->next->prev = r->prev;
  // Self-linked, so unlinking it again changes nothing else.
  r->next = r->prev = r;
}
void InsertFront(WfzLink* head, WfzLink* r) {
  r->next = head->next;
  r->prev = head;
  head->next->prev = r;
  head->next = r;
}
void InsertBack(WfzLink* head, WfzLink* r) {
  r->prev = head->prev;
  r->next = head;
  head->prev->next = r;
  head->prev = r;
}
int32_t Count(const WfzLink* head, int32_t* ids, int32_t max) {
  int32_t n = 0;
  for (const WfzLink* r = head->prev; r != head; r = r->prev) {
    if (ids && n < max) ids[n] = r->index;
    ++n;
  }
  return n;
}

}  // namespace

void wfzPoolInit(WfzPool* pool, void* table, uint32_t recordSize, int32_t count) {
  InitHead(&pool->used);
  InitHead(&pool->free);
  pool->table = static_cast<uint8_t*>(table);
  pool->recordSize = recordSize;
  pool->count = table ? count : 0;
  for (int32_t i = 0; i < pool->count; ++i) {
    auto* r = reinterpret_cast<WfzLink*>(pool->table + static_cast<size_t>(i) * recordSize);
    r->index = i;
    r->flags = 0;
    // With three records, takes give 2, 1, 0. If 2 is released straight after being taken, the
    // next take still gives 1.
    InsertBack(&pool->free, r);
  }
}

WfzLink* wfzPoolTake(WfzPool* pool) {
  WfzLink* r = pool->free.prev;
  if (r == &pool->free) return nullptr;
  Unlink(r);
  return r;
}

void wfzPoolUse(WfzPool* pool, WfzLink* rec) {
  rec->flags |= kWfzInUse;
  InsertFront(&pool->used, rec);
}

void wfzPoolGiveBack(WfzPool* pool, WfzLink* rec) {
  rec->flags &= ~kWfzInUse;
  InsertFront(&pool->free, rec);
}

void wfzPoolRelease(WfzPool* pool, WfzLink* rec) {
  Unlink(rec);
  wfzPoolGiveBack(pool, rec);
}

WfzLink* wfzPoolGet(const WfzPool* pool, int32_t handle) {
  if (handle < 0 || handle >= pool->count) return nullptr;
  auto* r = reinterpret_cast<WfzLink*>(pool->table + static_cast<size_t>(handle) * pool->recordSize);
  // A record that is taken but not yet put to use has no flag, so its handle is refused.
  return (r->flags & kWfzInUse) ? r : nullptr;
}

WfzLink* wfzPoolOldest(const WfzPool* pool) { return pool->used.prev == &pool->used ? nullptr : pool->used.prev; }

int32_t wfzPoolCountUsed(const WfzPool* pool, int32_t* ids, int32_t max) { return Count(&pool->used, ids, max); }
int32_t wfzPoolCountFree(const WfzPool* pool, int32_t* ids, int32_t max) { return Count(&pool->free, ids, max); }
