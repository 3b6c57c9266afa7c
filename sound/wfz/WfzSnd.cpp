// The sound unit: slots, starting and stopping, the three-stage request
// pipeline and the update. Parameters, registers and streams are in
// WfzSndApi.cpp, the handlers in WfzSndHandlers.cpp.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sound/wfz/WfzLocal.h"
#include "sound/wfz/WfzPsp.h"
#include "sound/wfz/WfzRes.h"
#include "sound/wfz/WfzSlotTable.h"
#include "sound/wfz/WfzSndLocal.h"

namespace {

// Keeps playing sounds in a pool of slots and carries callers' requests to the handlers of each
// kind. Start fills a slot; later calls mostly set request bits and registers under the lock. Each
// update then runs wfzSndUpdateBegin, which latches the requests, wfzSndUpdateHandlers, which
// makes them current and calls the handlers, and wfzSndUpdateStatus, which ends finished sounds
// and clears the handled changes. The last two share g_update, whose serial numbers show when a
// slot was given back in between.
constexpr char kWfzUnit[] = "WfzSnd.cpp";
constexpr char kStreamName[] = "WFZ_SEQ_STR";

WfzPool g_pool;
WfzSndSlot* g_slots;
// Left and right in 4.12, so 4096 is full level; multiplied into each sound's volume by
// wfzSndOutputLevels.
int16_t g_master[2] = {4096, 4096};
int32_t g_global[32];

// Finish raises the slot's serial and Start keeps it, so a reference goes stale even if the slot
// is already in use again by another sound.
struct Ref {
  WfzSndSlot* s;
  uint32_t serial;
  bool Alive() const { return (s->link.flags & kWfzInUse) && s->serial == serial; }
};
// The sounds an update works on, from its handlers to its status pass.
std::vector<Ref> g_update;

// A stream has no bank: its res is -1, and no use is taken or given back for it.
bool UsesResource(int kind) { return kind != kWfzSndStream; }

bool OnMainThread() { return wfzPspGetThreadId() == wfzSysGetMainThread(); }

// The caller holds the lock. Values saturate to 16 bits, and writing the value already there marks
// nothing changed, so handlers get no needless work. The first write of a register is marked even
// if it is 0, because its valid bit is still clear.
void SetRegUnlocked(WfzRegBlock* b, int r, int value) {
  const auto v = static_cast<int16_t>(std::clamp(value, -32768, 32767));
  const uint16_t bit = static_cast<uint16_t>(1u << r);
  if ((b->valid & bit) && b->reg[r - kWfzRegFirst] == v) return;
  b->reg[r - kWfzRegFirst] = v;
  b->valid |= bit;
  b->changed |= bit;
}

// Closes the handler while the bank use and stream buffer are still held, and only then lets them
// go. A sound that never reached its first update has no open handler, so release and close are
// skipped. Afterwards the slot may be reused and s must not be touched.
void Finish(WfzSndSlot* s, int release) {
  if (s->started) {
    if (release) s->handlers->release(s, 1);
    s->handlers->close(s);
    s->started = false;
  }
  // Pairs with the wfzResAddUse in Start.
  if (UsesResource(s->kind)) wfzResReleaseUse(s->res);
  if (s->strBuf >= 0) wfzBmgFree(s->strBuf);
  s->strBuf = -1;
  wfzPspLock();
  s->link.flags = 0;
  ++s->serial;
  wfzPoolRelease(&g_pool, &s->link);
  wfzPspUnlock();
}

// Returns the new sound's id, or -1. The resource use is taken before the slot, so the path
// without a free slot has to give it back.
int32_t Start(int kind, int32_t res, int32_t i1, int32_t i2, int hold, const char* name) {
  if (UsesResource(kind) && !wfzResAddUse(res)) {
    WFZ_ERROR("unknown res (%d)\n", res);
    return -1;
  }
  wfzPspLock();
  auto* s = reinterpret_cast<WfzSndSlot*>(wfzPoolTake(&g_pool));
  wfzPspUnlock();
  if (!s) {
    WFZ_WARNING("empty sound slot (%d,%d,%d)\n", res, i1, i2);
    if (UsesResource(kind)) wfzResReleaseUse(res);
    return -1;
  }
  // Index, link and serial must survive the wipe below: the pool needs the first two, and a serial
  // back at 0 could make an old Ref match again.
  const uint32_t serial = s->serial;
  const int32_t index = s->link.index;
  const WfzLink link = s->link;
  *s = WfzSndSlot{};
  s->link = link;
  s->serial = serial;
  s->kind = static_cast<uint8_t>(kind);
  s->hold = static_cast<uint8_t>(hold);
  s->res = static_cast<int16_t>(UsesResource(kind) ? res : -1);
  s->i1 = i1;
  s->i2 = i2;
  s->volume[0] = s->volume[1] = 4096;
  s->fadeLevel = s->fadeStart = s->fadeTarget = 4096;
  s->handlers = wfzSndHandlersOf(kind);
  s->strBuf = -1;
  s->handle = -1;
  if (!name && UsesResource(kind)) {
    const int play = kind == kWfzSndWave ? kWfzPlayWave : kind == kWfzSndRegion ? kWfzPlayRegion : kWfzPlaySequence;
    name = wfzResPlayToName(res, play, i1, i2);
  }
  s->name = name;
  const int32_t* bank = UsesResource(kind) ? wfzResGetBankPtr(res) : nullptr;
  for (int k = 0; k < 4; ++k) s->bank[k] = bank ? bank[k] : -1;
  std::fill(std::begin(s->channelVolume), std::end(s->channelVolume), 128);
  // The slot joins the used list only once it is filled in, so the update's walks do not meet a
  // half-made sound.
  wfzPspLock();
  s->reqChanges = s->reqState = kWfzReqStart;
  s->link.flags = kWfzSndInUse | kWfzSndPlaying;
  wfzPoolUse(&g_pool, &s->link);
  wfzPspUnlock();
  wfzSndOutputLevels(s, false);
  return index;
}

// Both stop bits are set under one lock, so the update sees the release choice together with the
// stop. stopAsked hides the sound from callers at once, though the slot stays taken until the
// update ends it.
void RequestStop(WfzSndSlot* s, int release) {
  wfzPspLock();
  if (release && !(s->reqState & kWfzReqReleaseStop)) {
    s->reqChanges |= kWfzReqReleaseStop;
    s->reqState |= kWfzReqReleaseStop;
  }
  if (!(s->reqState & kWfzReqStop)) {
    s->reqChanges |= kWfzReqStop;
    s->reqState |= kWfzReqStop;
  }
  s->stopAsked = true;
  wfzPspUnlock();
}

template <class Match>
void StopWhere(int release, Match match) {
  // Works on a copy of the ids because wfzSndStop may give a slot back at once and change the used
  // list. Each id is looked up again before use; the null op keeps a vanished one from raising a
  // warning.
  std::vector<int32_t> ids(static_cast<size_t>(g_pool.count));
  wfzPspLock();
  const int32_t n = std::min(wfzPoolCountUsed(&g_pool, ids.data(), g_pool.count), g_pool.count);
  wfzPspUnlock();
  for (int32_t i = 0; i < n; ++i) {
    WfzSndSlot* s = wfzSndValid(ids[i], nullptr);
    if (s && match(s)) wfzSndStop(ids[i], release);
  }
}

}  // namespace

