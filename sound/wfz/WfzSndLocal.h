// Shared by the sound unit's files only: the sound slot and its handlers.
#pragma once

#include <cstdint>

#include "sound/wfz/WfzPool.h"
#include "sound/wfz/WfzSnd.h"

// Request bits, alike in the changes and the state bytes.
inline constexpr uint8_t kWfzReqStart = 1;
inline constexpr uint8_t kWfzReqStop = 2;
inline constexpr uint8_t kWfzReqPause = 4;
inline constexpr uint8_t kWfzReqRelease = 8;
inline constexpr uint8_t kWfzReqReleaseStop = 16;

struct WfzSndSlot;

// start, close, update, pause(flag), release(flag)
struct WfzSndHandlers {
  void (*start)(WfzSndSlot*);
  void (*close)(WfzSndSlot*);
  void (*update)(WfzSndSlot*);
  void (*pause)(WfzSndSlot*, int);
  void (*release)(WfzSndSlot*, int);
};

struct WfzSndSlot {
  WfzLink link;  // flags: the status word
  uint8_t kind;
  uint8_t hold;
  int16_t res;
  int32_t i1, i2;
  int16_t volume[2];
  float panPos;
  uint32_t handlerStatus;
  int16_t fadeLevel, fadeTarget, fadeStart;
  float fadeElapsed, fadeDuration;
  WfzRegBlock request, latched, current;
  uint8_t reqChanges, reqState, latChanges, latState, curChanges, curState;
  const WfzSndHandlers* handlers;
  int32_t strBuf;
  const char* name;
  int32_t handle;  // port or sequence slot, -1 for none
  int32_t bank[4];
  int32_t regs[8];
  WfzMarkerCallback marker;
  uint8_t channelVolume[16];
  // Ours: the start handler ran; a stop was asked for (the handle is dead);
  // a count that tells a reused slot from the one an update remembered.
  bool started;
  bool stopAsked;
  uint32_t serial;
};

const WfzSndHandlers* wfzSndHandlersOf(int kind);

// The slot of a live handle (in use, no stop asked), or null with
// "wfzSnd<op> unknown ID" when op is not null.
WfzSndSlot* wfzSndValid(int32_t id, const char* op);
// The slot of any handle in use, or null; silent.
WfzSndSlot* wfzSndSlot(int32_t id);
// Left and right output levels into the request registers; `locked` when
// the caller holds the library lock.
void wfzSndOutputLevels(WfzSndSlot* s, bool locked);
// Handles of the sounds in use, oldest first.
int32_t wfzSndUsedIds(int32_t* ids, int32_t max);
int32_t wfzSndSlotCount();
int32_t* wfzSndGlobalRegs();  // 32
int16_t* wfzSndMaster();      // left, right
