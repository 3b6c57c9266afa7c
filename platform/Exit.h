// Leaving the program: the exit callback that the window's close button,
// SIGINT and SIGTERM raise, the game's own exit, and re-execution.
#pragma once

#include "platform/Threads.h"

namespace hostexit {

// The callback runs on its own thread at the next callback point. Installs
// the SIGINT and SIGTERM handlers on first use.
int RegisterExitCallback(threads::CallbackId id);
int UnregisterExitCallback();
// The window's close button.
void RaiseExit();

// Ends the process at once: streams flushed, the exit status given, no
// tear-down. With a hook set (tests), the hook runs instead and ExitGame
// returns.
void ExitGame(int status = 0);
using ExitHook = void (*)(int status);
void SetExitGameHook(ExitHook hook);

// Re-execution into another module is outside this system: the request is
// logged and reported as done (0), so the caller goes on to end normally.
int LoadExec(const char* path);

}  // namespace hostexit
