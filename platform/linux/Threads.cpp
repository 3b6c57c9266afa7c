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
  ThreadId id = 0;
  ThreadInfo info{};
  ThreadEntry entry = nullptr;
  void* arg = nullptr;
  pthread_t handle{};
  bool started = false;
  bool joined = false;
  int result = 0;
};

struct CallbackRec {
  ThreadId owner = 0;
  CallbackFn fn = nullptr;
  void* common = nullptr;
  int pending = 0;
  uint32_t arg = 0;
};

// One lock for both tables; callbacks are run outside it.
struct Kernel {
  std::mutex lock;
  std::condition_variable notified;
  std::map<ThreadId, std::unique_ptr<ThreadRec>> threads;
  std::map<CallbackId, CallbackRec> callbacks;
  ThreadId nextThread = 1;
  CallbackId nextCallback = 1;
};

Kernel& K() {
  static Kernel* k = new Kernel;  // never destroyed: threads may outlive main
  return *k;
}

thread_local ThreadId t_self = 0;
thread_local bool t_inCallback = false;

void* Trampoline(void* p) {
  auto* rec = static_cast<ThreadRec*>(p);
  t_self = rec->id;
  fenv_t env;
  feholdexcept(&env);
  std::fesetround(FE_TONEAREST);
  rec->result = rec->entry(rec->arg);
  return nullptr;
}

ThreadRec* Find(ThreadId id) {
  auto it = K().threads.find(id);
  return it == K().threads.end() ? nullptr : it->second.get();
}

}  // namespace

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
  int err = pthread_create(&rec->handle, &attr, Trampoline, rec);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    std::fprintf(stderr, "threads: cannot start \"%s\" (%s)\n", rec->info.name, std::strerror(err));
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
    rec->joined = true;
    handle = rec->handle;
  }
  pthread_join(handle, nullptr);
  return rec->result;
}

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
  ThreadId owner = CurrentThread();
  std::lock_guard<std::mutex> g(K().lock);
  CallbackId id = K().nextCallback++;
  K().callbacks[id] = CallbackRec{owner, fn, common, 0, 0};
  return id;
}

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
  K().notified.notify_all();
  return 0;
}

int CheckCallbacks() {
  hostexit::internal::PollSignal();
  if (t_inCallback) return 0;
  ThreadId self = CurrentThread();
  int ran = 0;
  for (;;) {
    CallbackRec run;
    {
      std::lock_guard<std::mutex> g(K().lock);
      auto it = K().callbacks.begin();
      while (it != K().callbacks.end() && (it->second.owner != self || it->second.pending == 0)) ++it;
      if (it == K().callbacks.end()) return ran;
      run = it->second;
      it->second.pending = 0;
    }
    t_inCallback = true;
    run.fn(run.pending, run.arg, run.common);
    t_inCallback = false;
    ++ran;
  }
}

bool InCallback() { return t_inCallback; }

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
