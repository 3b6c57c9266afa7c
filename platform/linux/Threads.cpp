// Threads over pthreads (for the stack size) and the kernel callback table.
#include "platform/Threads.h"

#include <pthread.h>

#include <cfenv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/linux/HostInternal.h"

namespace threads {
namespace {

struct ThreadRec {
  // Ids count up from 1, so 0 can mean "no thread" here and in t_self.
  ThreadId id = 0;
  ThreadInfo info{};
  ThreadEntry entry = nullptr;
  void* arg = nullptr;
  pthread_t handle{};
  bool started = false;
  // Set by the one WaitThreadEnd call that gets to join; a pthread may be joined only once.
  bool joined = false;
  // Only a request: the thread itself reads it in WaitPoint and WaitFor and stops there.
  bool suspended = false;
  int result = 0;
};

// Each object's waiters wait on its own condition, shared so that a deletion
// can still wake them after the record is gone.
using Condition = std::shared_ptr<std::condition_variable>;

struct SemaRec {
  int count = 0;
  int maximum = 0;
  // Counted and uncounted under the kernel lock by the waiting thread; ChangeAndWake skips the
  // wake-up while it is 0.
  int waiters = 0;
  Condition woken = std::make_shared<std::condition_variable>();
};

struct FlagRec {
  uint32_t pattern = 0;
  // When false, a second WaitEventFlag is refused with kErrBusy while one is waiting.
  bool multiple = false;
  int waiters = 0;
  Condition woken = std::make_shared<std::condition_variable>();
};

struct CallbackRec {
  ThreadId owner = 0;
  CallbackFn fn = nullptr;
  void* common = nullptr;
  // Notifications since the last run. They are merged: three of them with arguments 5, 6 and 7
  // give one call with count 3 and argument 7.
  int pending = 0;
  uint32_t arg = 0;
};

// One lock for both tables; callbacks are run outside it.
struct Kernel {
  std::mutex lock;
  // Signalled by NotifyCallback for SleepForCallbacks; semaphore and flag waits don't listen to
  // it.
  std::condition_variable notified;
  // Records sit behind unique_ptr and are not erased here, so a ThreadRec pointer stays good after
  // the lock is released; Trampoline and WaitThreadEnd rely on that.
  std::map<ThreadId, std::unique_ptr<ThreadRec>> threads;
  std::map<CallbackId, CallbackRec> callbacks;
  ThreadId nextThread = 1;
  CallbackId nextCallback = 1;
  // Suspension gates share one condition. A semaphore or event flag wakes
  // only its own waiters, and only when it has some: the sound threads
  // signal counts many times a frame, mostly with nobody waiting.
  std::condition_variable changed;
  std::map<SemaId, SemaRec> semas;
  std::map<EventFlagId, FlagRec> flags;
  // Semaphores and event flags draw from the same counter, so an id names an object in one table
  // at most, and a deleted id is not handed out again to a thread still waiting on it.
  int32_t nextObject = 1;
};

Kernel& K() {
  static Kernel* k = new Kernel;  // never destroyed: threads may outlive main
  return *k;
}

thread_local ThreadId t_self = 0;
thread_local bool t_inCallback = false;

// Runs first on the new thread. t_self is set before the entry, otherwise CurrentThread would
// register the thread a second time under another id.
void* Trampoline(void* p) {
  auto* rec = static_cast<ThreadRec*>(p);
  t_self = rec->id;
  SetHostThreadFloatMode();
  rec->result = rec->entry(rec->arg);
  return nullptr;
}

// The caller must hold the kernel lock; id 0 finds nothing.
ThreadRec* Find(ThreadId id) {
  auto it = K().threads.find(id);
  return it == K().threads.end() ? nullptr : it->second.get();
}

}  // namespace

void SetHostThreadFloatMode() {
  fenv_t env;
  // Called for its effect: it clears the floating-point exception flags and turns trapping off.
  // The saved environment is dropped, as nothing restores it.
  feholdexcept(&env);
  std::fesetround(FE_TONEAREST);
}

// Only makes the record; no pthread exists until StartThread. The info keeps both the stack size
// asked for and the one the host really uses, which is at least kMinStackSize.
ThreadId CreateThread(const char* name, ThreadEntry entry, int priority, uint32_t stackSize) {
  if (!name || !entry) return -1;
  auto rec = std::make_unique<ThreadRec>();
  std::snprintf(rec->info.name, sizeof rec->info.name, "%s", name);
  rec->info.priority = priority;
  rec->info.stackSize = stackSize;
  uint32_t host = stackSize < kMinStackSize ? kMinStackSize : stackSize;
#ifdef VOSK_SANITIZE
  host *= 4;
#endif
  rec->info.hostStackSize = host;
  rec->entry = entry;
  std::lock_guard<std::mutex> g(K().lock);
  ThreadId id = K().nextThread++;
  rec->id = id;
  K().threads[id] = std::move(rec);
  return id;
}

int StartThread(ThreadId id, void* arg) {
  std::lock_guard<std::mutex> g(K().lock);
  ThreadRec* rec = Find(id);
  if (!rec || rec->started || !rec->entry) return -1;
  rec->arg = arg;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, rec->info.hostStackSize);
  // The lock is still held here, so a new thread that calls into this kernel at once waits until
  // `started` is set. The argument must be in the record before this call.
  int err = pthread_create(&rec->handle, &attr, Trampoline, rec);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    std::fprintf(stderr, "threads: cannot start \"%s\" (%s)\n", rec->info.name, std::strerror(err));
    // `started` stays false, so the same id can be started again later.
    return -2;
  }
  pthread_setname_np(rec->handle, rec->info.name);
  rec->started = true;
  return 0;
}

