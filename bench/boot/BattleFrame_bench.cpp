// One enemy's cost in the battle frame: map 0 of the sample disc with the
// hero swinging its chain (the battle walk), run in this process without
// enemies and with N of a kind spawned in a ring around the hero. The game
// thread's CPU time of frames 101..400 is split at the frame loop's steps:
// the logic step (CMProcMng::Step), the display lists (CMProcMng::Draw) and
// the rest of the frame, raster included. Each counter is the difference
// of the two scenes over N, per frame: the goal is 0.05 ms for a common
// enemy (kind 0x23) and 0.15 ms for a large one (kind 0x59).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "boot/GameMain.h"
#include "boot/Options.h"
#include "core/CMFileMng.h"

namespace {

constexpr uint32_t kFrom = 100, kFrames = 400;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The game thread's time in each part of the frame, frames kFrom + 1 to
// kFrames - 1 (the last frame's end is not seen).
struct Split {
  uint32_t frame = 0;
  double mark = 0;
  int part = -1;  // 0 logic, 1 lists, 2 the rest
  double seconds[3] = {0, 0, 0};
  void Enter(int next) {
    const double now = ThreadSeconds();
    if (part >= 0 && frame > kFrom && frame < kFrames) seconds[part] += now - mark;
    mark = now, part = next;
  }
};

void OnStep(const char* step, void* user) {
  auto* s = static_cast<Split*>(user);
  if (std::strcmp(step, "CMAdhocLink::Update") == 0) {
    s->Enter(2);
    ++s->frame;
  } else if (std::strcmp(step, "CMProcMng::Step") == 0) {
    s->Enter(0);
  } else if (std::strcmp(step, "CMProcMng::Draw") == 0) {
    s->Enter(1);
  } else if (std::strcmp(step, "CMFileMng::Service") == 0) {
    s->Enter(2);
  }
}

// Milliseconds per frame of each part with n enemies of kind, or false. The
// game runs in a child process of its own: a run in this process would start
// from what the last one left.
bool Scene(int n, const char* kind, const std::string& host, double ms[3]) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(fds[0]);
    // The game's own lines (frames, hash) are not the benchmark's.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(2);
    Options o;
    o.frames = kFrames;
    o.headless = true;
    o.mapNo = 0;
    o.replay = VOSK_SAMPLE_WALKS "/battle.keys";
    for (int i = 0; i < n; ++i) {
      const double a = 6.2831853 * i / n + 0.3;
      char spawn[64];
      std::snprintf(spawn, sizeof spawn, "%s@%.2f,-0.16,%.2f", kind, 70.56 + 45 * std::cos(a),
                    526.71 + 45 * std::sin(a));
      o.spawns.push_back(spawn);
    }
    if (!SetUpFileDevices(VOSK_SAMPLE_DISC_IMAGE, host, host + "/ms")) _exit(1);
    Split split;
    SetBootStepHook(OnStep, &split);
    const int status = RunGame(o);
    SetBootStepHook(nullptr, nullptr);
    if (status != 0 || split.frame < kFrames) _exit(1);
    double out[3];
    for (int i = 0; i < 3; ++i) out[i] = split.seconds[i] * 1000.0 / (kFrames - kFrom - 1);
    _exit(write(fds[1], out, sizeof out) == sizeof out ? 0 : 1);
  }
  close(fds[1]);
  const bool got = read(fds[0], ms, 3 * sizeof(double)) == 3 * sizeof(double);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_OneEnemyInTheBattleFrame(benchmark::State& state, const char* kind) {
  const int n = static_cast<int>(state.range(0));
  const std::string host = (std::filesystem::temp_directory_path() / "vosk-battle-bench").string();
  std::filesystem::create_directories(host + "/ms");
  double sum[3] = {0, 0, 0};
  int rounds = 0;
  for (auto _ : state) {
    // The two scenes take turns, so a change in the machine's load touches both.
    double none[3], with[3];
    if (!Scene(0, kind, host, none) || !Scene(n, kind, host, with)) {
      state.SkipWithError("the game did not run its frames");
      break;
    }
    for (int i = 0; i < 3; ++i) sum[i] += (with[i] - none[i]) / n;
    ++rounds;
  }
  if (rounds == 0) return;
  state.counters["logic_ms"] = sum[0] / rounds;
  state.counters["lists_ms"] = sum[1] / rounds;
  state.counters["raster_and_rest_ms"] = sum[2] / rounds;
  state.counters["enemy_ms"] = (sum[0] + sum[1] + sum[2]) / rounds;
}
BENCHMARK_CAPTURE(BM_OneEnemyInTheBattleFrame, common, "0x23")->Arg(1)->Arg(6)->Iterations(5)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_OneEnemyInTheBattleFrame, large, "0x59")->Arg(1)->Iterations(5)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
