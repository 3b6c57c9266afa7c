// The vblank source on the virtual clocks: exact ticks, system time, delays,
// and the free-running clock driven by one thread's waits.
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/common/MachineScale.h"

namespace {

// Spins with a yield until done() holds or ten seconds pass. It returns the same way in both
// cases, so a timeout shows up only in the expectation that follows.
void WaitUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

// Runs the waiter and the ticks in lock-step: a tick goes out only once the waiter counts as
// blocked, and the next only once returns has reached i. A tick sent before the thread blocks
// could go by with nobody to release.
TEST(VirtualClock, TenTicksGiveExactlyTenWaitReturns) {
  hosttime::SetClockMode(hosttime::ClockMode::kManual);
  std::atomic<int> returns{0};
  std::atomic<bool> stop{false};
  std::thread waiter([&] {
    while (!stop) {
      hosttime::WaitVblank();
      ++returns;
    }
  });
  for (int i = 1; i <= 10; ++i) {
    WaitUntil([] { return hosttime::VblankWaiterCount() == 1; });
    hosttime::AdvanceVblanks(1);
    WaitUntil([&] { return returns == i; });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(returns, 10) << "no wait returns without a tick";
  EXPECT_EQ(hosttime::GetVcount(), 10u);
  // stop is set before the last tick because a blocked waiter reads it only after WaitVblank
  // returns; without that tick join() would hang.
  stop = true;
  WaitUntil([] { return hosttime::VblankWaiterCount() == 1; });
  hosttime::AdvanceVblanks(1);
  waiter.join();
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
}

TEST(VirtualClock, SystemTimeFollowsVblanksAndDelaysAndWrapsAt32Bits) {
  hosttime::SetClockMode(hosttime::ClockMode::kManual);
  EXPECT_EQ(hosttime::GetSystemTimeLow(), 0u);
  hosttime::AdvanceVblanks(60);
  EXPECT_EQ(hosttime::GetSystemTimeWide(), 1001000u) << "60 vblanks at 59.94 Hz";
  hosttime::DelayThread(500);
  EXPECT_EQ(hosttime::GetSystemTimeWide(), 1001500u) << "a virtual delay adds its time and returns at once";
  // 258000 / 60 * 1001000 adds 4304300000 us, so the wide time is 4305301500, past 2^32, and the
  // low word wraps to 10334204.
  hosttime::AdvanceVblanks(258000);  // about 72 minutes
  uint64_t wide = hosttime::GetSystemTimeWide();
  EXPECT_GT(wide, 0xFFFFFFFFull);
  EXPECT_EQ(hosttime::GetSystemTimeLow(), static_cast<uint32_t>(wide));
  EXPECT_EQ(hosttime::GetHcount(), 0u);
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
}

TEST(VirtualClock, FreeClockAdvancesOnlyOnTheDriversWaits) {
  hosttime::SetClockMode(hosttime::ClockMode::kFree);
  hosttime::SetClockDriver();
  std::atomic<int> otherReturns{0};
  std::thread other([&] {
    hosttime::WaitVblank();
    ++otherReturns;
  });
  // The other thread must be blocked before the driver starts: if it arrived after the five waits,
  // nothing would tick the clock again and join() would hang.
  WaitUntil([] { return hosttime::VblankWaiterCount() == 1; });
  EXPECT_EQ(hosttime::GetVcount(), 0u) << "another thread's wait does not move the clock";
  for (int i = 0; i < 5; ++i) hosttime::WaitVblank();
  other.join();
  EXPECT_EQ(hosttime::GetVcount(), 5u);
  EXPECT_EQ(otherReturns, 1);
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
}

TEST(RealClock, WaitVblankWaitsAboutOneFrame) {
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
  // Lines the thread up with a vblank first, so the timed wait covers about a whole frame rather
  // than the rest of one.
  hosttime::WaitVblank();
  uint32_t before = hosttime::GetVcount();
  auto t0 = std::chrono::steady_clock::now();
  hosttime::WaitVblank();
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(hosttime::GetVcount(), before + 1);
  EXPECT_LT(took, std::chrono::milliseconds(200) * testutil::MachineTimeScale());
  EXPECT_LT(hosttime::GetHcount(), hosttime::kLinesPerFrame);
}

// Game time, vblanks and delays on a sped-up real clock all run at its
// multiple of host time; read between two host readings, so a loaded
// machine only widens the window, never breaks the bounds.
TEST(RealClock, ASpedUpClockRunsVblanksSystemTimeAndDelaysAtItsMultiple) {
  constexpr uint64_t kSpeed = 8, kFrameUs = 1001000 / 60;
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
  hosttime::SetClockSpeed(kSpeed);
  EXPECT_EQ(hosttime::GetClockSpeed(), kSpeed);
  // g0 lies between h0 and h0b, as g1 does between h1 and h1b. h1 - h0b is therefore the shortest
  // host time that can have passed between the two game readings, and h1b - h0 the longest.
  const uint64_t h0 = hosttime::HostMicros(), g0 = hosttime::GetSystemTimeWide(), h0b = hosttime::HostMicros();
  const uint32_t v0 = hosttime::GetVcount();
  for (int i = 0; i < 16; ++i) hosttime::WaitVblank();
  const uint32_t v1 = hosttime::GetVcount();
  hosttime::DelayThread(80000);
  const uint64_t h1 = hosttime::HostMicros(), g1 = hosttime::GetSystemTimeWide(), h1b = hosttime::HostMicros();
  EXPECT_GE(v1, v0 + 16);
  EXPECT_GE(g1 - g0, 16 * kFrameUs + 80000) << "the waits and the delay in game time";
  EXPECT_GE(g1 - g0 + kSpeed, kSpeed * (h1 - h0b));
  EXPECT_LE(g1 - g0, kSpeed * (h1b - h0) + kSpeed);
  const uint64_t vg = hosttime::GetSystemTimeWide();
  const uint32_t v = hosttime::GetVcount();
  // v is read after vg and before this second game time, so the count must fit between the two.
  EXPECT_LE(v, (hosttime::GetSystemTimeWide() * 60) / 1001000);
  EXPECT_GE(v + 1, (vg * 60) / 1001000) << "the vblanks count game time";
  // A change of speed keeps the game time reached.
  const uint64_t hb = hosttime::HostMicros(), before = hosttime::GetSystemTimeWide();
  hosttime::SetClockSpeed(1);
  const uint64_t after = hosttime::GetSystemTimeWide(), ha = hosttime::HostMicros();
  EXPECT_GE(after, before);
  // Part of the window may have run at the old speed, so the bound uses the faster rate of 8.
  EXPECT_LE(after - before, kSpeed * (ha - hb) + kSpeed);
  hosttime::SetClockSpeed(0);
  EXPECT_EQ(hosttime::GetClockSpeed(), 1u) << "speeds below one are one";
}

}  // namespace
