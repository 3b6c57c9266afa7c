// Module loading on a host that needs no modules: ids only, failures on demand.
#include "platform/Module.h"

#include <mutex>
#include <set>

namespace modules {
namespace {

// Hands out integer ids in place of real modules and remembers which are loaded. Load, start, stop
// and unload share one locked state: each counts its call, uses up a scripted failure if one is
// set, and only then looks at its argument. FailNext scripts the failures.
constexpr int kOps = static_cast<int>(Op::kCount);

struct State {
  std::mutex lock;
  int failures[kOps] = {};
  uint32_t calls[kOps] = {};
  std::set<int> loaded;
  int nextId = 1;
};

State& S() {
  static State s;
  return s;
}

// Counts the call; true when it is scripted to fail.
bool Fails(State& s, Op op) {
  int i = static_cast<int>(op);
  s.calls[i]++;
  if (s.failures[i] == 0) return false;
  s.failures[i]--;
  return true;
}

}  // namespace

int LoadModule(const char* path) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  // Fails runs first, so a null path is still counted and can use up a scripted failure; neither
  // case consumes an id.
  if (Fails(s, Op::kLoad) || !path) return -1;
  int id = s.nextId++;
  s.loaded.insert(id);
  return id;
}

int StartModule(int id) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (Fails(s, Op::kStart) || !s.loaded.count(id)) return -1;
  return 0;
}

int StopModule(int id) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (Fails(s, Op::kStop) || !s.loaded.count(id)) return -1;
  return 0;
}

int UnloadModule(int id) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  // A scripted failure skips the erase, so the module stays loaded and a later unload can succeed.
  if (Fails(s, Op::kUnload) || !s.loaded.erase(id)) return -1;
  return 0;
}

void FailNext(Op op, int times) {
  std::lock_guard<std::mutex> g(S().lock);
  S().failures[static_cast<int>(op)] = times < 0 ? 0 : times;
}

uint32_t CallCount(Op op) {
  std::lock_guard<std::mutex> g(S().lock);
  return S().calls[static_cast<int>(op)];
}

int LoadedCount() {
  std::lock_guard<std::mutex> g(S().lock);
  return static_cast<int>(S().loaded.size());
}

void Reset() {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  for (int i = 0; i < kOps; ++i) s.failures[i] = 0, s.calls[i] = 0;
  // nextId is kept, so ids from before the reset are not handed out again.
  s.loaded.clear();
}

}  // namespace modules
