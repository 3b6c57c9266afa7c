// The five handlers of each sound kind: waves and region notes drive a voice
// port, sequences a sequence slot. A handler that finds no port or slot
// leaves the handle at -1, and the update then reports the sound ended.
#include "sound/wfz/WfzPort.h"
#include "sound/wfz/WfzPsp.h"
#include "sound/wfz/WfzSeq.h"
#include "sound/wfz/WfzSndLocal.h"

namespace {

void Ended(WfzSndSlot* s) {
  wfzPspLock();
  s->link.flags = (s->link.flags & ~kWfzSndPlaying) | kWfzSndEnded;
  wfzPspUnlock();
}

void WaveStart(WfzSndSlot* s) {
  s->handle = wfzPortAlloc(kWfzPortPlain, s->link.index);
  if (s->handle < 0) return;
  const int32_t r[] = {kWfzPortPlayWave, 0, s->res, s->i1};
  wfzPortCommand(s->handle, r);
}
void RegionStart(WfzSndSlot* s) {
  s->handle = wfzPortAlloc(kWfzPortPlain, s->link.index);
  if (s->handle < 0) return;
  const int32_t r[] = {kWfzPortPlayRegion, 0, s->res, s->i1, s->i2, 4096};
  wfzPortCommand(s->handle, r);
}
void SeqStart(WfzSndSlot* s) {
  s->handle = wfzSeqAlloc(s->link.index);
  if (s->handle < 0) return;
  const int32_t r[] = {kWfzSeqStartBank, 0, s->res, s->i1, s->i2};
  wfzSeqCommand(s->handle, r);
}
void StreamStart(WfzSndSlot* s) {
  s->handle = wfzSeqAlloc(s->link.index);
  if (s->handle < 0) return;
  const int32_t r[] = {kWfzSeqStartStream, 0, s->i1, s->i2};
  wfzSeqCommand(s->handle, r);
}

// Voice ports and sequence slots are closed, watched, paused and released
// alike; only their calls and command numbers differ.
struct Player {
  void (*free)(int32_t);
  uint32_t (*status)(int32_t);
  void (*command)(int32_t, const int32_t*);
  uint32_t playing;
  int32_t pause, release;
};
constexpr Player kPort{wfzPortFree, wfzPortGetStatus, wfzPortCommand, kWfzPortPlaying, kWfzPortPause, kWfzPortRelease};
constexpr Player kSeqSlot{wfzSeqFree, wfzSeqGetStatus, wfzSeqCommand, kWfzSeqPlaying, kWfzSeqPause, kWfzSeqRelease};

template <const Player& P>
void Close(WfzSndSlot* s) {
  P.free(s->handle);
  s->handle = -1;
}
template <const Player& P>
void Update(WfzSndSlot* s) {
  if (!(P.status(s->handle) & P.playing)) Ended(s);
}
template <const Player& P>
void Pause(WfzSndSlot* s, int flag) {
  const int32_t r[] = {P.pause, flag};
  if (s->handle >= 0) P.command(s->handle, r);
}
template <const Player& P>
void Release(WfzSndSlot* s, int flag) {
  const int32_t r[] = {P.release, 0, flag};
  if (s->handle >= 0) P.command(s->handle, r);
}

constexpr WfzSndHandlers kWave{WaveStart, Close<kPort>, Update<kPort>, Pause<kPort>, Release<kPort>};
constexpr WfzSndHandlers kRegion{RegionStart, Close<kPort>, Update<kPort>, Pause<kPort>, Release<kPort>};
constexpr WfzSndHandlers kSeq{SeqStart, Close<kSeqSlot>, Update<kSeqSlot>, Pause<kSeqSlot>, Release<kSeqSlot>};
constexpr WfzSndHandlers kStream{StreamStart, Close<kSeqSlot>, Update<kSeqSlot>, Pause<kSeqSlot>, Release<kSeqSlot>};

}  // namespace

const WfzSndHandlers* wfzSndHandlersOf(int kind) {
  switch (kind) {
    case kWfzSndWave: return &kWave;
    case kWfzSndRegion: return &kRegion;
    case kWfzSndSeq: return &kSeq;
    default: return &kStream;
  }
}
