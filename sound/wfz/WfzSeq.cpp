// The sequencer unit: sequence slots, the shared pool of track units, the
// seven commands, and the update that runs every track's messages when its
// wait is used up. The two message formats are in WfzSeqMidi.cpp and
// WfzSeqLang.cpp.
//
// Messages may call back into the game (markers) and start or stop tracks of
// their own sequence, so walks never keep a pointer to the next record: each
// pass stamps what it visited and looks again for the oldest record it has
// not, and a track or sequence stopped from inside its own update is only
// marked, and let go when its update returns.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "sound/wfz/WfzBmg.h"
#include "sound/wfz/WfzLocal.h"
#include "sound/wfz/WfzPort.h"
#include "sound/wfz/WfzPortLocal.h"
#include "sound/wfz/WfzRes.h"
#include "sound/wfz/WfzSeqLocal.h"
#include "sound/wfz/WfzSnd.h"

namespace {

constexpr char kWfzUnit[] = "WfzSeq.cpp";
// A stream track parses a copy of what its buffer holds, at most this much;
// every message of the language fits (MIDI meta data is skipped as it comes).
constexpr int32_t kStreamWindow = 4096;

WfzPool g_slots;
WfzPool g_units;
WfzSeqSlot* g_slotTable;
WfzSeqUnit* g_unitTable;
uint32_t g_pass;
uint32_t g_random = 1;
// The track whose messages run now, and its sequence.
WfzSeqUnit* g_running;
WfzSeqSlot* g_runningSeq;
uint8_t g_window[kStreamWindow];

WfzSeqSlot* GetSlot(int32_t seq, const char* op) {
  auto* q = wfzPoolRecord<WfzSeqSlot>(&g_slots, seq);
  if (!q && op) WFZ_WARNING("wfzSeq%s unknown ID (%d)\n", op, seq);
  return q;
}

WfzSeqUnit* Unit(WfzLink* l) { return reinterpret_cast<WfzSeqUnit*>(l); }

// The oldest track of q not yet visited in this pass.
WfzSeqUnit* NextTrack(WfzSeqSlot* q, uint32_t pass) {
  for (WfzLink* l = q->tracks.prev; l != &q->tracks; l = l->prev)
    if (Unit(l)->pass != pass) return Unit(l);
  return nullptr;
}

void Unlink(WfzLink* r) {
  r->prev->next = r->next;
  r->next->prev = r->prev;
  r->next = r->prev = r;
}

void StopNow(WfzSeqUnit* u) {
  if (u->strBuf >= 0) wfzBmgFree(u->strBuf);
  u->strBuf = -1;
  wfzPortFree(u->port);
  u->port = -1;
  if (u->res >= 0) wfzResReleaseUse(u->res);
  u->res = -1;
  Unlink(&u->link);
  ++u->serial;
  wfzPoolGiveBack(&g_units, &u->link);
}

void Stop(WfzSeqUnit* u) {
  if (u == g_running) {
    u->ended = true;
    u->stopAsked = true;
    return;
  }
  StopNow(u);
}

// Stops the tracks of q that match, oldest first; the running track is only
// marked, so it stays on the list and is passed over.
template <class Match>
void StopWhere(WfzSeqSlot* q, Match match) {
  for (;;) {
    WfzSeqUnit* found = nullptr;
    for (WfzLink* l = q->tracks.prev; l != &q->tracks && !found; l = l->prev)
      if (!Unit(l)->stopAsked && match(Unit(l))) found = Unit(l);
    if (!found) return;
    Stop(found);
  }
}

void StopTrackNumber(WfzSeqSlot* q, int32_t track) {
  StopWhere(q, [&](const WfzSeqUnit* u) { return u->track == track; });
}

void ReleaseUnit(WfzSeqUnit* u, int32_t flag) {
  const int32_t r[] = {kWfzPortReleaseAll, flag};
  wfzPortCommand(u->port, r);
  u->ended = true;
}

// A track of q, or null when none could start (messages as they say).
WfzSeqUnit* StartTrack(WfzSeqSlot* q, int32_t track, int source, int32_t format, int32_t timeBase) {
  auto* u = Unit(wfzPoolTake(&g_units));
  if (!u) {
    WFZ_WARNING("empty seq unit\n");
    return nullptr;
  }
  if (format != kWfzSeqLanguage && format != kWfzSeqMidi) {
    WFZ_ERROR("unknown seq format (%d)\n", format);
    wfzPoolGiveBack(&g_units, &u->link);
    return nullptr;
  }
  // 1,000,000 / 0 would be the track's tick length; the unit keeps 16 bits.
  if (timeBase <= 0 || timeBase > INT16_MAX) {
    WFZ_ERROR("invalid seq time base (%d)\n", timeBase);
    wfzPoolGiveBack(&g_units, &u->link);
    return nullptr;
  }
  const float usPerTick = (format == kWfzSeqLanguage ? 1000000.0f : 500000.0f) / static_cast<float>(timeBase);
  const int32_t port = wfzPortAlloc(format == kWfzSeqMidi ? kWfzPortMidi : kWfzPortPlain, q->owner);
  if (port < 0) {
    WFZ_WARNING("empty seq port\n");
    wfzPoolGiveBack(&g_units, &u->link);
    return nullptr;
  }
  const uint32_t serial = u->serial;
  const WfzLink link = u->link;
  *u = WfzSeqUnit{};
  u->link = link;
  u->serial = serial + 1;
  u->pass = 0;  // a track started by a message runs in this update's pass
  u->track = track;
  u->seq = q;
  u->res = -1;
  u->port = port;
  u->strBuf = -1;
  u->owner = q->owner;
  u->source = static_cast<uint8_t>(source);
  u->format = static_cast<uint8_t>(format);
  u->timeBase = static_cast<int16_t>(timeBase);
  u->usPerTick = usPerTick;
  u->loopDepth = -1;
  u->link.flags = kWfzInUse;
  wfzListPushFront(&q->tracks, &u->link);
  q->link.flags |= kWfzSeqPlaying;
  return u;
}

void StartStream(WfzSeqSlot* q, int32_t track, int32_t format, int32_t timeBase) {
  StopTrackNumber(q, track);
  const int32_t buf = wfzSndStreamBuffer(q->owner);
  if (buf < 0 || !wfzBmgLock(buf)) return;
  WfzSeqUnit* u = StartTrack(q, track, 1, format, timeBase);
  if (!u) {
    wfzBmgFree(buf);
    return;
  }
  u->strBuf = buf;
}

void Pause(WfzSeqSlot* q, int32_t flag) {
  const bool want = flag != 0;
  if (want == ((q->link.flags & kWfzSeqPaused) != 0)) return;
  q->link.flags = want ? (q->link.flags | kWfzSeqPaused) : (q->link.flags & ~kWfzSeqPaused);
  const int32_t r[] = {kWfzPortPause, want ? 1 : 0};
  for (WfzLink* l = q->tracks.prev; l != &q->tracks; l = l->prev) wfzPortCommand(Unit(l)->port, r);
}

int32_t Sat32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void SubtractStep(WfzSeqUnit* u, int32_t step) { u->wait = Sat32(int64_t{u->wait} - step); }

// Memory tracks: one message or event from the read position on.
WfzSeqResult MemoryMessage(WfzSeqUnit* u) {
  WfzSeqSpan s{u->data, u->size, u->pos, false};
  const WfzSeqResult r = u->format == kWfzSeqMidi ? wfzSeqMidiEvent(u, &s) : wfzSeqLangMessage(u, &s);
  // A message cut by the end of the data is the data's end.
  if (s.cut) {
    u->ended = true;
    u->pos = u->size;
    return WfzSeqResult::kGoOn;
  }
  u->pos = std::clamp(s.at, 0, u->size);
  return r;
}

int32_t MemoryLeft(const WfzSeqUnit* u) { return u->size - u->pos; }

void ReadDelta(WfzSeqUnit* u) {
  WfzSeqSpan s{u->data, u->size, u->pos, false};
  const uint32_t d = wfzSeqReadVlq(&s);
  u->pos = s.at;
  if (d >= 1) wfzSeqAddWait(u, d);
}

void MemoryUpdate(WfzSeqUnit* u, int32_t step) {
  const bool midi = u->format == kWfzSeqMidi;
  if (midi && u->pos == 0) ReadDelta(u);
  for (int32_t handled = 0; !u->ended && u->wait <= 0 && MemoryLeft(u) > 0; ++handled) {
    if (handled == kWfzSeqMessageGuard) {
      WFZ_ERROR("infinity loop !!!\n");
      u->ended = true;
      return;
    }
    if (MemoryMessage(u) == WfzSeqResult::kPause) return;
    if (midi && !u->ended) ReadDelta(u);
  }
  if (MemoryLeft(u) > 0)
    SubtractStep(u, step);
  else
    u->ended = true;
}

// Stream tracks parse a copy of the buffer's bytes and take from the buffer
// only what a whole message used; a message still arriving waits.
WfzSeqResult StreamMessage(WfzSeqUnit* u) {
  const int32_t id = u->strBuf;
  if (u->skip > 0) {
    uint32_t n = std::min(u->skip, wfzBmgGetLeft(id));
    while (n > 0) {
      const int32_t d = wfzBmgDecBuf(id, static_cast<int32_t>(std::min<uint32_t>(n, INT32_MAX)));
      if (d <= 0) break;
      n -= static_cast<uint32_t>(d);
      u->skip -= static_cast<uint32_t>(d);
    }
    return u->skip > 0 ? WfzSeqResult::kPause : WfzSeqResult::kGoOn;
  }
  const int32_t left = static_cast<int32_t>(std::min<uint32_t>(wfzBmgGetLeft(id), kStreamWindow));
  const int32_t linear = std::min(static_cast<int32_t>(wfzBmgGetLinearLeft(id)), left);
  if (linear > 0) std::memcpy(g_window, wfzBmgGetTail(id), static_cast<size_t>(linear));
  if (left > linear) std::memcpy(g_window + linear, wfzBmgGetBuf(id), static_cast<size_t>(left - linear));
  WfzSeqSpan s{g_window, left, 0, false};
  const WfzSeqResult r = u->format == kWfzSeqMidi ? wfzSeqMidiEvent(u, &s) : wfzSeqLangMessage(u, &s);
  if (s.cut) {
    // The rest may still come, unless the stream is over or too full to take it.
    if (wfzBmgIsEnded(id) || left == kStreamWindow || wfzBmgGetFree(id) == 0) {
      WFZ_ERROR("cut seq message (%d)\n", left);
      u->ended = true;
    }
    return WfzSeqResult::kPause;
  }
  int32_t used = std::clamp(s.at, 0, left);
  while (used > 0) {
    const int32_t n = wfzBmgDecBuf(id, used);
    if (n <= 0) break;
    used -= n;
  }
  return r;
}

void StreamUpdate(WfzSeqUnit* u, int32_t step) {
  while (!u->ended && u->wait <= 0 && wfzBmgGetLeft(u->strBuf) > 0)
    if (StreamMessage(u) == WfzSeqResult::kPause) return;
  if (wfzBmgIsFinished(u->strBuf))
    u->ended = true;
  else if (u->wait > 0)
    SubtractStep(u, step);
}

int32_t Step(const WfzSeqSlot* q, float us) {
  // A step outside what 32 bits hold (or not a number) is no step.
  int64_t step = std::isfinite(us) ? static_cast<int64_t>(std::clamp(us, -2.0e9f, 2.0e9f)) : 0;
  if (const WfzRegBlock* regs = wfzSndCurrentRegs(q->owner); regs && (regs->valid & (1u << kWfzRegSpeed)))
    step = step * regs->reg[kWfzRegSpeed - kWfzRegFirst] >> 12;
  return Sat32(step);
}

WfzSeqSlot* NextSeq(uint32_t pass) {
  for (WfzLink* l = g_slots.used.prev; l != &g_slots.used; l = l->prev) {
    auto* q = reinterpret_cast<WfzSeqSlot*>(l);
    if (q->pass != pass) return q;
  }
  return nullptr;
}

void FreeSlot(WfzSeqSlot* q) {
  StopWhere(q, [](const WfzSeqUnit*) { return true; });
  wfzPoolRelease(&g_slots, &q->link);
  q->link.flags = 0;
}

}  // namespace

