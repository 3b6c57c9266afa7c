// The exit callback raised by signals and the window, and the game's exit.
#include "platform/Exit.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/linux/HostInternal.h"

namespace hostexit {
namespace {

std::atomic<threads::CallbackId> g_callback{0};
std::atomic<ExitHook> g_hook{nullptr};
volatile std::sig_atomic_t g_signalled = 0;
std::once_flag g_handlersOnce;

extern "C" void OnSignal(int) { g_signalled = 1; }

void InstallHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

namespace internal {
void PollSignal() {
  if (!g_signalled) return;
  threads::CallbackId id = g_callback.load();
  if (id <= 0) return;  // kept until a callback is registered
  g_signalled = 0;
  threads::NotifyCallback(id, 0);
}
}  // namespace internal

int RegisterExitCallback(threads::CallbackId id) {
  if (id < 1) return -1;
  std::call_once(g_handlersOnce, InstallHandlers);
  g_callback = id;
  return 0;
}

int UnregisterExitCallback() {
  g_callback = 0;
  return 0;
}

void RaiseExit() {
  threads::CallbackId id = g_callback.load();
  if (id > 0) threads::NotifyCallback(id, 0);
}

void ExitGame(int status) {
  if (ExitHook hook = g_hook.load()) {
    hook(status);
    return;
  }
  std::fflush(nullptr);
  _exit(status);
}

void SetExitGameHook(ExitHook hook) { g_hook = hook; }

int LoadExec(const char* path) {
  std::printf("re-execution into \"%s\" requested; not available here, ending\n", path ? path : "");
  std::fflush(stdout);
  return 0;
}

}  // namespace hostexit
