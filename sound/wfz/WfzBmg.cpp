// The buffer manager. Positions are atomics so that a reader on another thread
// sees the bytes the writer copied before it moved the head (and the writer
// never overwrites bytes the reader has not let go of).
#include "sound/wfz/WfzBmg.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "sound/wfz/WfzLocal.h"
#include "sound/wfz/WfzPool.h"
#include "sound/wfz/WfzPsp.h"
#include "sound/wfz/WfzSlotTable.h"

namespace {

// Holds a table of byte rings whose pool index serves as the handle. wfzBmgAlloc fills a slot and
// puts it on the used list; data then enters at wofs and leaves at rofs, with filled counting what
// lies between. Copies and direct access both end in MoveEnd, which moves one offset and adjusts
// that count. A slot lives until wfzBmgFree drops its last reference.
constexpr char kWfzUnit[] = "WfzBmg.cpp";

struct BmgSlot {
  WfzLink link;
  uint16_t refs;
  std::atomic<uint8_t> end;
  void* owned;  // allocated here, freed at the last release
  uint8_t* rawBase;
  uint32_t rawSize;
  uint8_t* base;  // usable area after alignment
  uint32_t size;
  uint32_t align;
  // wofs moves only on the writer's side, rofs on the reader's; filled on both.
  std::atomic<uint32_t> wofs;
  std::atomic<uint32_t> rofs;
  // Kept apart from the offsets because wofs equals rofs both when the ring is empty and when it
  // is full.
  std::atomic<uint32_t> filled;
  WfzBmgCallback callback;
};

WfzPool g_pool;
BmgSlot* g_slots;

BmgSlot* Get(int32_t id, const char* op) {
  auto* s = wfzPoolRecord<BmgSlot>(&g_pool, id);
  if (!s && op) WFZ_WARNING("wfzBmg%s unknown ID (%d)\n", op, id);
  return s;
}

uint32_t Filled(const BmgSlot* s) { return s->filled.load(std::memory_order_acquire); }
// The smaller of the run to the ring's end and the free total. With size 100, wofs 80 and 50
// filled that is min(20, 50) = 20; once wofs has wrapped to 0 with 70 filled it is min(100, 30) =
// 30.
uint32_t LinearFree(const BmgSlot* s) {
  return std::min(s->size - s->wofs.load(std::memory_order_relaxed), s->size - Filled(s));
}
uint32_t LinearLeft(const BmgSlot* s) { return std::min(s->size - s->rofs.load(std::memory_order_relaxed), Filled(s)); }

uint32_t Advance(uint32_t ofs, uint32_t n, uint32_t size) {
  // The 64-bit sum cannot overflow before the modulo, and a ring of size 0 stays at 0 instead of
  // dividing by zero. Reaching the end exactly wraps: 90 + 10 of 100 gives 0.
  uint64_t v = uint64_t{ofs} + n;
  return size ? static_cast<uint32_t>(v % size) : 0;
}

// Moves the write end (filling) or the read end (emptying) on by up to n of
// the `room` bytes straight ahead of it; how far it moved.
int32_t MoveEnd(BmgSlot* s, std::atomic<uint32_t>& end, int32_t n, uint32_t room, bool fills) {
  const uint32_t take = n < 1 ? 0 : std::min(static_cast<uint32_t>(n), room);
  wfzPspLock();
  // Relaxed is enough here: the change to filled that follows is what publishes the move to the
  // other side.
  end.store(Advance(end.load(std::memory_order_relaxed), take, s->size), std::memory_order_relaxed);
  if (fills)
    s->filled.fetch_add(take, std::memory_order_acq_rel);
  else
    s->filled.fetch_sub(take, std::memory_order_acq_rel);
  wfzPspUnlock();
  return static_cast<int32_t>(take);
}

}  // namespace

int wfzBmgInit(const char* text) {
  return wfzSlotTableMake(&g_pool, g_slots, std::max(wfzSysReadSlotKey(text, "wfz-bmg-nslot"), 0)) ? 1 : 0;
}