uint32_t wfzSeqReadVlq(WfzSeqSpan* s) {
  uint32_t v = 0;
  for (int n = 0; n < 4; ++n) {
    const uint8_t b = s->Read();
    if (s->cut) return 0;
    v = v << 7 | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  return v;
}

void wfzSeqAddWait(WfzSeqUnit* u, int64_t ticks) {
  const double us = std::trunc(static_cast<double>(ticks) * u->usPerTick);
  u->wait = Sat32(int64_t{u->wait} + static_cast<int64_t>(std::clamp(us, -4.0e9, 4.0e9)));
}

void wfzSeqPortCommand(WfzSeqUnit* u, const int32_t* record) { wfzPortCommand(u->port, record); }

void wfzSeqLoopStart(WfzSeqUnit* u, int32_t count, int32_t pos) {
  if (u->loopDepth >= kWfzSeqLoops - 1) {
    WFZ_ERROR("loop overflow\n");
    return;
  }
  ++u->loopDepth;
  u->loopPos[u->loopDepth] = pos;
  u->loopCount[u->loopDepth] = static_cast<uint8_t>(count < 1 ? 255 : std::min(count, 255));
}

int32_t wfzSeqLoopEnd(WfzSeqUnit* u) {
  if (u->loopDepth < 0) {
    WFZ_ERROR("loop underflow\n");
    return -1;
  }
  uint8_t& k = u->loopCount[u->loopDepth];
  if (u->leaveLoops || k == 0) {
    --u->loopDepth;
    return -1;
  }
  if (k < 128) --k;
  return u->loopPos[u->loopDepth];
}

void wfzSeqStartBank(WfzSeqSlot* q, int32_t track, int32_t res, int32_t group, int32_t number) {
  StopTrackNumber(q, track);
  if (!wfzResAddUse(res)) return;
  const uint8_t* rec = wfzResFindSeq(res, group, number);
  WfzSeqUnit* u = nullptr;
  if (rec) {
    const WfzSeq s = wfzReadSeq(rec);
    u = StartTrack(q, track, 0, s.format, s.timeBase);
    if (u) {
      u->data = s.data;
      u->size = static_cast<int32_t>(std::min<uint32_t>(s.dataSize, INT32_MAX));
      u->res = res;
    }
  }
  if (!u) wfzResReleaseUse(res);
}

void wfzSeqReleaseTracks(WfzSeqSlot* q, int32_t track, int32_t flag) {
  for (WfzLink* l = q->tracks.prev; l != &q->tracks; l = l->prev)
    if (Unit(l)->track == track) ReleaseUnit(Unit(l), flag);
}

bool wfzSeqHasTrack(const WfzSeqSlot* q, int32_t track) {
  for (const WfzLink* l = q->tracks.prev; l != &q->tracks; l = l->prev)
    if (reinterpret_cast<const WfzSeqUnit*>(l)->track == track && !reinterpret_cast<const WfzSeqUnit*>(l)->stopAsked)
      return true;
  return false;
}

int32_t wfzSeqBank0(const WfzSeqSlot* q) { return wfzSndBankEntry(q->owner, 0); }
WfzPool* wfzSeqPool() { return &g_slots; }

void wfzSeqLeaveLoops(int32_t bank0, int32_t group, int32_t number) {
  for (WfzLink* l = g_slots.used.prev; l != &g_slots.used; l = l->prev) {
    auto* q = reinterpret_cast<WfzSeqSlot*>(l);
    int32_t kind = -1, i1 = 0, i2 = 0;
    if (wfzSeqBank0(q) != bank0 || !wfzSndGetPlay(q->owner, &kind, &i1, &i2)) continue;
    if (kind != kWfzSndSeq || i1 != group || i2 != number || wfzListEmpty(&q->tracks)) continue;
    Unit(q->tracks.prev)->leaveLoops = true;
  }
}

int wfzSeqInit(const char* text) {
  const int32_t nslot = std::max(wfzSysReadSlotKey(text, "wfz-seq-nslot"), 0);
  const int32_t nunit = std::max(wfzSysReadSlotKey(text, "wfz-seq-nunit"), 0);
  g_slotTable = nslot ? static_cast<WfzSeqSlot*>(wfzSysAlloc(sizeof(WfzSeqSlot) * nslot, 1)) : nullptr;
  g_unitTable = nunit ? static_cast<WfzSeqUnit*>(wfzSysAlloc(sizeof(WfzSeqUnit) * nunit, 1)) : nullptr;
  if ((nslot && !g_slotTable) || (nunit && !g_unitTable)) {
    wfzSeqTerm();
    return 0;
  }
  wfzPoolInit(&g_slots, g_slotTable, sizeof(WfzSeqSlot), nslot);
  wfzPoolInit(&g_units, g_unitTable, sizeof(WfzSeqUnit), nunit);
  g_pass = 0;
  g_random = 1;
  g_running = nullptr;
  g_runningSeq = nullptr;
  return 1;
}

void wfzSeqTerm() {
  wfzSysFree(g_slotTable);
  wfzSysFree(g_unitTable);
  g_slotTable = nullptr;
  g_unitTable = nullptr;
  wfzPoolInit(&g_slots, nullptr, sizeof(WfzSeqSlot), 0);
  wfzPoolInit(&g_units, nullptr, sizeof(WfzSeqUnit), 0);
}

int32_t wfzSeqAlloc(int32_t owner) {
  auto* q = reinterpret_cast<WfzSeqSlot*>(wfzPoolTake(&g_slots));
  if (!q) {
    WFZ_WARNING("empty sequence slot\n");
    return -1;
  }
  q->owner = owner;
  wfzListInit(&q->tracks);
  q->pass = 0;
  q->freeAsked = false;
  q->link.flags = 0;
  wfzPoolUse(&g_slots, &q->link);
  return q->link.index;
}

void wfzSeqFree(int32_t seq) {
  WfzSeqSlot* q = GetSlot(seq, nullptr);
  if (!q || q->freeAsked) return;
  if (q == g_runningSeq) {
    StopWhere(q, [](const WfzSeqUnit*) { return true; });
    q->freeAsked = true;
    return;
  }
  FreeSlot(q);
}

void wfzSeqCommand(int32_t seq, const int32_t* r) {
  WfzSeqSlot* q = GetSlot(seq, "Command");
  if (!q || !r || q->freeAsked) return;
  switch (r[0]) {
    case kWfzSeqStartBank:
      wfzSeqStartBank(q, r[1], r[2], r[3], r[4]);
      break;
    case kWfzSeqStartStream:
      StartStream(q, r[1], r[2], r[3]);
      break;
    case kWfzSeqRelease:
      wfzSeqReleaseTracks(q, r[1], r[2]);
      break;
    case kWfzSeqReleaseAll:
      for (WfzLink* l = q->tracks.prev; l != &q->tracks; l = l->prev) ReleaseUnit(Unit(l), r[1]);
      break;
    case kWfzSeqStop:
      StopTrackNumber(q, r[1]);
      break;
    case kWfzSeqStopAll:
      StopWhere(q, [](const WfzSeqUnit*) { return true; });
      break;
    case kWfzSeqPause:
      Pause(q, r[1]);
      break;
    default:
      break;
  }
}

uint32_t wfzSeqGetStatus(int32_t seq) {
  const WfzSeqSlot* q = GetSlot(seq, nullptr);
  return q ? q->link.flags : 0;
}

void wfzSeqUpdate(float dt) {
  const float us = dt * 1000000.0f;
  const uint32_t seqPass = ++g_pass;
  while (WfzSeqSlot* q = NextSeq(seqPass)) {
    q->pass = seqPass;
    if (q->link.flags & kWfzSeqPaused) continue;
    const int32_t step = Step(q, us);
    g_runningSeq = q;
    const uint32_t pass = ++g_pass;
    // A track started by a message runs at once, but a track that starts its
    // successor and ends could chain for ever: past as many visits as there
    // are units, the rest of the chain waits for the next update.
    int32_t visits = g_units.count;
    while (WfzSeqUnit* u = visits-- > 0 ? NextTrack(q, pass) : nullptr) {
      u->pass = pass;
      if (!u->stopAsked) {
        g_running = u;
        if (u->source == 0)
          MemoryUpdate(u, step);
        else
          StreamUpdate(u, step);
        g_running = nullptr;
      }
      if (u->stopAsked || (u->ended && !(wfzPortGetStatus(u->port) & kWfzPortPlaying))) StopNow(u);
    }
    g_runningSeq = nullptr;
    if (q->freeAsked) {
      FreeSlot(q);
      continue;
    }
    if (wfzListEmpty(&q->tracks)) q->link.flags &= ~kWfzSeqPlaying;
  }
}

void wfzSeqSetRandomSeed(uint32_t seed) { g_random = seed; }

int32_t wfzSeqRandom() {
  g_random = g_random * 1103515245u + 12345u;
  return static_cast<int32_t>((g_random >> 1) & 0x7FFFFFFF);
}

int wfzSeqGetTrack(int32_t seq, int32_t n, WfzSeqTrackInfo* info) {
  WfzSeqSlot* q = GetSlot(seq, nullptr);
  if (!q || n < 0) return 0;
  WfzLink* l = wfzListNth(&q->tracks, n);
  if (!l) return 0;
  if (!info) return 1;
  const WfzSeqUnit* u = Unit(l);
  *info = WfzSeqTrackInfo{};
  info->track = u->track;
  info->port = u->port;
  info->resource = u->res;
  info->streamBuffer = u->strBuf;
  info->source = u->source;
  info->format = u->format;
  info->timeBase = u->timeBase;
  info->readPos = u->pos;
  info->dataSize = u->size;
  info->wait = u->wait;
  info->usPerTick = u->usPerTick;
  info->ended = u->ended;
  info->leaveLoops = u->leaveLoops;
  info->mono = u->mono;
  info->held = u->held;
  info->loopDepth = u->loopDepth;
  std::copy(std::begin(u->loopCount), std::end(u->loopCount), info->loopCount);
  std::copy(std::begin(u->dataEntry), std::end(u->dataEntry), info->dataEntry);
  return 1;
}

int32_t wfzSeqCountUsed(int32_t* ids, int32_t max) { return wfzPoolCountUsed(&g_slots, ids, max); }
int32_t wfzSeqCountFree(int32_t* ids, int32_t max) { return wfzPoolCountFree(&g_slots, ids, max); }
int32_t wfzSeqCountUnitUsed() { return g_units.count - wfzPoolCountFree(&g_units, nullptr, 0); }
int32_t wfzSeqCountUnitFree() { return wfzPoolCountFree(&g_units, nullptr, 0); }