int WaitThreadEnd(ThreadId id) {
  pthread_t handle;
  ThreadRec* rec;
  {
    std::lock_guard<std::mutex> g(K().lock);
    rec = Find(id);
    if (!rec || !rec->started || rec->joined) return -1;
    // Claimed under the lock, so of two threads waiting for the same id one joins and the other
    // gets -1.
    rec->joined = true;
    handle = rec->handle;
  }
  // Joined without the lock: the ending thread may still need it to finish. The result is read
  // only after the join, when the entry has returned.
  pthread_join(handle, nullptr);
  return rec->result;
}

// A thread not made by CreateThread gets a record on its first call. That record has no entry and
// is not started, so StartThread and WaitThreadEnd both refuse it. Takes the kernel lock, so it
// must not be called with the lock held.
ThreadId CurrentThread() {
  if (t_self != 0) return t_self;
  auto rec = std::make_unique<ThreadRec>();
  std::snprintf(rec->info.name, sizeof rec->info.name, "host");
  std::lock_guard<std::mutex> g(K().lock);
  t_self = rec->id = K().nextThread++;
  K().threads[t_self] = std::move(rec);
  return t_self;
}

bool GetThreadInfo(ThreadId id, ThreadInfo* out) {
  std::lock_guard<std::mutex> g(K().lock);
  ThreadRec* rec = Find(id);
  if (!rec || !out) return false;
  *out = rec->info;
  return true;
}

CallbackId CreateCallback(const char* name, CallbackFn fn, void* common) {
  (void)name;
  if (!fn) return -1;
  // The creating thread becomes the owner, and only its own CheckCallbacks runs the callback.
  // Asked for before the lock, which CurrentThread takes itself.
  ThreadId owner = CurrentThread();
  std::lock_guard<std::mutex> g(K().lock);
  CallbackId id = K().nextCallback++;
  K().callbacks[id] = CallbackRec{owner, fn, common, 0, 0};
  return id;
}

// Notifications not yet delivered go with the record; a call already copied out by CheckCallbacks
// still runs.
int DeleteCallback(CallbackId id) {
  std::lock_guard<std::mutex> g(K().lock);
  return K().callbacks.erase(id) ? 0 : -1;
}

int NotifyCallback(CallbackId id, uint32_t arg) {
  {
    std::lock_guard<std::mutex> g(K().lock);
    auto it = K().callbacks.find(id);
    if (it == K().callbacks.end()) return -1;
    it->second.pending++;
    it->second.arg = arg;
  }
  // All sleepers share this condition, so each must wake to see whether the callback is its own.
  K().notified.notify_all();
  return 0;
}

