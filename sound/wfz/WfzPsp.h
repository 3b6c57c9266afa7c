// The platform back end's services that every unit uses: the library lock and
// the calling thread's id. The synthesiser, decoders and output threads join
// this unit with the host audio.
#pragma once

#include <cstdint>

// The back end's keys as the last initialisation read them.
struct WfzPspConfig {
  int32_t sasUse, sasSlots, sasPriority, sasStack;
  int32_t at3Use, at3Slots, at3Priority, at3Stack;
  int32_t sseUse;
  int32_t pcmPriority, pcmChannel0, pcmChannel1, pcmDual, pcmDelay, pcmStack;
  int32_t diSema;
  int32_t freqPriority, freqStack;
};

int wfzPspInit(const char* text);
const WfzPspConfig* wfzPspGetConfig();
void wfzPspTerm();
void wfzPspUpdate();
// Waits until every ATRAC3 decode slot is idle.
void wfzPspWaitIdle();

// The library lock guards every record the game shares with the back end's
// threads. It is not re-entrant: a debug build stops on a second lock from the
// same thread, so a missed unlocked form shows at once.
void wfzPspLock();
void wfzPspUnlock();
int32_t wfzPspGetThreadId();
