// Shared by the port unit's files only: ports, notes, fades and the
// parameter step.
#pragma once

#include <cstdint>

#include "sound/wfz/WfzPool.h"
#include "sound/wfz/WfzPort.h"
#include "sound/wfz/WfzResFormat.h"
#include "sound/wfz/WfzSys.h"

inline constexpr int kWfzParamRegs = 34;  // registers 2..35
inline constexpr int kWfzModulators = 4;
inline constexpr int kWfzModFirst = 12;  // six registers each

// Changed mask, valid mask (registers 2..11), then registers 2..35.
struct WfzNoteParams {
  uint16_t changed;
  uint16_t valid;
  int16_t reg[kWfzParamRegs];  // reg[r - 2]
};
static_assert(sizeof(WfzNoteParams) == 72);

struct WfzPortSlot;

struct WfzPortUnit {
  WfzLink link;  // index: the pool position; on its port's note list
  int32_t id;
  uint32_t serial;  // tells a reused unit from the one a walk remembered
  WfzPortSlot* port;
  WfzLink fades;
  const uint8_t* region;
  const uint8_t* wave;
  int16_t resource;
  int8_t voiceCount;
  int16_t voices[2];
  int16_t level, pan, dry, wet, leftGain, rightGain;
  int16_t pitchBase;
  uint8_t levelCurve, panLaw, bendDown, bendUp;
  WfzNoteParams params;
  float phase[kWfzModulators];
};

struct WfzPortSlot {
  WfzLink link;  // flags: the port status
  int32_t owner;
  int32_t type;
  WfzLink notes;
  WfzLink fades;
  WfzMidiChannel channel[16];
  uint32_t volumeDirty, pitchDirty;
};

struct WfzPortFade {
  WfzLink link;
  WfzNoteParams* params;
  uint16_t reg;
  int16_t target, start;
  float elapsed, duration, rate;
};

// Lists of the pool form whose records the unit links itself.
inline void wfzListInit(WfzLink* h) {
  h->next = h->prev = h;
  h->index = -1;
  h->flags = 0;
}
inline void wfzListPushFront(WfzLink* head, WfzLink* r) {
  r->next = head->next;
  r->prev = head;
  head->next->prev = r;
  head->next = r;
}
inline bool wfzListEmpty(const WfzLink* h) { return h->next == h; }

// Parameters (WfzParam.cpp).
void wfzParamClear(WfzNoteParams* p);
int wfzParamGet(const WfzNoteParams* p, int r);
void wfzParamWrite(WfzNoteParams* p, int r, int value);
// Port command 9 on one note.
void wfzParamSet(WfzPortUnit* note, int r, int value, int ms, int relative);
// Every fade of the list snaps to its target and is freed.
void wfzParamCancelFades(WfzLink* fades);
void wfzParamStep(WfzPortUnit* note, float dt);
int wfzParamInit(int32_t fades);
void wfzParamTerm();
int32_t wfzParamCountUsed();
int32_t wfzParamCountFree();
int wfzParamOutputMode();
void wfzParamSetOutputMode(int mode);
