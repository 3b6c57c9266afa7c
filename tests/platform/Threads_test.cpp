// Host threads and kernel callbacks: stack sizes, the thread a callback runs
// on, coalescing, and no re-entry while a callback waits.
#include "platform/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <thread>

#include "platform/Power.h"
#include "platform/Time.h"

namespace {

TEST(Threads, RecordsAskedValuesAndGivesAtLeastTheHostMinimumStack) {
  threads::ThreadId id = threads::CreateThread(
      "vosk", [](void* arg) { return *static_cast<int*>(arg) + 1; }, 24, 0x14000);
  ASSERT_GT(id, 0);
  threads::ThreadInfo info{};
  ASSERT_TRUE(threads::GetThreadInfo(id, &info));
  EXPECT_STREQ(info.name, "vosk");
  EXPECT_EQ(info.priority, 24);
  EXPECT_EQ(info.stackSize, 0x14000u);
  EXPECT_GE(info.hostStackSize, threads::kMinStackSize);
  // The thread gets the address of arg, not its value, so arg has to stay alive until the thread
  // has ended; the entry adds one, and 41 comes back from the wait as 42.
  int arg = 41;
  ASSERT_EQ(threads::StartThread(id, &arg), 0);
  EXPECT_EQ(threads::StartThread(id, &arg), -1) << "a thread starts once";
  EXPECT_EQ(threads::WaitThreadEnd(id), 42);
  // The first wait has already collected the result, so a second wait on the same id reports a
  // negative error.
  EXPECT_LT(threads::WaitThreadEnd(id), 0);
  EXPECT_LT(threads::CreateThread(
                nullptr, [](void*) { return 0; }, 1, 1),
            1);
}

// The game thread sets its own mode; a host thread must not inherit it from
// the thread that started it.
TEST(Threads, StartRoundingToNearestWithExceptionsMasked) {
  const int saved = std::fegetround();
  // A new host thread can start with its creator's floating-point environment. Leaving the default
  // mode here makes an inherited one visible: the entry would then return 0 instead of 1.
  std::fesetround(FE_TOWARDZERO);
  threads::ThreadId id = threads::CreateThread(
      "fpu", [](void*) { return std::fegetround() == FE_TONEAREST && fegetexcept() == 0 ? 1 : 0; }, 16, 0x4000);
  ASSERT_EQ(threads::StartThread(id, nullptr), 0);
  EXPECT_EQ(threads::WaitThreadEnd(id), 1);
  std::fesetround(saved);
}

// What a callback run leaves behind for the test to read. Its address travels as the callback's
// common pointer, so the object must outlive the callback.
struct Seen {
  std::atomic<int> runs{0};
  std::atomic<int> lastCount{0};
  std::atomic<uint32_t> lastArg{0};
  threads::ThreadId thread = 0;
  std::atomic<int> depth{0};
  std::atomic<int> maxDepth{0};
};

// Callback body shared by several tests. count is the number of notifications merged into this run
// and arg is the argument of the last of them.
int Record(int count, uint32_t arg, void* common) {
  auto* s = static_cast<Seen*>(common);
  int d = ++s->depth;
  if (d > s->maxDepth) s->maxDepth = d;
  s->runs++;
  s->lastCount = count;
  s->lastArg = arg;
  s->thread = threads::CurrentThread();
  --s->depth;
  return 0;
}

TEST(Callbacks, PowerEventFromAnotherThreadRunsOnceOnTheRegisteringThreadAtTheNextCheck) {
  power::Reset();
  Seen seen;
  threads::CallbackId cb = threads::CreateCallback("voskPower", Record, &seen);
  ASSERT_EQ(power::RegisterCallback(0, cb), 0);
  // Joining the poster before the first check on runs means the event has certainly been posted,
  // so a zero there shows that posting alone runs nothing.
  std::thread poster([] { power::PostEvent(power::kSuspending); });
  poster.join();
  EXPECT_EQ(seen.runs, 0) << "nothing runs before the check";
  std::thread other([] { threads::CheckCallbacks(); });
  other.join();
  EXPECT_EQ(seen.runs, 0) << "another thread's check does not run it";
  EXPECT_EQ(threads::CheckCallbacks(), 1);
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.lastArg, power::kSuspending);
  EXPECT_EQ(seen.thread, threads::CurrentThread());
  EXPECT_EQ(threads::CheckCallbacks(), 0) << "a run clears the notification";
  // The power slot refers to the callback by id, so it is released before the callback goes away.
  power::UnregisterCallback(0);
  threads::DeleteCallback(cb);
}