// Also finds a sound whose stop is only requested, which wfzSndValid treats as gone.
WfzSndSlot* wfzSndSlot(int32_t id) {
  wfzPspLock();
  auto* s = wfzPoolRecord<WfzSndSlot>(&g_pool, id);
  wfzPspUnlock();
  return s;
}

WfzSndSlot* wfzSndValid(int32_t id, const char* op) {
  wfzPspLock();
  auto* s = wfzPoolRecord<WfzSndSlot>(&g_pool, id);
  if (s && s->stopAsked) s = nullptr;
  wfzPspUnlock();
  if (!s && op) WFZ_WARNING("wfzSnd%s unknown ID (%d)\n", op, id);
  return s;
}

// Volume, master and fade are multiplied in 4.12: volume 2048, master 4096 and fade 2048 give
// 2048, then 1024. Pass locked as true when the lock is already held, as the fade pass does. The
// result goes to the request block, so handlers see it after the next latch.
void wfzSndOutputLevels(WfzSndSlot* s, bool locked) {
  if (!locked) wfzPspLock();
  const int left = ((s->volume[0] * g_master[0]) >> 12) * s->fadeLevel >> 12;
  const int right = ((s->volume[1] * g_master[1]) >> 12) * s->fadeLevel >> 12;
  if (!locked) wfzPspUnlock();
  if (locked) {
    SetRegUnlocked(&s->request, kWfzRegLeft, left);
    SetRegUnlocked(&s->request, kWfzRegRight, right);
  } else {
    wfzRegSet(&s->request, kWfzRegLeft, left);
    wfzRegSet(&s->request, kWfzRegRight, right);
  }
}

