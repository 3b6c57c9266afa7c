// The vblank source and system time on the host clock or a virtual clock.
#include "platform/Time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Threads.h"

namespace hosttime {
namespace {

using Clock = std::chrono::steady_clock;

// 59.94 Hz: one vblank every 1001000/60 microseconds.
constexpr uint64_t kVblankNumUs = 1001000;
constexpr uint64_t kVblankDen = 60;

// Callback-accepting waits look at their callbacks this often.
constexpr uint32_t kCallbackSliceUs = 1000;

// The real clock derives everything from `start` and `speed`; the virtual modes use only the
// stored `vcount` and `delayUs`. SetClockMode resets the origin and both counters.
struct State {
  std::mutex lock;
  std::condition_variable tick;
  ClockMode mode = ClockMode::kReal;
  Clock::time_point start = Clock::now();
  uint64_t vcount = 0;   // virtual clock
  uint64_t delayUs = 0;  // virtual clock: time added by delays
  // The thread that moves the clock in kFree mode; 0 is no thread, as ids start at 1.
  threads::ThreadId driver = 0;
  int waiters = 0;
  uint64_t speed = 1;  // real clock: game time per host time
};

State& S() {
  static State* s = new State;  // the vblank thread may outlive main
  return *s;
}

uint64_t RealMicros(const State& s) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - s.start).count());
}

// The real clock's game time, `speed` times the host's.
uint64_t GameMicros(const State& s) { return RealMicros(s) * s.speed; }

// When real vblank `n` is due on the host.
Clock::time_point VblankDue(const State& s, uint64_t n) {
  const uint64_t div = kVblankDen * s.speed;
  // Rounded up so that a sleeper does not wake just short of its vblank. For n = 1 at speed 1 this
  // gives 16684 microseconds, where VcountLocked yields 1; at 16683 it would still yield 0.
  return s.start + std::chrono::microseconds((n * kVblankNumUs + div - 1) / div);
}

// The caller holds the lock. In real mode the count is worked out from the time passed, so no
// thread has to tick it.
uint64_t VcountLocked(const State& s) {
  if (s.mode != ClockMode::kReal) return s.vcount;
  return GameMicros(s) * kVblankDen / kVblankNumUs;
}

void AdvanceLocked(State& s, uint32_t n) {
  s.vcount += n;
  s.tick.notify_all();
}

// withCallbacks: wake every slice to run this thread's callbacks.
void Wait(bool withCallbacks) {
  State& s = S();
  threads::WaitPoint();
  if (withCallbacks) threads::CheckCallbacks();
  std::unique_lock<std::mutex> g(s.lock);
  // In free mode the driver's wait is itself the tick: it moves the clock by one vblank and
  // returns at once, waking the others. CurrentThread may take the kernel lock under this one, so
  // the two must not be taken in the opposite order.
  if (s.mode == ClockMode::kFree && s.driver == threads::CurrentThread()) {
    AdvanceLocked(s, 1);
    return;
  }
  // The next vblank from now, even if several went by since the last wait.
  uint64_t target = VcountLocked(s) + 1;
  s.waiters++;
  while (VcountLocked(s) < target) {
    if (s.mode == ClockMode::kReal) {
      auto due = VblankDue(s, target);
      if (withCallbacks) due = std::min(due, Clock::now() + std::chrono::microseconds(kCallbackSliceUs));
      g.unlock();
      std::this_thread::sleep_until(due);
      g.lock();
    } else if (withCallbacks) {
      s.tick.wait_for(g, std::chrono::microseconds(kCallbackSliceUs));
    } else {
      s.tick.wait(g);
    }
    if (withCallbacks) {
      // The lock is released because a callback may call back into the clock, and the mutex is not
      // recursive.
      g.unlock();
      threads::CheckCallbacks();
      g.lock();
    }
  }
  s.waiters--;
}

void Delay(uint32_t us, bool withCallbacks) {
  State& s = S();
  threads::WaitPoint();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.mode != ClockMode::kReal) {
      // Virtual delays take no host time. They add to the system time but leave the vblank count
      // as it is.
      s.delayUs += us;
      us = 0;
    } else {
      // Game time turned into host time, rounded up so that the delay is not too short: 1000
      // microseconds at speed 3 become 334.
      us = static_cast<uint32_t>((us + s.speed - 1) / s.speed);
    }
  }
  if (withCallbacks) threads::CheckCallbacks();
  auto due = Clock::now() + std::chrono::microseconds(us);
  while (Clock::now() < due) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(due - Clock::now()).count();
    if (!withCallbacks) {
      std::this_thread::sleep_until(due);
      break;
    }
    threads::SleepForCallbacks(static_cast<uint32_t>(left < kCallbackSliceUs ? left : kCallbackSliceUs));
    threads::CheckCallbacks();
  }
}

}  // namespace

