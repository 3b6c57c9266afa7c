// Host threads and kernel callbacks: named threads with a recorded priority and
// stack size, and callbacks that run only on the thread that made them.
#pragma once

#include <cstdint>

namespace threads {

using ThreadId = int32_t;  // > 0; values below 1 report a failure
using ThreadEntry = int (*)(void* arg);

// The smallest stack the host gives a thread, whatever is asked for: 64-bit
// code and the sanitizers need far more than the console's sizes.
inline constexpr uint32_t kMinStackSize = 1u << 20;

// Records the thread; nothing runs until StartThread. Returns < 1 when the
// name is null or entry is null.
ThreadId CreateThread(const char* name, ThreadEntry entry, int priority, uint32_t stackSize);
// Starts the thread with arg; 0 on success, < 0 for an unknown or started id.
// Host threads start rounding to nearest with every float exception masked.
int StartThread(ThreadId id, void* arg);
// Every service thread (sound, audio sinks) starts by setting its own float
// mode, as the game thread does: rounding to nearest, every exception masked.
void SetHostThreadFloatMode();
// Waits for the thread to return; its result, or < 0 for an unknown id.
int WaitThreadEnd(ThreadId id);

// The calling thread's id; the first call from a thread not made here gives
// that thread an id too (the program's main thread).
ThreadId CurrentThread();

struct ThreadInfo {
  char name[32];
  int priority;
  uint32_t stackSize;      // as asked for
  uint32_t hostStackSize;  // as given
};
bool GetThreadInfo(ThreadId id, ThreadInfo* out);

// Kernel callbacks. A callback belongs to the thread that created it and runs
// only there, inside CheckCallbacks and the waits "with callbacks"; never
// re-entrantly (a callback that waits does not run callbacks). Notifications
// from any thread coalesce: the callback runs once with the number of
// notifications since its last run and the last argument.
using CallbackId = int32_t;
using CallbackFn = int (*)(int count, uint32_t arg, void* common);

CallbackId CreateCallback(const char* name, CallbackFn fn, void* common);
int DeleteCallback(CallbackId id);  // 0, or < 0 for an unknown id
int NotifyCallback(CallbackId id, uint32_t arg);
// Runs the calling thread's pending callbacks; returns how many ran.
int CheckCallbacks();
bool InCallback();  // true on a thread while one of its callbacks runs

// Sleeps up to `us` microseconds on the host clock, or until a callback of
// this thread is notified. For the callback-accepting waits of the clock.
void SleepForCallbacks(uint32_t us);

// Errors of the waits below.
inline constexpr int kErrUnknown = -1;   // no such id (or deleted while waiting)
inline constexpr int kErrTimeout = -2;   // the host time-out passed
inline constexpr int kErrNotReady = -3;  // a poll found too little
inline constexpr int kErrBusy = -4;      // a second waiter on a single-waiter flag
inline constexpr int kErrLimit = -5;     // a signal past the maximum, a bad count
inline constexpr uint32_t kForever = 0xFFFFFFFFu;

// Semaphores. Waits take `count` at once; the time-out is host microseconds
// (kForever: none). The CB form runs this thread's callbacks while it waits.
using SemaId = int32_t;
SemaId CreateSema(const char* name, int initial, int maximum);  // < 1 on a bad count
int DeleteSema(SemaId id);                                      // waiters return kErrUnknown
int WaitSema(SemaId id, int count = 1, uint32_t timeoutUs = kForever);
int WaitSemaCB(SemaId id, int count = 1, uint32_t timeoutUs = kForever);
int SignalSema(SemaId id, int count = 1);
int PollSema(SemaId id, int count = 1);
int SemaCount(SemaId id);  // < 0 for an unknown id

// Event flags: a 32-bit pattern. A wait asks for all (kAnd) or any (kOr) of
// `bits`, and may clear the bits it asked for (kClear) or the whole pattern
// (kClearAll) as it returns. Without multiple waiters a second wait is kErrBusy.
using EventFlagId = int32_t;
inline constexpr uint32_t kWaitAnd = 0;
inline constexpr uint32_t kWaitOr = 1;
inline constexpr uint32_t kWaitClearAll = 0x10;
inline constexpr uint32_t kWaitClear = 0x20;
EventFlagId CreateEventFlag(const char* name, bool multipleWaiters, uint32_t pattern);
int DeleteEventFlag(EventFlagId id);
int SetEventFlag(EventFlagId id, uint32_t bits);
int ClearEventFlag(EventFlagId id, uint32_t keep);  // pattern &= keep
// 0 with the pattern as it was when the wait was met in *seen.
int WaitEventFlag(EventFlagId id, uint32_t bits, uint32_t mode, uint32_t* seen, uint32_t timeoutUs = kForever);
int PollEventFlag(EventFlagId id, uint32_t bits, uint32_t mode, uint32_t* seen);

// Suspension is a gate at the thread's own wait points (semaphores, event
// flags, vblank and delay waits, audio output): a suspended thread stops at
// the next one until it is resumed. Suspending twice needs one resume.
int SuspendThread(ThreadId id);
int ResumeThread(ThreadId id);
bool IsSuspended(ThreadId id);
// The calling thread's gate: returns at once unless it is suspended.
void WaitPoint();

}  // namespace threads
