// The vertical blank, system time and delays. The clock runs in real time
// (59.94 Hz) or on a virtual clock: advanced by hand in tests, or driven by
// the vblank waits of one thread for fast, deterministic headless runs.
#pragma once

#include <atomic>
#include <cstdint>

namespace hosttime {

enum class ClockMode : uint8_t {
  kReal,    // wall clock, 59.94 vblanks per second
  kManual,  // virtual: vblanks pass only through AdvanceVblanks
  kFree,    // virtual: each vblank wait of the driver thread passes one vblank
};

inline constexpr uint32_t kLinesPerFrame = 286;  // hcount runs 0..285

// Switching mode restarts the vblank counter and the system time at 0.
void SetClockMode(ClockMode mode);
ClockMode GetClockMode();
// The real clock runs n times as fast as the host's (1..kMaxClockSpeed):
// vblanks, system time and delays, and so the ad-hoc link's timers; only
// HostMicros stays host time. Two games over loopback then play as on
// consoles n times as fast. The virtual clocks ignore it.
inline constexpr uint32_t kMaxClockSpeed = 16;
void SetClockSpeed(uint32_t n);
uint32_t GetClockSpeed();
// kFree: the calling thread's vblank waits move the clock on; other threads'
// waits return on its ticks.
void SetClockDriver();

uint32_t GetVcount();  // vblanks since the clock started
uint32_t GetHcount();  // scan line within the current frame (0 on a virtual clock)

// Waits for the next vblank. The CB variant lets this thread's callbacks run.
void WaitVblank();
void WaitVblankCB();
// As WaitVblank, but gives up after `hostUs` microseconds of host time, so a
// service thread on a clock nobody moves can still be told to end. True when
// a vblank passed.
bool WaitVblankFor(uint32_t hostUs);
// The same, also ending as soon as *keepWaiting is false once
// WakeVblankWaiters has woken the waiters (a stopping service thread).
bool WaitVblankFor(uint32_t hostUs, const std::atomic<bool>* keepWaiting);
void WakeVblankWaiters();

// Microseconds since the clock started, wrapping at 32 bits. On a virtual
// clock: the vblanks passed at 1001000/60 us each plus every virtual delay.
uint32_t GetSystemTimeLow();
uint64_t GetSystemTimeWide();

// On a virtual clock a delay adds to the system time and returns at once.
void DelayThread(uint32_t us);
void DelayThreadCB(uint32_t us);

// The host's monotonic clock in microseconds, for profiling only: game logic
// counts vblanks.
uint64_t HostMicros();

// Virtual clock: n vblanks pass and every waiter wakes. Ignored in real time.
void AdvanceVblanks(uint32_t n);
// Threads blocked in a vblank wait now (tests wait for it before a tick).
int VblankWaiterCount();

}  // namespace hosttime
