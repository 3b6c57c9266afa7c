// The platform back end: the library lock, the synthesiser thread that turns
// committed voice changes into 256-frame blocks, the PCM threads that write
// output periods to the host audio service, the platform half of the voice
// table, the synthesiser's effect and the suspension of the threads. The
// ATRAC3 decode slots (voice group 2) are in WfzPspAt3.h.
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

// Suspends (1) or resumes (0) every thread of the back end; the other form
// one thread by id (negative ids are ignored).
void wfzPspSuspend(int flag);
void wfzPspSuspendThread(int32_t thread, int flag);

// The synthesiser's effect; the bus is not used. Types 0 (dry only) and 1..9
// (reverb type - 1 with dry and wet); levels 0..128 each, kept as x 32;
// which 0 the delay, 1 the feedback, 0..127.
void wfzPspSetSasEffectType(int bus, int type);
void wfzPspSetSasEffectVolume(int bus, int left, int right);
void wfzPspSetSasEffectParam(int bus, int which, int value);
struct WfzPspEffect {
  int32_t type;  // the synthesiser's reverb type
  int32_t dry, wet;
  int32_t left, right;  // 0..4096
  int32_t delay, feedback;
};
WfzPspEffect wfzPspGetSasEffect();
// The envelope height of synthesiser voice v, 0 .. 2.0.
float wfzPspGetEnvelopeLevel(int32_t voice);

// For tests and tools: the threads' ids (0 when not running) and the batch
// counters of the synthesiser's voice changes.
struct WfzPspThreads {
  int32_t sas;
  int32_t pcm[2];
  int32_t pcmCount;
};
WfzPspThreads wfzPspGetThreads();
struct WfzPspBatches {
  uint32_t current, taken, committed;
};
WfzPspBatches wfzPspGetBatches();
// Synthesiser voice v's pending (0) or latched (1) block: word 0 the mask.
void wfzPspGetSasWords(int32_t voice, int latched, int32_t out[12]);
int wfzPspIsSasKeyed(int32_t voice);

// The recording back end takes the voice table over: the update then only
// ages its voices and leaves their flags to it.
void wfzPspReleaseVoices();
