// Leaving the program: the exit callback that the window's close button,
// SIGINT, SIGTERM and SIGHUP raise, the game's own exit, and re-execution.
#pragma once

#include "platform/Threads.h"

namespace hostexit {

// The callback runs on its own thread at the next callback point. Installs
// the SIGINT, SIGTERM and SIGHUP handlers on first use. A second signal while the
// first still waits for the callback, or once the exit is under way, ends
// the process at once with 128 + the signal.
int RegisterExitCallback(threads::CallbackId id);
int UnregisterExitCallback();
// The window's close button.
void RaiseExit();
// "SIGINT", "SIGTERM" or "SIGHUP" once that signal's exit callback has been raised,
// else null (none, or the window).
const char* ExitSignalName();
// The exit callback calls this first: from here a signal ends at once.
void BeginExit();

// The game's tear-down that must run before the process ends (closing the
// pad slots writes a recording's key file); null for none.
using TearDown = void (*)();
void SetExitTearDown(TearDown tearDown);

// Ends the process: the tear-down, streams flushed, exit status 128 + the
// exit signal (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP), or `status` for the window.
// With a hook set (tests), the hook runs instead and ExitGame returns.
void ExitGame(int status = 0);
using ExitHook = void (*)(int status);
void SetExitGameHook(ExitHook hook);

// Re-execution into another module is outside this system: the request is
// logged and reported as done (0), so the caller goes on to end normally.
int LoadExec(const char* path);

}  // namespace hostexit