int32_t wfzSndUsedIds(int32_t* ids, int32_t max) {
  wfzPspLock();
  const int32_t n = wfzPoolCountUsed(&g_pool, ids, max);
  wfzPspUnlock();
  return std::min(n, max);
}
int32_t wfzSndSlotCount() { return g_pool.count; }

int wfzSndInit(const char* text) {
  // A negative count is taken as 0.
  const int32_t n = std::max(wfzSysReadSlotKey(text, "wfz-snd-nslot"), 0);
  if (!wfzSlotTableMake(&g_pool, g_slots, n)) return 0;
  g_master[0] = g_master[1] = 4096;
  std::fill(std::begin(g_global), std::end(g_global), 0);
  g_update.clear();
  // An update lists each slot at most once, so filling the list while the lock is held does not
  // allocate.
  g_update.reserve(static_cast<size_t>(n));
  return 1;
}

void wfzSndTerm() {
  wfzSlotTableFree(&g_pool, g_slots);
  // The entries point into the table just freed.
  g_update.clear();
}

int32_t wfzSndPlayWave(int32_t res, int32_t wave, int hold) { return Start(kWfzSndWave, res, wave, 0, hold, nullptr); }
int32_t wfzSndPlayRgn(int32_t res, int32_t set, int32_t key, int hold) {
  return Start(kWfzSndRegion, res, set, key, hold, nullptr);
}
int32_t wfzSndPlaySeq(int32_t res, int32_t group, int32_t number, int hold) {
  return Start(kWfzSndSeq, res, group, number, hold, nullptr);
}
int32_t wfzSndPlayStr(int32_t format, int32_t timeBase, int hold) {
  // The two index fields carry the format and time base for a stream.
  return Start(kWfzSndStream, -1, format, timeBase, hold, kStreamName);
}

int32_t wfzSndPlayName(int32_t res, const char* name, int hold) {
  int32_t kind, i1, i2;
  // An unknown name fails here, before a use or a slot is taken.
  if (!wfzResNameToPlay(res, name, &kind, &i1, &i2)) return -1;
  const int sk = kind == kWfzPlayWave ? kWfzSndWave : kind == kWfzPlayRegion ? kWfzSndRegion : kWfzSndSeq;
  // The bank's own text of the item, which outlives the caller's string.
  return Start(sk, res, i1, i2, hold, wfzResPlayToName(res, kind, i1, i2));
}

int32_t wfzSndPlayNameF(int32_t res, const char* format, int hold, ...) {
  char buf[1024];
  va_list ap;
  // A formatted name is cut to 1023 characters, here and in wfzSndStopNameF.
  va_start(ap, hold);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return wfzSndPlayName(res, buf, hold);
}

void wfzSndStop(int32_t id, int release) {
  WfzSndSlot* s = wfzSndValid(id, "Stop");
  if (!s) return;
  // The sound ends inside this call only in stop mode 0, on the main thread and without a stream
  // buffer; otherwise the next update carries the stop out.
  if (wfzSysGetStopMode() == 0 && OnMainThread() && s->strBuf < 0) {
    Finish(s, release);
    return;
  }
  RequestStop(s, release);
}

void wfzSndStopRes(int32_t res, int release) {
  // Streams store -1 as res, so without the kind test a call with -1 would stop them all.
  StopWhere(release, [&](const WfzSndSlot* s) { return s->kind != kWfzSndStream && s->res == res; });
}
void wfzSndStopResource(int res, int release) { wfzSndStopRes(res, release); }

void wfzSndStopName(const char* name, int release) {
  if (!name) return;
  // Compares text, not pointers. Streams share one name, so stopping by that name stops every
  // stream.
  StopWhere(release, [&](const WfzSndSlot* s) { return s->name && std::strcmp(s->name, name) == 0; });
}

void wfzSndStopNameF(const char* format, int release, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, release);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  wfzSndStopName(buf, release);
}

void wfzSndStopAll(int release) {
  StopWhere(release, [](const WfzSndSlot*) { return true; });
}

