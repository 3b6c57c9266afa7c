// ATRAC3 decode slots (voice group 2) and the file-request thread through
// which all file access of the library goes. Each slot has a thread that
// feeds the platform decoder and decodes into the slot's PCM ring; the PCM
// thread mixes the rings.
#pragma once

#include <cstdint>

// Slot set-up with n slots and the file-request queue; 0 on failure.
int wfzPspAt3Init(int32_t slots, int32_t priority, int32_t stack);
void wfzPspAt3Term();
int wfzPspFreqInit(int32_t capacity, int32_t priority, int32_t stack);
void wfzPspFreqTerm();

int32_t wfzPspAt3OpenMem(int32_t owner, int32_t bitRate, int32_t channels, const void* address, uint32_t size,
                         int32_t loop);
int32_t wfzPspAt3OpenFile(int32_t owner, int32_t bitRate, int32_t channels, const char* path, uint32_t offset,
                          uint32_t size, int32_t loop, int32_t buffer);
void wfzPspAt3Stop(int32_t slot);
void wfzPspAt3StopAll();
void wfzPspAt3SetVolume(int32_t slot, int32_t left, int32_t right);
void wfzPspAt3Pause(int32_t slot, int32_t flag);
// Bits: 0 active, 1 output taken in the last period, 2 paused, 4 ended,
// 5 decoded data ready; 0 when idle or stopping.
int32_t wfzPspAt3GetStatus(int32_t slot);
// Mixes every ready slot into `period` (n stereo frames); true while it is
// still empty.
bool wfzPspAt3Mix(int16_t* period, uint32_t frames, bool empty);
using WfzAt3Hook = void (*)(int32_t owner, const int16_t* samples, uint32_t frames);
WfzAt3Hook wfzPspSetAt3Hook(WfzAt3Hook hook);
int32_t wfzPspAt3SlotCount();
// For tests: the slot's ring size and codec (0 when out of range).
uint32_t wfzPspAt3RingSize(int32_t slot);
int32_t wfzPspAt3Codec(int32_t slot);
bool wfzPspAt3IsActive(int32_t slot);
// Frames in the slot's ring not yet mixed.
uint32_t wfzPspAt3Buffered(int32_t slot);

// File requests.
enum : int32_t { kWfzFreqOpen = 0, kWfzFreqClose = 1, kWfzFreqRead = 2, kWfzFreqCancelled = -1 };
int wfzPspFileRequest(int32_t owner, int32_t type, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5);
void wfzPspCancelRequests(int32_t owner);
bool wfzPspIsRequestBusy(int32_t owner, bool wait);
bool wfzPspIsDiscPath(const char* path);
// For tests: a hook run by the request thread before each request (owner,
// type), and the number of requests executed.
using WfzFreqHook = void (*)(int32_t owner, int32_t type);
void wfzPspSetFreqHook(WfzFreqHook hook);