// Runs the calling thread's notified callbacks, lowest id first, and returns how many calls were
// made. Inside a callback it returns 0, so a callback that waits with callbacks does not nest
// another.
int CheckCallbacks() {
  hostexit::internal::PollSignal();
  if (t_inCallback) return 0;
  ThreadId self = CurrentThread();
  int ran = 0;
  for (;;) {
    CallbackRec run;
    {
      std::lock_guard<std::mutex> g(K().lock);
      // The search starts over after every call, because the callback ran without the lock and may
      // have created or deleted entries.
      auto it = K().callbacks.begin();
      while (it != K().callbacks.end() && (it->second.owner != self || it->second.pending == 0)) ++it;
      if (it == K().callbacks.end()) return ran;
      run = it->second;
      // Cleared before the call, so a notification that arrives while the callback runs is kept
      // for the next round.
      it->second.pending = 0;
    }
    t_inCallback = true;
    run.fn(run.pending, run.arg, run.common);
    t_inCallback = false;
    ++ran;
  }
}

bool InCallback() { return t_inCallback; }

// Sleeps until the time is up or a callback of this thread is pending, but does not run it; that
// takes a CheckCallbacks afterwards. Inside a callback it sleeps the full time.
void SleepForCallbacks(uint32_t us) {
  ThreadId self = CurrentThread();
  std::unique_lock<std::mutex> g(K().lock);
  K().notified.wait_for(g, std::chrono::microseconds(us), [&] {
    if (t_inCallback) return false;
    for (auto& [id, cb] : K().callbacks)
      if (cb.owner == self && cb.pending) return true;
    return false;
  });
}

}  // namespace threads