TEST(Callbacks, NotificationsCoalesceIntoOneRunWithTheCountAndLastArgument) {
  Seen seen;
  threads::CallbackId cb = threads::CreateCallback("c", Record, &seen);
  threads::NotifyCallback(cb, 1);
  threads::NotifyCallback(cb, 2);
  // Three notifications are now pending as one: the run sees count 3 and argument 3, while
  // arguments 1 and 2 are lost.
  threads::NotifyCallback(cb, 3);
  EXPECT_EQ(threads::CheckCallbacks(), 1);
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.lastCount, 3);
  EXPECT_EQ(seen.lastArg, 3u);
  EXPECT_EQ(threads::DeleteCallback(cb), 0);
  EXPECT_LT(threads::NotifyCallback(cb, 1), 0) << "a deleted callback takes no notifications";
}

// A callback that waits with callbacks (as the exit callback does) and is
// notified again meanwhile must not run inside its own wait.
struct Waiter {
  // The callback's own id, stored before the first notification because the callback reads it to
  // notify itself.
  threads::CallbackId self = 0;
  int runs = 0;
  int depth = 0;
  int maxDepth = 0;
};

// The first run notifies itself and then passes through two waits that may run callbacks. A nested
// run would raise depth to 2 before the outer run could lower it, and maxDepth would keep that 2.
int WaitingCallback(int, uint32_t, void* common) {
  auto* w = static_cast<Waiter*>(common);
  w->maxDepth = std::max(w->maxDepth, ++w->depth);
  w->runs++;
  // Only the first run notifies again; if each run did, there would be one more pending after
  // every return.
  if (w->runs == 1) {
    threads::NotifyCallback(w->self, 0);
    hosttime::DelayThreadCB(2000);
    hosttime::WaitVblankCB();
  }
  --w->depth;
  return 0;
}

TEST(Callbacks, ACallbackThatWaitsIsNotReentered) {
  hosttime::SetClockMode(hosttime::ClockMode::kFree);
  hosttime::SetClockDriver();
  Waiter w;
  w.self = threads::CreateCallback("waits", WaitingCallback, &w);
  threads::NotifyCallback(w.self, 0);
  // This single check covers both runs: the notification made inside the first run is served
  // before the call returns.
  threads::CheckCallbacks();
  EXPECT_EQ(w.maxDepth, 1);
  EXPECT_EQ(w.runs, 2) << "the second notification runs after the first run returned";
  threads::DeleteCallback(w.self);
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
}