void wfzSndRelease(int32_t id) {
  WfzSndSlot* s = wfzSndValid(id, "Release");
  if (!s) return;
  wfzPspLock();
  // A second release changes nothing. Unlike a stop, this leaves the id valid; the handler is told
  // in the next update, while the status shows the release at once.
  if (!(s->reqState & kWfzReqRelease)) {
    s->reqChanges |= kWfzReqRelease;
    s->reqState |= kWfzReqRelease;
  }
  s->link.flags |= kWfzSndReleased;
  wfzPspUnlock();
}

void wfzSndPause(int32_t id, int flag) {
  WfzSndSlot* s = wfzSndValid(id, "Pause");
  if (!s) return;
  const bool want = flag != 0;
  wfzPspLock();
  // Compares with the last requested state. Pausing and resuming before one update leaves the
  // change bit set and the state clear, so the handler is called once, with 0.
  if (want != ((s->reqState & kWfzReqPause) != 0)) {
    s->reqChanges |= kWfzReqPause;
    s->reqState = static_cast<uint8_t>(want ? (s->reqState | kWfzReqPause) : (s->reqState & ~kWfzReqPause));
  }
  s->link.flags = want ? (s->link.flags | kWfzSndPaused) : (s->link.flags & ~kWfzSndPaused);
  wfzPspUnlock();
}

uint32_t wfzSndGetStatus(int32_t id) {
  wfzPspLock();
  const auto* s = wfzPoolRecord<WfzSndSlot>(&g_pool, id);
  // A sound whose stop is only requested keeps its slot until the next
  // update, but to the caller it has stopped already.
  const uint32_t status = s && !s->stopAsked ? s->link.flags : 0;
  wfzPspUnlock();
  return status;
}

void wfzSndRefreshLevels() {
  std::vector<int32_t> ids(static_cast<size_t>(g_pool.count));
  const int32_t n = wfzSndUsedIds(ids.data(), g_pool.count);
  for (int32_t i = 0; i < n; ++i) {
    WfzSndSlot* s = wfzSndSlot(ids[i]);
    if (!s) continue;
    wfzSndOutputLevels(s, false);
    // The mode changes the pan law's result, not the registers: the notes
    // work their levels out again.
    wfzRegSetBit(&s->request, kWfzRegLeft);
  }
}

void wfzSndUpdateBegin() {
  // One lock covers the whole pass, so requests made after it belong to the next update.
  wfzPspLock();
  for (WfzLink* l = g_pool.used.prev; l != &g_pool.used; l = l->prev) {
    auto* s = reinterpret_cast<WfzSndSlot*>(l);
    wfzRegCopyChanged(&s->latched, &s->request);
    // Changes add up until the handler pass takes them, so none is lost if two latches come in a
    // row; the state is simply the newest.
    s->latChanges |= s->reqChanges;
    s->latState = s->reqState;
    s->request.changed = 0;
    s->reqChanges = 0;
  }
  wfzPspUnlock();
}

void wfzSndUpdateHandlers(float dt) {
  g_update.clear();
  wfzPspLock();
  for (WfzLink* l = g_pool.used.prev; l != &g_pool.used; l = l->prev) {
    auto* s = reinterpret_cast<WfzSndSlot*>(l);
    // Includes sounds started since the latch; their latched state has no start bit yet, so the
    // handler loop passes over them until the next update.
    g_update.push_back({s, s->serial});
  }
  for (const Ref& r : g_update) {
    WfzSndSlot* s = r.s;
    if (s->fadeDuration <= 0.0f) continue;
    float t;
    // The level is worked out before dt is added. A one-second fade from 4096 to 0 with dt 0.25
    // gives 4096, 3072, 2048, 1024, then exactly 0, and the cleared duration ends it.
    if (s->fadeElapsed < s->fadeDuration) {
      t = s->fadeElapsed / s->fadeDuration;
      s->fadeElapsed += dt;
    } else {
      t = 1.0f;
      s->fadeElapsed = s->fadeDuration = 0.0f;
    }
    s->fadeLevel = static_cast<int16_t>(s->fadeStart + static_cast<int>(t * (s->fadeTarget - s->fadeStart)));
    wfzSndOutputLevels(s, true);
  }
  for (const Ref& r : g_update) {
    WfzSndSlot* s = r.s;
    wfzRegCopyChanged(&s->current, &s->latched);
    s->curChanges |= s->latChanges;
    s->curState = s->latState;
    s->latChanges = 0;
    s->latched.changed = 0;
  }
  wfzPspUnlock();

  // Handlers run without the lock, and one may cause another sound to end, so each reference is
  // checked again here.
  for (const Ref& r : g_update) {
    WfzSndSlot* s = r.s;
    if (!r.Alive() || !(s->curState & kWfzReqStart)) continue;
    s->handlerStatus = 0;
    // Start comes before stop: a sound stopped before its first update is opened and then closed
    // in the same pass.
    if (s->curChanges & kWfzReqStart) {
      s->started = true;
      s->handlers->start(s);
    }
    if (s->curChanges & kWfzReqStop) {
      Finish(s, (s->curState & kWfzReqReleaseStop) ? 1 : 0);
      // The slot has been given back, so nothing more may be done with it.
      continue;
    }
    if (s->curChanges & kWfzReqRelease) s->handlers->release(s, 0);
    if (s->curChanges & kWfzReqPause) s->handlers->pause(s, (s->curState & kWfzReqPause) ? 1 : 0);
    s->handlers->update(s);
  }
}