// wfzBmgFree drops one reference at a time, so a ring held three times comes round three times
// before its slot is released.
void wfzBmgTerm() {
  while (WfzLink* r = wfzPoolOldest(&g_pool)) wfzBmgFree(r->index);
  wfzSlotTableFree(&g_pool, g_slots);
}

int32_t wfzBmgAlloc(void* memory, uint32_t size, WfzBmgCallback callback) {
  wfzPspLock();
  // The taken slot is on neither list and not marked in use, so no handle reaches it while it is
  // filled in outside the lock.
  auto* s = reinterpret_cast<BmgSlot*>(wfzPoolTake(&g_pool));
  wfzPspUnlock();
  if (!s) {
    WFZ_WARNING("empty buffer slot (%X,%d)\n", wfzSysAddr32(memory), static_cast<int>(size));
    return -1;
  }
  void* owned = nullptr;
  if (!memory) {
    owned = memory = wfzSysAlloc(size, /*clear=*/0);
    if (!memory) {
      WFZ_WARNING("can't allocate buffer (%d)\n", static_cast<int>(size));
      wfzPspLock();
      wfzPoolGiveBack(&g_pool, &s->link);
      wfzPspUnlock();
      return -1;
    }
  }
  s->owned = owned;
  s->rawBase = s->base = static_cast<uint8_t*>(memory);
  s->rawSize = s->size = size;
  s->align = 1;
  s->refs = 1;
  s->end.store(0, std::memory_order_relaxed);
  s->wofs.store(0, std::memory_order_relaxed);
  s->rofs.store(0, std::memory_order_relaxed);
  s->filled.store(0, std::memory_order_relaxed);
  s->callback = callback;
  wfzPspLock();
  wfzPoolUse(&g_pool, &s->link);
  wfzPspUnlock();
  return s->link.index;
}

int wfzBmgLock(int32_t id) {
  BmgSlot* s = Get(id, "(Lock)");
  if (!s) return 0;
  wfzPspLock();
  ++s->refs;
  wfzPspUnlock();
  return 1;
}

void wfzBmgFree(int32_t id) {
  BmgSlot* s = Get(id, "(Free)");
  if (!s) return;
  wfzPspLock();
  if (--s->refs > 0) {
    wfzPspUnlock();
    return;
  }
  // Copied out before the release, because another wfzBmgAlloc may reuse the slot once the lock is
  // dropped. The free and the callback run outside the lock.
  void* owned = s->owned;
  WfzBmgCallback cb = s->callback;
  void* raw = s->rawBase;
  uint32_t rawSize = s->rawSize;
  s->owned = nullptr;
  wfzPoolRelease(&g_pool, &s->link);
  wfzPspUnlock();
  if (owned) {
    wfzSysFree(owned);
    raw = nullptr;
  }
  if (cb) cb(raw, rawSize);
}

void wfzBmgAlignBuf(int32_t id, uint32_t n) {
  BmgSlot* s = Get(id, "(AlignBuf)");
  if (!s || n == 0) return;
  const uintptr_t raw = reinterpret_cast<uintptr_t>(s->rawBase);
  // Division rather than a mask, so n need not be a power of two. Raw address 0x1004 with n = 16
  // gives base 0x1010 and skip 12, and 100 raw bytes leave 88 / 16 * 16 = 80.
  const uintptr_t base = (raw + n - 1) / n * n;
  const uintptr_t skip = base - raw;
  s->base = s->rawBase + skip;
  s->size = skip >= s->rawSize ? 0 : static_cast<uint32_t>((s->rawSize - skip) / n * n);
  s->align = n;
}