// Follows one count through its range. It starts at 1 of at most 2, the first wait takes it to 0,
// so the poll and the 2000 us wait both fail, and a signal of 2 fills it again.
TEST(Semaphores, CountsWaitsPollsAndDeletionReleasesWaiters) {
  threads::SemaId s = threads::CreateSema("test-sema", 1, 2);
  ASSERT_GT(s, 0);
  EXPECT_LT(threads::CreateSema("bad", 3, 2), 1);
  EXPECT_EQ(threads::WaitSema(s), 0);
  EXPECT_EQ(threads::PollSema(s), threads::kErrNotReady);
  EXPECT_EQ(threads::WaitSema(s, 1, 2000), threads::kErrTimeout);
  EXPECT_EQ(threads::SignalSema(s, 2), 0);
  EXPECT_EQ(threads::SignalSema(s, 1), threads::kErrLimit) << "past the maximum";
  // The refused signal must have left the count at 2. Taking both brings it to 0, which is why the
  // waiter below blocks; a leftover count would let it through with 0.
  EXPECT_EQ(threads::WaitSema(s, 2), 0) << "a wait takes its count at once";
  // The starting 1 is neither success (0) nor the error expected later, so reading 1 means that
  // the wait has not returned.
  std::atomic<int> result{1};
  std::thread waiter([&] { result = threads::WaitSema(s); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(threads::DeleteSema(s), 0);
  waiter.join();
  EXPECT_EQ(result, threads::kErrUnknown);
  EXPECT_EQ(threads::SignalSema(s), threads::kErrUnknown);
}

// The callback form runs the waiter's callbacks while it waits.
TEST(Semaphores, AWaitWithCallbacksRunsThemOnTheWaiter) {
  threads::SemaId s = threads::CreateSema("cb-sema", 0, 1);
  // The callback lambda captures nothing, so the counter it raises has static storage, and it is
  // reset in case the test runs more than once in a process.
  static std::atomic<int> ran{0};
  ran = 0;
  std::atomic<threads::CallbackId> cb{0};
  std::atomic<int> result{1};
  std::thread waiter([&] {
    // Created on the waiter itself, because a callback runs on the thread that created it.
    cb = threads::CreateCallback(
        "cb", [](int, uint32_t, void*) { return ++ran, 0; }, nullptr);
    result = threads::WaitSemaCB(s);
  });
  while (cb == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  threads::NotifyCallback(cb, 7);
  // Polls for about two seconds at least, so a callback that does not run ends in a failed
  // expectation and not in an endless loop.
  for (int i = 0; i < 2000 && ran == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(result, 1) << "still waiting";
  threads::SignalSema(s);
  waiter.join();
  EXPECT_EQ(result, 0);
  threads::DeleteCallback(cb);
  threads::DeleteSema(s);
}

// A change wakes only the waiters of its own object; every hand-off round a
// ring of threads must still arrive, beside threads that signal and take
// their own counts with nobody waiting, and after a wait that timed out.
TEST(Semaphores, EachSignalReachesItsWaiterBesideSignalsNobodyWaitsOn) {
  // One token circulates: the test signals ring[0], each link passes it to the next semaphore, and
  // the last link sets the done flag. With a single token in flight, a maximum count of 1 is
  // enough.
  constexpr int kRing = 4, kRounds = 300;
  constexpr uint32_t kPatienceUs = 10000000;  // only a lost wake-up waits this long
  threads::SemaId ring[kRing];
  for (auto& s : ring) s = threads::CreateSema("ring", 0, 1);
  threads::EventFlagId done = threads::CreateEventFlag("ring-done", true, 0);
  EXPECT_EQ(threads::WaitSema(ring[0], 1, 1000), threads::kErrTimeout);
  std::atomic<bool> stop{false};
  std::thread noise[2];
  for (auto& t : noise)
    t = std::thread([&] {
      threads::SemaId own = threads::CreateSema("own", 0, 1);
      while (!stop) {
        threads::SignalSema(own);
        // Takes back the count just signalled, so the semaphore is at 0 again before the next
        // signal and stays below its limit of 1.
        threads::PollSema(own);
      }
      threads::DeleteSema(own);
    });
  std::atomic<int> failures{0};
  std::thread links[kRing];
  for (int i = 0; i < kRing; ++i)
    links[i] = std::thread([&, i] {
      // The failure count is part of the condition so that the links stop after a lost wake-up and
      // do not spend the full patience on each remaining round.
      for (int r = 0; r < kRounds && failures == 0; ++r) {
        if (threads::WaitSema(ring[i], 1, kPatienceUs) != 0) ++failures;
        if (i + 1 < kRing) {
          threads::SignalSema(ring[i + 1]);
        } else {
          threads::SetEventFlag(done, 1);
        }
      }
    });
  for (int r = 0; r < kRounds && failures == 0; ++r) {
    threads::SignalSema(ring[0]);
    // kWaitClear takes the bit away again; otherwise the next round would find it still set and
    // not wait for the token.
    if (threads::WaitEventFlag(done, 1, threads::kWaitOr | threads::kWaitClear, nullptr, kPatienceUs) != 0)
      ++failures;
  }
  for (auto& t : links) t.join();
  // The noise threads stop only after the links have ended, so they run beside every hand-off.
  stop = true;
  for (auto& t : noise) t.join();
  EXPECT_EQ(failures, 0);
  for (auto& s : ring) threads::DeleteSema(s);
  threads::DeleteEventFlag(done);
}

TEST(EventFlags, AndOrWaitsClearAndSeveralWaiters) {
  threads::EventFlagId f = threads::CreateEventFlag("test-flag", true, 0x1);
  uint32_t seen = 0;
  // The pattern is 0x1: asking for all of 0x3 fails because bit 1 is missing, while asking for any
  // of it succeeds and reports the pattern.
  EXPECT_EQ(threads::PollEventFlag(f, 0x3, threads::kWaitAnd, &seen), threads::kErrNotReady);
  EXPECT_EQ(threads::PollEventFlag(f, 0x3, threads::kWaitOr, &seen), 0);
  EXPECT_EQ(seen, 0x1u);
  std::atomic<int> done{0};
  std::thread a([&] { done += threads::WaitEventFlag(f, 0x6, threads::kWaitAnd, nullptr) == 0; });
  std::thread b([&] { done += threads::WaitEventFlag(f, 0x4, threads::kWaitOr, nullptr) == 0; });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The pattern becomes 0x3. One waiter needs both bits of 0x6 and the other needs 0x4, so neither
  // may wake until 0x4 is set as well.
  threads::SetEventFlag(f, 0x2);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(done, 0);
  // Now 0x7 satisfies both. Neither wait asks for a clear, so the one served first leaves the bits
  // in place for the other.
  threads::SetEventFlag(f, 0x4);
  a.join();
  b.join();
  EXPECT_EQ(done, 2);
  // The reported pattern is the one before the clear, 0x7. Only the asked bit 0x2 is then removed,
  // leaving 0x5, whereas kWaitClearAll in the next poll empties the whole pattern.
  EXPECT_EQ(threads::PollEventFlag(f, 0x2, threads::kWaitOr | threads::kWaitClear, &seen), 0);
  EXPECT_EQ(seen, 0x7u);
  EXPECT_EQ(threads::PollEventFlag(f, 0x5, threads::kWaitAnd | threads::kWaitClearAll, &seen), 0);
  EXPECT_EQ(seen, 0x5u) << "the clear took bit 1";
  EXPECT_EQ(threads::PollEventFlag(f, 0xFF, threads::kWaitOr, &seen), threads::kErrNotReady);
  threads::SetEventFlag(f, 0xF0);
  // The mask names the bits to keep, not those to remove: 0xF0 and 0x30 leave 0x30.
  threads::ClearEventFlag(f, 0x30);
  EXPECT_EQ(threads::PollEventFlag(f, 0xFF, threads::kWaitOr, &seen), 0);
  EXPECT_EQ(seen, 0x30u);
  threads::DeleteEventFlag(f);

  // Created with false, this flag admits one waiter at a time; a second wait is refused as busy at
  // once or within its timeout, and does not end as a timeout.
  threads::EventFlagId single = threads::CreateEventFlag("single", false, 0);
  std::thread first([&] { threads::WaitEventFlag(single, 1, threads::kWaitOr, nullptr, 200000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(threads::WaitEventFlag(single, 1, threads::kWaitOr, nullptr, 1000), threads::kErrBusy);
  threads::SetEventFlag(single, 1);
  first.join();
  threads::DeleteEventFlag(single);
}

// The gate holds a thread at its next wait point and lets it go on resume.
TEST(Threads, SuspendHoldsAThreadAtItsWaitPoints) {
  static std::atomic<int> rounds{0};
  static std::atomic<bool> stop{false};
  rounds = 0;
  stop = false;
  threads::ThreadId id = threads::CreateThread(
      "gated",
      [](void*) {
        while (!stop) {
          // The wait point where a suspended thread is held. The count follows it, so a thread
          // already past the gate can still add one round.
          hosttime::DelayThread(1000);
          ++rounds;
        }
        return 0;
      },
      16, 0x4000);
  threads::StartThread(id, nullptr);
  while (rounds < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(threads::SuspendThread(id), 0);
  EXPECT_TRUE(threads::IsSuspended(id));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Read after a pause that gives the suspension time to take effect; the comparison below still
  // allows one late round.
  const int held = rounds;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_LE(rounds - held, 1) << "at most the round in flight";
  EXPECT_EQ(threads::ResumeThread(id), 0);
  while (rounds < held + 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Set after the resume, since a thread held in its delay could not get back to the loop
  // condition to see it.
  stop = true;
  EXPECT_EQ(threads::WaitThreadEnd(id), 0);
  EXPECT_EQ(threads::SuspendThread(99999), threads::kErrUnknown);
}

}  // namespace
