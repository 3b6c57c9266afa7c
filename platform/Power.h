// Power services: power callbacks with injected events (suspend, standby,
// resume complete, the power switch), the balanced power lock, the power tick
// and the CPU clock, each recorded for tests and the debug keys.
#pragma once

#include <cstdint>

#include "platform/Threads.h"

namespace power {

// Event word bits as the callbacks receive them.
inline constexpr uint32_t kSuspending = 0x00010000;
inline constexpr uint32_t kResumeComplete = 0x00040000;
inline constexpr uint32_t kStandby = 0x00080000;
inline constexpr uint32_t kPowerSwitch = 0x80000000;

inline constexpr int kCallbackSlots = 16;

// Slot 0..15; 0 or < 0 for a bad slot or id.
int RegisterCallback(int slot, threads::CallbackId id);
int UnregisterCallback(int slot);
// Notifies every registered callback with the event word (any thread).
void PostEvent(uint32_t event);

// The lock that keeps the console from suspending. Unlock without a lock is
// refused with a report (< 0).
int Lock();
int Unlock();
int LockDepth();

int Tick();  // keeps the console awake; counted
uint32_t TickCount();

int SetCpuClockFrequency(int mhz);  // 1..333, else < 0
int GetCpuClockFrequency();         // 222 before any change
uint32_t CpuClockChangeCount();

// Back to no callbacks, no lock, no ticks and the start frequency (tests).
void Reset();

}  // namespace power
