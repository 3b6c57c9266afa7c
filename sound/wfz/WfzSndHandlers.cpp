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
void PortClose(WfzSndSlot* s) {
  wfzPortFree(s->handle);
  s->handle = -1;
}
void PortUpdate(WfzSndSlot* s) {
  if (!(wfzPortGetStatus(s->handle) & kWfzPortPlaying)) Ended(s);
}
void PortPause(WfzSndSlot* s, int flag) {
  const int32_t r[] = {kWfzPortPause, flag};
  if (s->handle >= 0) wfzPortCommand(s->handle, r);
}
void PortRelease(WfzSndSlot* s, int flag) {
  const int32_t r[] = {kWfzPortRelease, 0, flag};
  if (s->handle >= 0) wfzPortCommand(s->handle, r);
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
void SeqClose(WfzSndSlot* s) {
  wfzSeqFree(s->handle);
  s->handle = -1;
}
void SeqUpdate(WfzSndSlot* s) {
  if (!(wfzSeqGetStatus(s->handle) & kWfzSeqPlaying)) Ended(s);
}
void SeqPause(WfzSndSlot* s, int flag) {
  const int32_t r[] = {kWfzSeqPause, flag};
  if (s->handle >= 0) wfzSeqCommand(s->handle, r);
}
void SeqRelease(WfzSndSlot* s, int flag) {
  const int32_t r[] = {kWfzSeqRelease, 0, flag};
  if (s->handle >= 0) wfzSeqCommand(s->handle, r);
}

constexpr WfzSndHandlers kWave{WaveStart, PortClose, PortUpdate, PortPause, PortRelease};
constexpr WfzSndHandlers kRegion{RegionStart, PortClose, PortUpdate, PortPause, PortRelease};
constexpr WfzSndHandlers kSeq{SeqStart, SeqClose, SeqUpdate, SeqPause, SeqRelease};
constexpr WfzSndHandlers kStream{StreamStart, SeqClose, SeqUpdate, SeqPause, SeqRelease};

}  // namespace

const WfzSndHandlers* wfzSndHandlersOf(int kind) {
  switch (kind) {
    case kWfzSndWave: return &kWave;
    case kWfzSndRegion: return &kRegion;
    case kWfzSndSeq: return &kSeq;
    default: return &kStream;
  }
}
