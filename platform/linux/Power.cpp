// Power callbacks, the power lock, the power tick and the CPU clock, recorded.
#include "platform/Power.h"

#include <cstdio>
#include <mutex>

namespace power {
namespace {

// Keeps callback slots, lock depth, tick count and clock speed in one mutex-guarded state, which
// the setters change and the getters read through Read. Nothing here touches real power hardware.
// PostEvent is the one path outward, passing an event to each registered callback.
constexpr int kStartMhz = 222;

struct State {
  std::mutex lock;
  threads::CallbackId slots[kCallbackSlots] = {};
  int lockDepth = 0;
  uint32_t ticks = 0;
  int mhz = kStartMhz;
  uint32_t clockChanges = 0;
};

State& S() {
  static State s;
  return s;
}

// One word of the state, read under the lock.
template <class T>
T Read(T State::*word) {
  std::lock_guard<std::mutex> g(S().lock);
  return S().*word;
}

}  // namespace

int RegisterCallback(int slot, threads::CallbackId id) {
  // Ids below 1 are refused because 0 marks an empty slot.
  if (slot < 0 || slot >= kCallbackSlots || id < 1) return -1;
  std::lock_guard<std::mutex> g(S().lock);
  S().slots[slot] = id;
  return 0;
}

int UnregisterCallback(int slot) {
  if (slot < 0 || slot >= kCallbackSlots) return -1;
  std::lock_guard<std::mutex> g(S().lock);
  S().slots[slot] = 0;
  return 0;
}

void PostEvent(uint32_t event) {
  // The slots are copied under the lock and notified after it is released, since the mutex is not
  // recursive and a callback that came back into these functions would deadlock.
  threads::CallbackId ids[kCallbackSlots];
  {
    std::lock_guard<std::mutex> g(S().lock);
    for (int i = 0; i < kCallbackSlots; ++i) ids[i] = S().slots[i];
  }
  for (threads::CallbackId id : ids)
    if (id > 0) threads::NotifyCallback(id, event);
}

int Lock() {
  std::lock_guard<std::mutex> g(S().lock);
  return ++S().lockDepth > 0 ? 0 : -1;
}

int Unlock() {
  std::lock_guard<std::mutex> g(S().lock);
  // Refusing here keeps the depth from going below zero, so one extra unlock cannot cancel a later
  // lock.
  if (S().lockDepth == 0) {
    std::fprintf(stderr, "power: unlock without a lock refused\n");
    return -1;
  }
  --S().lockDepth;
  return 0;
}

int LockDepth() { return Read(&State::lockDepth); }

int Tick() {
  std::lock_guard<std::mutex> g(S().lock);
  ++S().ticks;
  return 0;
}

uint32_t TickCount() { return Read(&State::ticks); }

int SetCpuClockFrequency(int mhz) {
  if (mhz < 1 || mhz > 333) return -1;
  std::lock_guard<std::mutex> g(S().lock);
  S().mhz = mhz;
  // Counts accepted calls, even when the speed stays the same; a refused value leaves both fields
  // alone.
  ++S().clockChanges;
  return 0;
}

int GetCpuClockFrequency() { return Read(&State::mhz); }

uint32_t CpuClockChangeCount() { return Read(&State::clockChanges); }

void Reset() {
  std::lock_guard<std::mutex> g(S().lock);
  for (auto& id : S().slots) id = 0;
  S().lockDepth = 0;
  S().ticks = 0;
  S().mhz = kStartMhz;
  S().clockChanges = 0;
}

}  // namespace power
