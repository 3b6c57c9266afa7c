// The back end's lock and thread ids. The library lock is a plain mutex: the
// console's semaphore of count one is not re-entrant either, and the debug
// build checks that no thread takes it twice.
#include "sound/wfz/WfzPsp.h"

#include <atomic>
#include <cassert>
#include <mutex>

#include "platform/Threads.h"
#include "sound/wfz/WfzLocal.h"

namespace {

std::mutex g_lock;
#ifndef NDEBUG
// The thread holding the lock, 0 when free; only for the debug checks.
std::atomic<int32_t> g_owner{0};
#endif

}  // namespace

int wfzPspInit(const char* text) {
  // "wfz-psp-di-sema" 0 asks for interrupt masking, which a host thread cannot
  // do; both settings give the mutex.
  wfzSysGetConfigInt(text, "wfz-psp-di-sema", nullptr, 1);
  return 1;
}

void wfzPspTerm() {}
void wfzPspUpdate() {}
void wfzPspWaitIdle() {}

void wfzPspLock() {
#ifndef NDEBUG
  const int32_t self = threads::CurrentThread();
  assert(g_owner.load(std::memory_order_relaxed) != self && "wfz library lock taken twice by one thread");
#endif
  g_lock.lock();
#ifndef NDEBUG
  g_owner.store(self, std::memory_order_relaxed);
#endif
}

void wfzPspUnlock() {
#ifndef NDEBUG
  assert(g_owner.load(std::memory_order_relaxed) == threads::CurrentThread() &&
         "wfz library lock released by a thread that does not hold it");
  g_owner.store(0, std::memory_order_relaxed);
#endif
  g_lock.unlock();
}

int32_t wfzPspGetThreadId() { return threads::CurrentThread(); }
