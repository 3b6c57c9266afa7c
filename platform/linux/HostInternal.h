// Hooks between the host services' implementations; not for game code.
#pragma once

namespace hostexit::internal {
// Turns a pending SIGINT/SIGTERM into a notification of the exit callback.
void PollSignal();
}  // namespace hostexit::internal
