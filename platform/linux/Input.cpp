// The controller state and the event road every host input source posts to,
// with the scripted source that tests and headless runs feed.
#include "platform/Input.h"

#include <chrono>
#include <mutex>
#include <vector>

namespace input {
namespace {

// Sources post from the event pump, the pad reads on the game thread.
struct Controller {
  std::mutex lock;
  ControllerSample state;
  bool open = false;
  EventHook hook = nullptr;
  void* hookUser = nullptr;
  std::vector<ControllerSample> script;
  size_t scriptNext = 0;
};

Controller& Get() {
  static Controller c;
  return c;
}

void ApplyLocked(Controller& c, const InputEvent& e) {
  switch (e.kind) {
    case EventKind::kButtonDown: c.state.buttons |= e.value & kAllButtons; break;
    case EventKind::kButtonUp: c.state.buttons &= ~e.value; break;
    case EventKind::kStickX: c.state.stickX = static_cast<uint8_t>(e.value > 255 ? 255 : e.value); break;
    case EventKind::kStickY: c.state.stickY = static_cast<uint8_t>(e.value > 255 ? 255 : e.value); break;
  }
}

// Turns the difference between the state and the next scripted sample into
// events, so a script travels the same road as a keyboard.
void PlayScriptStep() {
  Controller& c = Get();
  ControllerSample now, next;
  {
    std::lock_guard<std::mutex> g(c.lock);
    if (c.scriptNext >= c.script.size()) return;
    now = c.state;
    next = c.script[c.scriptNext++];
  }
  const uint64_t t = NowMicros();
  const uint32_t down = next.buttons & ~now.buttons & kAllButtons;
  const uint32_t up = now.buttons & ~next.buttons;
  if (up) PostEvent({t, EventKind::kButtonUp, up});
  if (down) PostEvent({t, EventKind::kButtonDown, down});
  if (next.stickX != now.stickX) PostEvent({t, EventKind::kStickX, next.stickX});
  if (next.stickY != now.stickY) PostEvent({t, EventKind::kStickY, next.stickY});
}

}  // namespace

uint64_t NowMicros() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void PostEvent(const InputEvent& event) {
  Controller& c = Get();
  EventHook hook;
  void* user;
  {
    std::lock_guard<std::mutex> g(c.lock);
    hook = c.hook;
    user = c.hookUser;
  }
  // The hook runs unlocked so it may post events of its own.
  if (hook && !hook(event, user)) return;
  std::lock_guard<std::mutex> g(c.lock);
  ApplyLocked(c, event);
}

void SetEventHook(EventHook hook, void* user) {
  Controller& c = Get();
  std::lock_guard<std::mutex> g(c.lock);
  c.hook = hook;
  c.hookUser = user;
}

void OpenController() {
  Controller& c = Get();
  std::lock_guard<std::mutex> g(c.lock);
  c.open = true;
}

void CloseController() {
  Controller& c = Get();
  std::lock_guard<std::mutex> g(c.lock);
  c.open = false;
}

int ReadController(ControllerSample* out, int max) {
  if (!out || max <= 0) return 0;
  Controller& c = Get();
  {
    std::lock_guard<std::mutex> g(c.lock);
    if (!c.open) return 0;
  }
  PlayScriptStep();
  std::lock_guard<std::mutex> g(c.lock);
  out[0] = c.state;
  return 1;
}

void SetScript(const ControllerSample* samples, size_t count) {
  Controller& c = Get();
  std::lock_guard<std::mutex> g(c.lock);
  c.script.assign(samples, samples + (samples ? count : 0));
  c.scriptNext = 0;
}

bool ScriptFinished() {
  Controller& c = Get();
  std::lock_guard<std::mutex> g(c.lock);
  return c.scriptNext >= c.script.size();
}

void ResetController() {
  Controller& c = Get();
  std::lock_guard<std::mutex> g(c.lock);
  c.state = ControllerSample{};
  c.hook = nullptr;
  c.hookUser = nullptr;
  c.script.clear();
  c.scriptNext = 0;
}

}  // namespace input
