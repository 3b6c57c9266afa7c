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
// Waits for the thread to return; its result, or < 0 for an unknown id.
int WaitThreadEnd(ThreadId id);

// The calling thread's id; the first call from a thread not made here gives
// that thread an id too (the program's main thread).
ThreadId CurrentThread();

struct ThreadInfo {
  char name[32];
  int priority;
  uint32_t stackSize;     // as asked for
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

}  // namespace threads
