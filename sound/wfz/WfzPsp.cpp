// The back end's lock and thread ids. The library lock is a plain mutex: the
// console's semaphore of count one is not re-entrant either, and the debug
// build checks that no thread takes it twice.
#include "sound/wfz/WfzPsp.h"

#include <atomic>
#include <cassert>
#include <mutex>

#include "platform/Threads.h"
#include "sound/wfz/WfzLocal.h"
#include "sound/wfz/WfzVoice.h"

namespace {

std::mutex g_lock;
#ifndef NDEBUG
// The thread holding the lock, 0 when free; only for the debug checks.
std::atomic<int32_t> g_owner{0};
#endif
WfzPspConfig g_config;

}  // namespace

int wfzPspInit(const char* text) {
  WfzPspConfig& c = g_config;
  c.sasUse = wfzSysGetConfigKey(text, "wfz-psp-sas-uset");
  c.sasSlots = wfzSysReadSlotKey(text, "wfz-psp-sas-nslot");
  c.sasPriority = wfzSysGetConfigKey(text, "wfz-psp-sas-pri");
  c.sasStack = wfzSysGetConfigKey(text, "wfz-psp-sas-stack");
  c.at3Use = wfzSysGetConfigKey(text, "wfz-psp-at3-use");
  c.at3Slots = wfzSysReadSlotKey(text, "wfz-psp-at3-nslot");
  c.at3Priority = wfzSysGetConfigKey(text, "wfz-psp-at3-pri");
  c.at3Stack = wfzSysGetConfigKey(text, "wfz-psp-at3-stack");
  c.sseUse = wfzSysGetConfigKey(text, "wfz-psp-sse-use");
  c.pcmPriority = wfzSysGetConfigKey(text, "wfz-psp-pcm-pri");
  c.pcmChannel0 = wfzSysGetConfigKey(text, "wfz-psp-pcm-ch0");
  c.pcmChannel1 = wfzSysGetConfigKey(text, "wfz-psp-pcm-ch1");
  c.pcmDual = wfzSysGetConfigKey(text, "wfz-psp-pcm-dual");
  c.pcmDelay = wfzSysGetConfigKey(text, "wfz-psp-pcm-delay");
  c.pcmStack = wfzSysGetConfigKey(text, "wfz-psp-pcm-stack");
  // 0 asks for interrupt masking, which a host thread cannot do: both give the mutex.
  c.diSema = wfzSysGetConfigKey(text, "wfz-psp-di-sema");
  c.freqPriority = wfzSysGetConfigKey(text, "wfz-psp-freq-pri");
  c.freqStack = wfzSysGetConfigKey(text, "wfz-psp-freq-stack");
  return 1;
}

const WfzPspConfig* wfzPspGetConfig() { return &g_config; }

// The voice table is the back end's; the host back end fills it with its
// synthesiser voices, a test with the recording back end's.
void wfzPspTerm() { wfzVoiceRelease(); }
void wfzPspUpdate() { wfzVoiceTick(); }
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
