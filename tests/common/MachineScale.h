// How many times longer than on an idle machine a test that runs programs on
// the host's clock should wait before it calls them hung: the run queue per
// core over the last minute, rounded up (VOSK_TEST_TIME_SCALE overrides).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace testutil {

inline int MachineTimeScale() {
  if (const char* set = std::getenv("VOSK_TEST_TIME_SCALE")) {
    const int n = std::atoi(set);
    if (n > 0) return n;
  }
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  return std::clamp(static_cast<int>(std::ceil(load / static_cast<double>(cores))), 1, 16);
}

// How many times as fast as a console two games over loopback run their
// real clocks (--clock-speed): twice on a machine with room, once from twice
// the cores. Their frame-counted waits and the link's timers all follow that
// clock, so only the host's time shrinks. Faster is not safe: a game that a
// busy machine holds back three frames of the faster clock drops a one-frame
// press of the linked set-up (one run in six at four times).
inline int MachineClockSpeed() { return std::max(1, 2 / MachineTimeScale()); }

}  // namespace testutil
