// Shared by the sequencer's files only: slots, track units, the bounded
// reader that every message is parsed through, and what the two message
// formats call back into.
//
// Every message is read through a WfzSeqSpan over the bytes a track can see:
// the rest of a memory track's record, or a copy of what a stream buffer
// holds. A read past the span's end sets `cut` and yields 0, so no message
// or value reaches past the data; the track then decides (a memory track
// ends, a stream track waits for the rest of the message).
#pragma once

#include <cstdint>

#include "sound/wfz/WfzPool.h"
#include "sound/wfz/WfzSeq.h"

inline constexpr int kWfzSeqLoops = 4;
inline constexpr int32_t kWfzSeqMessageGuard = 16384;  // messages one update may handle

struct WfzSeqSlot {
  WfzLink link;  // flags: the status word
  int32_t owner;
  WfzLink tracks;  // units, newest at the front
  uint32_t pass;   // the update pass that last visited it
  bool freeAsked;  // freed while its own update runs: freed when it returns
};

struct WfzSeqUnit {
  WfzLink link;  // on its sequence's track list
  int32_t track;
  uint32_t serial;  // tells a reused unit from the one a caller remembered
  uint32_t pass;
  WfzSeqSlot* seq;
  int32_t res;  // resource use the track holds, or -1
  int32_t port;
  int32_t strBuf;  // stream buffer reference, or -1
  int32_t owner;   // the sequence's sound
  uint8_t source;  // 0 memory, 1 stream
  uint8_t format;
  int16_t timeBase;
  const uint8_t* data;  // memory tracks: the record's message data
  int32_t size;
  int32_t pos;   // bytes from data
  int32_t wait;  // microseconds until the next message is due
  float usPerTick;
  uint8_t runningStatus;
  bool ended;
  bool stopAsked;  // stopped by its own message: stopped when its update returns
  bool leaveLoops;
  uint16_t mono, held;
  uint8_t dataEntry[16];
  int32_t loopDepth;
  uint8_t loopCount[kWfzSeqLoops];
  int32_t loopPos[kWfzSeqLoops];
  uint32_t skip;  // stream MIDI: meta data still to be skipped as it arrives
};

struct WfzSeqSpan {
  const uint8_t* p;
  int32_t size;
  int32_t at;
  bool cut;
  int Peek() {
    if (at >= size) {
      cut = true;
      return -1;
    }
    return p[at];
  }
  uint8_t Read() {
    if (at >= size) {
      cut = true;
      return 0;
    }
    return p[at++];
  }
  int32_t Left() const { return size - at; }
};

enum class WfzSeqResult { kGoOn, kPause };

// Message handlers, one per format; `s` starts at the message.
WfzSeqResult wfzSeqMidiEvent(WfzSeqUnit* u, WfzSeqSpan* s);
WfzSeqResult wfzSeqLangMessage(WfzSeqUnit* u, WfzSeqSpan* s);
// A MIDI variable-length quantity of at most four bytes.
uint32_t wfzSeqReadVlq(WfzSeqSpan* s);

// Shared services (WfzSeq.cpp).
void wfzSeqAddWait(WfzSeqUnit* u, int64_t ticks);  // trunc(ticks x us per tick), saturating
void wfzSeqPortCommand(WfzSeqUnit* u, const int32_t* record);
void wfzSeqLoopStart(WfzSeqUnit* u, int32_t count, int32_t pos);
// The position to go back to, or -1 when the loop closed or none was open.
int32_t wfzSeqLoopEnd(WfzSeqUnit* u);
void wfzSeqStartBank(WfzSeqSlot* q, int32_t track, int32_t res, int32_t group, int32_t number);
void wfzSeqReleaseTracks(WfzSeqSlot* q, int32_t track, int32_t flag);  // command 2
bool wfzSeqHasTrack(const WfzSeqSlot* q, int32_t track);
// Calls f(unit) for every track of every sequence whose sound's bank entry 0
// equals `bank0`.
template <class F>
void wfzSeqForBank(int32_t bank0, F f);
int32_t wfzSeqBank0(const WfzSeqSlot* q);
WfzPool* wfzSeqPool();
// 0xFA: the oldest track of every sequence on bank0 playing (group, number).
void wfzSeqLeaveLoops(int32_t bank0, int32_t group, int32_t number);

template <class F>
void wfzSeqForBank(int32_t bank0, F f) {
  WfzPool* pool = wfzSeqPool();
  for (WfzLink* l = pool->used.prev; l != &pool->used; l = l->prev) {
    auto* q = reinterpret_cast<WfzSeqSlot*>(l);
    if (wfzSeqBank0(q) != bank0) continue;
    for (WfzLink* t = q->tracks.prev; t != &q->tracks; t = t->prev) f(reinterpret_cast<WfzSeqUnit*>(t));
  }
}