uint8_t* wfzBmgGetBuf(int32_t id) {
  BmgSlot* s = Get(id, "(GetBuf)");
  return s ? s->base : nullptr;
}
uint32_t wfzBmgGetSize(int32_t id) {
  BmgSlot* s = Get(id, "(GetSize)");
  return s ? s->size : 0;
}
uint32_t wfzBmgGetRefCount(int32_t id) {
  BmgSlot* s = Get(id, "(GetRefCount)");
  return s ? s->refs : 0;
}
uint8_t* wfzBmgGetHead(int32_t id) {
  BmgSlot* s = Get(id, "(GetHead)");
  return s ? s->base + s->wofs.load(std::memory_order_relaxed) : nullptr;
}
uint8_t* wfzBmgGetTail(int32_t id) {
  BmgSlot* s = Get(id, "(GetTail)");
  return s ? s->base + s->rofs.load(std::memory_order_relaxed) : nullptr;
}
uint32_t wfzBmgGetFree(int32_t id) {
  BmgSlot* s = Get(id, "(GetFree)");
  return s ? s->size - Filled(s) : 0;
}
uint32_t wfzBmgGetLinearFree(int32_t id) {
  BmgSlot* s = Get(id, "(GetLinearFree)");
  return s ? LinearFree(s) : 0;
}
uint32_t wfzBmgGetLeft(int32_t id) {
  BmgSlot* s = Get(id, "(GetLeft)");
  return s ? Filled(s) : 0;
}
uint32_t wfzBmgGetLinearLeft(int32_t id) {
  BmgSlot* s = Get(id, "(GetLinearLeft)");
  return s ? LinearLeft(s) : 0;
}

int32_t wfzBmgIncBuf(int32_t id, int32_t n) {
  BmgSlot* s = Get(id, "(IncBuf)");
  return s ? MoveEnd(s, s->wofs, n, LinearFree(s), /*fills=*/true) : 0;
}

int32_t wfzBmgDecBuf(int32_t id, int32_t n) {
  BmgSlot* s = Get(id, "(DecBuf)");
  return s ? MoveEnd(s, s->rofs, n, LinearLeft(s), /*fills=*/false) : 0;
}

int32_t wfzBmgWrite(int32_t id, const void* source, int32_t n) {
  BmgSlot* s = Get(id, "(Write)");
  if (!s || n < 1) return 0;
  const auto* src = static_cast<const uint8_t*>(source);
  int32_t done = 0;
  // With size 100, wofs 80, 50 filled and n = 40, one pass copies 20 bytes to the end and the next
  // 20 to the start. A full ring ends the loop with a short count.
  while (done < n) {
    const uint32_t part = std::min(LinearFree(s), static_cast<uint32_t>(n - done));
    if (part == 0) break;
    std::memcpy(s->base + s->wofs.load(std::memory_order_relaxed), src + done, part);
    done += wfzBmgIncBuf(id, static_cast<int32_t>(part));
  }
  return done;
}

int32_t wfzBmgRead(int32_t id, void* destination, int32_t n) {
  BmgSlot* s = Get(id, "(Read)");
  if (!s || n < 1) return 0;
  auto* dst = static_cast<uint8_t*>(destination);
  int32_t done = 0;
  while (done < n) {
    const uint32_t part = std::min(LinearLeft(s), static_cast<uint32_t>(n - done));
    if (part == 0) break;
    std::memcpy(dst + done, s->base + s->rofs.load(std::memory_order_relaxed), part);
    // The space is let go only after the copy, or the writer could overwrite bytes still being
    // read.
    done += wfzBmgDecBuf(id, static_cast<int32_t>(part));
  }
  return done;
}

void wfzBmgWriteTerm(int32_t id) {
  BmgSlot* s = Get(id, "(WriteTerm)");
  if (s) s->end.store(1, std::memory_order_release);
}

int wfzBmgIsFinished(int32_t id) {
  BmgSlot* s = Get(id, "(IsFinished)");
  // end is read before filled, so seeing the mark also makes the bytes counted before it visible.
  return s && s->end.load(std::memory_order_acquire) && Filled(s) < 1;
}

int wfzBmgIsEnded(int32_t id) {
  BmgSlot* s = Get(id, "(IsEnded)");
  return s && s->end.load(std::memory_order_acquire);
}

int32_t wfzBmgCountUsed(int32_t* ids, int32_t max) { return wfzPoolCountUsed(&g_pool, ids, max); }
int32_t wfzBmgCountFree(int32_t* ids, int32_t max) { return wfzPoolCountFree(&g_pool, ids, max); }
