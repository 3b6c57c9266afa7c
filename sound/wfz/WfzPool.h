// The slot pool every unit keeps its records in: a table of fixed-size records
// on two circular lists (used and free) with sentinel heads. Free slots are
// taken from the back and returned to the front, so a released id comes back
// only after every other free slot has been used (stale ids stay stale longer).
// Used records go to the front; walks start at the back, oldest first.
// Not locked: callers hold the library lock around list changes.
#pragma once

#include <cstdint>

struct WfzLink {
  WfzLink* next;
  WfzLink* prev;
  int32_t index;   // position in the table; -1 for the sentinel heads
  uint32_t flags;  // bit 0: in use; units keep their own bits above it
};

inline constexpr uint32_t kWfzInUse = 1;

// Record n of a list from its back, oldest first; null past its end.
inline WfzLink* wfzListNth(WfzLink* head, int32_t n) {
  WfzLink* l = head->prev;
  for (; l != head && n > 0; l = l->prev) --n;
  return l != head ? l : nullptr;
}

struct WfzPool {
  WfzLink used;
  WfzLink free;
  uint8_t* table;
  uint32_t recordSize;  // every record begins with its WfzLink
  int32_t count;
};

// Lays the records of `table` (count x recordSize bytes) on the free list.
void wfzPoolInit(WfzPool* pool, void* table, uint32_t recordSize, int32_t count);
// The free list's last record, unlinked; null when none is free.
WfzLink* wfzPoolTake(WfzPool* pool);
// Marks a taken record in use and puts it at the front of the used list.
void wfzPoolUse(WfzPool* pool, WfzLink* rec);
// Gives back a record that was taken but never put to use.
void wfzPoolGiveBack(WfzPool* pool, WfzLink* rec);
// Clears the in-use bit and moves the record to the front of the free list.
void wfzPoolRelease(WfzPool* pool, WfzLink* rec);
// The record of a handle in use, or null.
WfzLink* wfzPoolGet(const WfzPool* pool, int32_t handle);
// The oldest record in use, or null.
WfzLink* wfzPoolOldest(const WfzPool* pool);
// Records on a list; copies up to max of their indices (oldest first for
// the used list) when ids is not null.
int32_t wfzPoolCountUsed(const WfzPool* pool, int32_t* ids, int32_t max);
int32_t wfzPoolCountFree(const WfzPool* pool, int32_t* ids, int32_t max);

template <class T>
T* wfzPoolRecord(const WfzPool* pool, int32_t handle) {
  return reinterpret_cast<T*>(wfzPoolGet(pool, handle));
}
