// Waiting on another thread: polls `done` every millisecond until it holds or
// the limit, stretched on a loaded machine, runs out.
#pragma once

#include <chrono>
#include <thread>

#include "tests/common/MachineScale.h"

namespace testutil {

template <class F>
bool WaitUntil(F done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto until = std::chrono::steady_clock::now() + limit * MachineTimeScale();
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testutil
