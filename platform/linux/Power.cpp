// Power callbacks, the power lock, the power tick and the CPU clock, recorded.
#include "platform/Power.h"

#include <cstdio>
#include <mutex>

namespace power {
namespace {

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

}  // namespace

int RegisterCallback(int slot, threads::CallbackId id) {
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
  if (S().lockDepth == 0) {
    std::fprintf(stderr, "power: unlock without a lock refused\n");
    return -1;
  }
  --S().lockDepth;
  return 0;
}

int LockDepth() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().lockDepth;
}

int Tick() {
  std::lock_guard<std::mutex> g(S().lock);
  ++S().ticks;
  return 0;
}

uint32_t TickCount() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().ticks;
}

int SetCpuClockFrequency(int mhz) {
  if (mhz < 1 || mhz > 333) return -1;
  std::lock_guard<std::mutex> g(S().lock);
  S().mhz = mhz;
  ++S().clockChanges;
  return 0;
}

int GetCpuClockFrequency() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().mhz;
}

uint32_t CpuClockChangeCount() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().clockChanges;
}

void Reset() {
  std::lock_guard<std::mutex> g(S().lock);
  for (auto& id : S().slots) id = 0;
  S().lockDepth = 0;
  S().ticks = 0;
  S().mhz = kStartMhz;
  S().clockChanges = 0;
}

}  // namespace power
