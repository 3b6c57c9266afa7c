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
std::atomic<TearDown> g_tearDown{nullptr};
volatile std::sig_atomic_t g_signalled = 0;  // the signal waiting for the callback
volatile std::sig_atomic_t g_exitSignal = 0;
volatile std::sig_atomic_t g_underWay = 0;
std::once_flag g_handlersOnce;

// A second signal means the first is not getting anywhere (or the user does
// not want to wait for the tear-down): it ends the process at once.
extern "C" void OnSignal(int sig) {
  if (g_signalled || g_underWay) _exit(128 + sig);
  g_signalled = sig;
}

void InstallHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A closed terminal ends the run as SIGTERM does, the recording kept.
  sigaction(SIGHUP, &sa, nullptr);
}

}  // namespace

namespace internal {
void PollSignal() {
  const int sig = g_signalled;
  if (!sig) return;
  threads::CallbackId id = g_callback.load();
  if (id <= 0) return;  // kept until a callback is registered
  g_exitSignal = sig;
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
  if (id <= 0) return;
  g_exitSignal = 0;  // the window's exit is an ordinary one
  threads::NotifyCallback(id, 0);
}

const char* ExitSignalName() {
  switch (g_exitSignal) {
    case 0: return nullptr;
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

void BeginExit() { g_underWay = 1; }

void SetExitTearDown(TearDown tearDown) { g_tearDown = tearDown; }

void ExitGame(int status) {
  if (ExitHook hook = g_hook.load()) {
    hook(status);
    g_underWay = 0;
    g_exitSignal = 0;
    return;
  }
  g_underWay = 1;
  if (TearDown tearDown = g_tearDown.exchange(nullptr)) tearDown();
  std::fflush(nullptr);
  _exit(g_exitSignal ? 128 + g_exitSignal : status);
}

void SetExitGameHook(ExitHook hook) { g_hook = hook; }

int LoadExec(const char* path) {
  std::printf("re-execution into \"%s\" requested; not available here, ending\n", path ? path : "");
  std::fflush(stdout);
  return 0;
}

}  // namespace hostexit