void wfzSndUpdateStatus() {
  for (const Ref& r : g_update) {
    WfzSndSlot* s = r.s;
    if (!r.Alive() || !(s->curState & kWfzReqStart)) continue;
    wfzPspLock();
    // Sounding is rebuilt each update from what the handlers reported; decoded stays set once it
    // was seen.
    uint32_t st = s->link.flags & ~kWfzSndSounding;
    if (s->handlerStatus & kWfzSndPlaying) st |= kWfzSndSounding;
    st |= s->handlerStatus & kWfzSndDecoded;
    s->link.flags = st;
    wfzPspUnlock();
    // Bit 0 of hold keeps an ended sound's slot and status until it is stopped.
    if ((st & kWfzSndEnded) && !(s->hold & 1)) {
      Finish(s, 0);
    } else {
      // Cleared only after the handlers have run, so the next update does not repeat these
      // requests.
      s->curChanges = 0;
      s->current.changed = 0;
    }
  }
  g_update.clear();
}

const WfzRegBlock* wfzSndCurrentRegs(int32_t sound) {
  const auto* s = wfzPoolRecord<WfzSndSlot>(&g_pool, sound);
  return s ? &s->current : nullptr;
}
int wfzSndChannelVolume(int32_t sound, int channel) {
  const auto* s = wfzPoolRecord<WfzSndSlot>(&g_pool, sound);
  return s && channel >= 0 && channel < 16 ? s->channelVolume[channel] : 128;
}
void wfzSndAddHandlerStatus(int32_t sound, uint32_t bits) {
  // Bits are added, not replaced, so several reports in one update combine; the handler pass
  // zeroes them first.
  if (auto* s = wfzPoolRecord<WfzSndSlot>(&g_pool, sound)) s->handlerStatus |= bits;
}
int32_t wfzSndBankEntry(int32_t sound, int k) {
  const auto* s = wfzPoolRecord<WfzSndSlot>(&g_pool, sound);
  return s && k >= 0 && k < 4 ? s->bank[k] : -1;
}
int32_t wfzSndStreamBuffer(int32_t sound) {
  const auto* s = wfzPoolRecord<WfzSndSlot>(&g_pool, sound);
  return s ? s->strBuf : -1;
}
int32_t* wfzSndRegisters(int32_t sound) {
  auto* s = wfzPoolRecord<WfzSndSlot>(&g_pool, sound);
  return s ? s->regs : nullptr;
}
int wfzSndGetPlay(int32_t sound, int32_t* kind, int32_t* i1, int32_t* i2) {
  const auto* s = wfzPoolRecord<WfzSndSlot>(&g_pool, sound);
  // The outputs are left untouched when the slot is not in use.
  if (!s) return 0;
  *kind = s->kind;
  *i1 = s->i1;
  *i2 = s->i2;
  return 1;
}
int32_t wfzSndGetHandlerHandle(int32_t sound) {
  const WfzSndSlot* s = wfzSndSlot(sound);
  return s ? s->handle : -1;
}

int32_t wfzSndCountUsed(int32_t* ids, int32_t max) { return wfzPoolCountUsed(&g_pool, ids, max); }
int32_t wfzSndCountFree(int32_t* ids, int32_t max) { return wfzPoolCountFree(&g_pool, ids, max); }
int32_t* wfzSndGlobalRegs() { return g_global; }
// Gives the live array: a change reaches a sound only when its output levels are next worked out,
// as wfzSndRefreshLevels does for all of them.
int16_t* wfzSndMaster() { return g_master; }
