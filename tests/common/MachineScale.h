// How many times longer than on an idle machine a test that runs programs on
// the host's clock should wait before it calls them hung: the run queue per
// core over the last minute, rounded up (VOSK_TEST_TIME_SCALE overrides).
#pragma once

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

namespace testutil {

// The cores this process may run on (what nproc says), not all the machine's.
inline long UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

inline int MachineTimeScale() {
  if (const char* set = std::getenv("VOSK_TEST_TIME_SCALE")) {
    const int n = std::atoi(set);
    if (n > 0) return n;
  }
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  const long cores = UsableCores();
  return std::clamp(static_cast<int>(std::ceil(load / static_cast<double>(cores))), 1, 16);
}

// The threads ready to run per core now, this one left out, rounded up: a
// few samples of /proc/stat's procs_running. The clock two games take must
// fit the machine as it is when they start, not the last minute's average.
inline int RunQueueScaleNow() {
  const long cores = UsableCores();
  double sum = 0;
  int samples = 0;
  for (int i = 0; i < 5; ++i) {
    if (i) usleep(20000);
    std::ifstream stat("/proc/stat");
    for (std::string key; stat >> key;) {
      if (key == "procs_running") {
        long running = 0;
        if (stat >> running) sum += static_cast<double>(std::max(0L, running - 1)), ++samples;
        break;
      }
      stat.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
  }
  if (samples == 0) return 1;
  return std::clamp(static_cast<int>(std::ceil(sum / samples / static_cast<double>(cores))), 1, 16);
}

// How many times as fast as a console two games over loopback run their
// real clocks (--clock-speed): four times on a machine with room, divided by
// the run queue per core, and half that under a sanitizer, whose games run
// slower.
// Their frame-counted waits and the link's timers all follow that clock, so
// only the host's time shrinks. A game held back still sends each scripted
// step through the pairs; but a pair that comes late leaves the other game's
// menus seeing the last buttons held, so the clock stays where both games
// keep up with it.
inline int MachineClockSpeed() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr int kFastest = 2;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  constexpr int kFastest = 2;
#else
  constexpr int kFastest = 4;
#endif
#else
  constexpr int kFastest = 4;
#endif
  if (const char* set = std::getenv("VOSK_TEST_CLOCK_SPEED")) {
    const int n = std::atoi(set);
    if (n > 0) return n;
  }
  return std::max(1, kFastest / (std::getenv("VOSK_TEST_TIME_SCALE") ? MachineTimeScale() : RunQueueScaleNow()));
}

}  // namespace testutil