void SetClockMode(ClockMode mode) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  s.mode = mode;
  s.start = Clock::now();
  s.vcount = 0;
  s.delayUs = 0;
  s.driver = 0;
  // Waiters on the condition wake and look at the new mode.
  s.tick.notify_all();
}

void SetClockSpeed(uint32_t n) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  // The game's time so far stays: only what follows runs faster or slower.
  const uint64_t now = GameMicros(s);
  // 0 becomes 1, which also keeps the divisions by `speed` valid.
  s.speed = std::clamp<uint64_t>(n, 1, kMaxClockSpeed);
  // The origin is moved so that the new speed yields the same game time. At 6000000 microseconds,
  // a change to speed 3 puts the start 2000000 back, and 2000000 times 3 is 6000000 again.
  s.start = Clock::now() - std::chrono::microseconds(now / s.speed);
  s.tick.notify_all();
}

uint32_t GetClockSpeed() {
  std::lock_guard<std::mutex> g(S().lock);
  return static_cast<uint32_t>(S().speed);
}

ClockMode GetClockMode() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().mode;
}

void SetClockDriver() {
  threads::ThreadId self = threads::CurrentThread();
  std::lock_guard<std::mutex> g(S().lock);
  S().driver = self;
}

uint32_t GetVcount() {
  std::lock_guard<std::mutex> g(S().lock);
  return static_cast<uint32_t>(VcountLocked(S()));
}

uint32_t GetHcount() {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.mode != ClockMode::kReal) return 0;
  // Counted in sixtieths of a microsecond, where a frame is exactly 1001000 units and no fraction
  // is lost.
  uint64_t inFrame = (GameMicros(s) * kVblankDen) % kVblankNumUs;
  return static_cast<uint32_t>(inFrame * kLinesPerFrame / kVblankNumUs);
}

void WaitVblank() { Wait(false); }

bool WaitVblankFor(uint32_t hostUs) { return WaitVblankFor(hostUs, nullptr); }

// Only wakes the waiters: a WaitVblankFor whose flag is still true goes back to waiting, so clear
// the flag before this call. The lock keeps the wake from falling between a waiter's check and its
// sleep.
void WakeVblankWaiters() {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  s.tick.notify_all();
}

// True once the next vblank has come, false when `hostUs` ran out or `keepWaiting` turned false
// first. The limit is host time and is not scaled by the clock speed.
bool WaitVblankFor(uint32_t hostUs, const std::atomic<bool>* keepWaiting) {
  State& s = S();
  threads::WaitPoint();
  std::unique_lock<std::mutex> g(s.lock);
  if (s.mode == ClockMode::kFree && s.driver == threads::CurrentThread()) {
    AdvanceLocked(s, 1);
    return true;
  }
  const auto giveUp = Clock::now() + std::chrono::microseconds(hostUs);
  const uint64_t target = VcountLocked(s) + 1;
  s.waiters++;
  auto stopped = [&] { return keepWaiting && !keepWaiting->load(); };
  while (VcountLocked(s) < target && Clock::now() < giveUp && !stopped()) {
    if (s.mode == ClockMode::kReal) {
      auto due = std::min(VblankDue(s, target), giveUp);
      // On the condition, not a plain sleep, so WakeVblankWaiters ends it.
      s.tick.wait_until(g, due);
    } else {
      s.tick.wait_until(g, giveUp);
    }
  }
  s.waiters--;
  // Judged by the count, not by what ended the loop, so a vblank that arrives together with the
  // limit still counts.
  return VcountLocked(s) >= target;
}
void WaitVblankCB() { Wait(true); }

uint64_t GetSystemTimeWide() {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.mode == ClockMode::kReal) return GameMicros(s);
  // Multiplied before dividing, so rounding does not pile up: 60 vblanks are exactly 1001000
  // microseconds.
  return s.vcount * kVblankNumUs / kVblankDen + s.delayUs;
}

// Wraps after 2^32 microseconds, about 71 minutes, so compare values by unsigned difference.
uint32_t GetSystemTimeLow() { return static_cast<uint32_t>(GetSystemTimeWide()); }

void DelayThread(uint32_t us) { Delay(us, false); }
void DelayThreadCB(uint32_t us) { Delay(us, true); }

// Host time whatever the clock mode or speed; only differences between two readings mean anything.
uint64_t HostMicros() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
}

// Has no effect on the real clock, which counts by itself.
void AdvanceVblanks(uint32_t n) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.mode != ClockMode::kReal) AdvanceLocked(s, n);
}

// Threads blocked in a vblank wait; a free-mode driver returns before it is counted.
int VblankWaiterCount() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().waiters;
}

}  // namespace hosttime