namespace threads {
namespace {

using SteadyClock = std::chrono::steady_clock;
// The longest a wait with callbacks blocks in one go. NotifyCallback does not signal the object's
// condition, so this bounds how late a callback is noticed.
constexpr uint32_t kCallbackSliceUs = 1000;

// Waits under the kernel lock until ready() or the time-out; with callbacks
// the lock is let go every slice to run them. The caller's gate is passed
// before the wait and again whenever the thread is woken.
template <class Ready>
int WaitFor(std::unique_lock<std::mutex>& g, const Condition& woken, uint32_t timeoutUs, bool withCallbacks,
            Ready ready) {
  const auto due = timeoutUs == kForever ? SteadyClock::time_point::max()
                                         : SteadyClock::now() + std::chrono::microseconds(timeoutUs);
  for (;;) {
    ThreadRec* self = Find(t_self);
    while (self && self->suspended) K().changed.wait(g);
    // ready() both tests and takes, under the lock; any result but kErrNotReady ends the wait. It
    // comes before the clock check, so a time-out of 0 still gets one try and a signal at the last
    // moment still counts.
    int r = ready();
    if (r != kErrNotReady) return r;
    auto now = SteadyClock::now();
    if (now >= due) return kErrTimeout;
    auto until = due;
    // With a time-out of 2500 us the slices are about 1000, 1000 and 500.
    if (withCallbacks) until = std::min(due, now + std::chrono::microseconds(kCallbackSliceUs));
    woken->wait_until(g, until);
    if (withCallbacks) {
      // Callbacks may signal or wait on objects themselves, which needs the lock. A wake-up missed
      // in this gap does no harm, since ready() is asked again at the top of the loop.
      g.unlock();
      CheckCallbacks();
      g.lock();
    }
  }
}

int SemaWait(SemaId id, int count, uint32_t timeoutUs, bool withCallbacks) {
  if (count < 1) return kErrLimit;
  // Makes sure t_self is set, as WaitFor looks up the suspension flag by it.
  CurrentThread();
  if (withCallbacks) CheckCallbacks();
  std::unique_lock<std::mutex> g(K().lock);
  auto it = K().semas.find(id);
  if (it == K().semas.end()) return kErrUnknown;
  // More than the maximum could never be met, so it fails at once instead of waiting.
  if (count > it->second.maximum) return kErrLimit;
  it->second.waiters++;
  // Own reference to the condition: DeleteSema may erase the record during the wait.
  const Condition woken = it->second.woken;
  int r = WaitFor(g, woken, timeoutUs, withCallbacks, [&] {
    // Looked up anew each time, since the lock was released in between; a deleted semaphore ends
    // the wait with kErrUnknown.
    auto s = K().semas.find(id);
    if (s == K().semas.end()) return kErrUnknown;
    if (s->second.count < count) return kErrNotReady;
    s->second.count -= count;
    return 0;
  });
  if (auto s = K().semas.find(id); s != K().semas.end()) s->second.waiters--;
  return r;
}

bool FlagMet(uint32_t pattern, uint32_t bits, uint32_t mode) {
  // With pattern 0101 and bits 0011, kWaitOr is met by the lowest bit, while the default needs
  // both bits and is not.
  return (mode & kWaitOr) ? (pattern & bits) != 0 : (pattern & bits) == bits;
}

void FlagTake(FlagRec& f, uint32_t bits, uint32_t mode) {
  // kWaitClearAll wins when both clear modes are given.
  if (mode & kWaitClearAll)
    f.pattern = 0;
  else if (mode & kWaitClear)
    f.pattern &= ~bits;
}

// Semaphores and event flags: a change under the lock, then, if the object
// has waiters, each of them checks its condition again. kErrUnknown without
// the object, else what the change returns (no waking unless 0). A waiter
// counts itself under the lock before it first checks, so a change either
// comes before that check or finds the count.
template <class Table, class Change>
int ChangeAndWake(Table& table, int32_t id, Change change) {
  Condition woken;
  {
    std::lock_guard<std::mutex> g(K().lock);
    auto it = table.find(id);
    if (it == table.end()) return kErrUnknown;
    if (int r = change(it->second); r != 0) return r;
    // Copied under the lock and signalled after it, so woken threads don't run straight into a
    // held lock, and the condition outlives a deletion in between.
    if (it->second.waiters > 0) woken = it->second.woken;
  }
  if (woken) woken->notify_all();
  return 0;
}

template <class Table>
int DeleteAndWake(Table& table, int32_t id) {
  Condition woken;
  {
    std::lock_guard<std::mutex> g(K().lock);
    auto it = table.find(id);
    if (it == table.end()) return kErrUnknown;
    // Must be taken before the erase, which destroys the record's own reference.
    woken = it->second.woken;
    table.erase(it);
  }
  woken->notify_all();
  return 0;
}

}  // namespace

SemaId CreateSema(const char* name, int initial, int maximum) {
  (void)name;
  if (maximum < 1 || initial < 0 || initial > maximum) return kErrLimit;
  std::lock_guard<std::mutex> g(K().lock);
  SemaId id = K().nextObject++;
  K().semas[id] = SemaRec{initial, maximum};
  return id;
}

int DeleteSema(SemaId id) { return DeleteAndWake(K().semas, id); }

int WaitSema(SemaId id, int count, uint32_t timeoutUs) { return SemaWait(id, count, timeoutUs, false); }
int WaitSemaCB(SemaId id, int count, uint32_t timeoutUs) { return SemaWait(id, count, timeoutUs, true); }

int SignalSema(SemaId id, int count) {
  return ChangeAndWake(K().semas, id, [count](SemaRec& s) {
    // Signals the whole count or nothing: at 4 of 5, a signal of 2 gives kErrLimit and the count
    // stays 4. Subtracting, rather than adding the two counts, cannot overflow as 0 <= s.count <=
    // s.maximum.
    if (count < 1 || count > s.maximum - s.count) return kErrLimit;
    s.count += count;
    return 0;
  });
}

int PollSema(SemaId id, int count) {
  std::lock_guard<std::mutex> g(K().lock);
  auto it = K().semas.find(id);
  if (it == K().semas.end()) return kErrUnknown;
  if (count < 1) return kErrLimit;
  if (it->second.count < count) return kErrNotReady;
  it->second.count -= count;
  return 0;
}

int SemaCount(SemaId id) {
  std::lock_guard<std::mutex> g(K().lock);
  auto it = K().semas.find(id);
  return it == K().semas.end() ? kErrUnknown : it->second.count;
}

EventFlagId CreateEventFlag(const char* name, bool multipleWaiters, uint32_t pattern) {
  (void)name;
  std::lock_guard<std::mutex> g(K().lock);
  EventFlagId id = K().nextObject++;
  K().flags[id] = FlagRec{pattern, multipleWaiters, 0};
  return id;
}

int DeleteEventFlag(EventFlagId id) { return DeleteAndWake(K().flags, id); }

int SetEventFlag(EventFlagId id, uint32_t bits) {
  return ChangeAndWake(K().flags, id, [bits](FlagRec& f) {
    f.pattern |= bits;
    return 0;
  });
}

// `keep` is the mask of bits that survive: 0111 with keep 0101 leaves 0101, and 0 clears
// everything. Nobody is woken, because losing bits cannot satisfy a wait.
int ClearEventFlag(EventFlagId id, uint32_t keep) {
  std::lock_guard<std::mutex> g(K().lock);
  auto it = K().flags.find(id);
  if (it == K().flags.end()) return kErrUnknown;
  it->second.pattern &= keep;
  return 0;
}

int WaitEventFlag(EventFlagId id, uint32_t bits, uint32_t mode, uint32_t* seen, uint32_t timeoutUs) {
  CurrentThread();
  std::unique_lock<std::mutex> g(K().lock);
  auto it = K().flags.find(id);
  if (it == K().flags.end()) return kErrUnknown;
  if (bits == 0) return kErrLimit;
  // Refused even if the pattern would already satisfy this caller.
  if (!it->second.multiple && it->second.waiters > 0) return kErrBusy;
  it->second.waiters++;
  const Condition woken = it->second.woken;
  int r = WaitFor(g, woken, timeoutUs, false, [&] {
    auto f = K().flags.find(id);
    if (f == K().flags.end()) return kErrUnknown;
    if (!FlagMet(f->second.pattern, bits, mode)) return kErrNotReady;
    // Stored before FlagTake, so the caller sees the pattern that met the wait, not what is left
    // of it. On a time-out or error `seen` is not written.
    if (seen) *seen = f->second.pattern;
    FlagTake(f->second, bits, mode);
    return 0;
  });
  if (auto f = K().flags.find(id); f != K().flags.end()) f->second.waiters--;
  return r;
}

// The same test and clearing as WaitEventFlag, without blocking; it neither counts as a waiter nor
// gives kErrBusy.
int PollEventFlag(EventFlagId id, uint32_t bits, uint32_t mode, uint32_t* seen) {
  std::lock_guard<std::mutex> g(K().lock);
  auto it = K().flags.find(id);
  if (it == K().flags.end()) return kErrUnknown;
  if (bits == 0) return kErrLimit;
  if (!FlagMet(it->second.pattern, bits, mode)) return kErrNotReady;
  if (seen) *seen = it->second.pattern;
  FlagTake(it->second, bits, mode);
  return 0;
}

namespace {
// Only a resume can let a thread waiting at its wait point go on.
int SetSuspended(ThreadId id, bool suspended) {
  {
    std::lock_guard<std::mutex> g(K().lock);
    ThreadRec* rec = Find(id);
    if (!rec) return kErrUnknown;
    rec->suspended = suspended;
  }
  // One condition serves all suspended threads; each wakes, checks its own flag and sleeps again
  // if still suspended.
  if (!suspended) K().changed.notify_all();
  return 0;
}
}  // namespace

int SuspendThread(ThreadId id) { return SetSuspended(id, true); }

int ResumeThread(ThreadId id) { return SetSuspended(id, false); }

bool IsSuspended(ThreadId id) {
  std::lock_guard<std::mutex> g(K().lock);
  ThreadRec* rec = Find(id);
  return rec && rec->suspended;
}

// Blocks the caller for as long as it is suspended. A thread that neither comes here nor waits on
// an object keeps running after SuspendThread.
void WaitPoint() {
  CurrentThread();
  std::unique_lock<std::mutex> g(K().lock);
  ThreadRec* self = Find(t_self);
  while (self && self->suspended) K().changed.wait(g);
}

}  // namespace threads
