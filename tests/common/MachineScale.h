// How many times longer than on an idle machine a test that runs programs on
// the host's clock should wait before it calls them hung: the run queue per
// core over the last minute, rounded up (VOSK_TEST_TIME_SCALE overrides).
#pragma once

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// One thread's state letter and nice value, from its /proc stat file.
struct TaskStat {
  char state = 0;
  int nice = 0;
};
inline bool ReadTaskStat(const std::filesystem::path& stat, TaskStat& out) {
  std::ifstream file(stat);
  std::string line;
  if (!std::getline(file, line)) return false;
  // The name may hold spaces and parentheses: the fields start after its last ')'.
  const size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return false;
  std::istringstream fields(line.substr(name_end + 1));
  std::string state, skip;
  fields >> state;
  for (int i = 0; i < 15; ++i) fields >> skip;  // up to the priority
  if (!(fields >> out.nice) || state.size() != 1) return false;
  out.state = state[0];
  return true;
}

// The threads ready to run now at this process's priority or above. A thread
// under a higher nice value (a build beside the tests) yields the core to
// ours within a tick, so it does not hold our games back.
inline long RunnableAtOurPriority() {
  errno = 0;
  const int own = getpriority(PRIO_PROCESS, 0);
  if (own == -1 && errno != 0) return 0;
  // Each entry in turn, stopping at an error: a process may end while it is read.
  auto each = [](const std::filesystem::path& dir, auto&& visit) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) visit(it->path());
  };
  long running = 0;
  each("/proc", [&](const std::filesystem::path& proc) {
    if (proc.filename().string().find_first_not_of("0123456789") != std::string::npos) return;
    each(proc / "task", [&](const std::filesystem::path& task) {
      TaskStat t;
      if (ReadTaskStat(task / "stat", t) && t.state == 'R' && t.nice <= own) ++running;
    });
  });
  return running;
}

// The threads ready to run per core now, this one left out, rounded up: a
// few samples. The clock two games take must fit the machine as it is when
// they start, not the last minute's average.
inline int RunQueueScaleNow() {
  const long cores = UsableCores();
  double sum = 0;
  for (int i = 0; i < 5; ++i) {
    if (i) usleep(20000);
    sum += static_cast<double>(std::max(0L, RunnableAtOurPriority() - 1));
  }
  return std::clamp(static_cast<int>(std::ceil(sum / 5 / static_cast<double>(cores))), 1, 16);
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
