// The controller service the pad samples: button bits and stick bytes built up
// from time-stamped input events that every host source posts through one call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace input {

// Our own controller layout; the pad manager maps it to the game's bits.
enum ControllerButton : uint32_t {
  kButtonUp = 0x0001,
  kButtonDown = 0x0002,
  kButtonLeft = 0x0004,
  kButtonRight = 0x0008,
  kButtonCross = 0x0010,
  kButtonCircle = 0x0020,
  kButtonSquare = 0x0040,
  kButtonTriangle = 0x0080,
  kButtonL = 0x0100,
  kButtonR = 0x0200,
  kButtonSelect = 0x0400,
  kButtonStart = 0x0800,
  kButtonHold = 0x1000,  // the console's hold switch
};
inline constexpr uint32_t kAllButtons = 0x1FFF;

inline constexpr uint8_t kStickCentre = 128;

// One reading of the controller: stick bytes 0..255, 128 at the centre,
// 0 = left / up.
struct ControllerSample {
  uint32_t buttons = 0;
  uint8_t stickX = kStickCentre;
  uint8_t stickY = kStickCentre;

  bool operator==(const ControllerSample&) const = default;
};

enum class EventKind : uint8_t {
  kButtonDown,  // value: the buttons going down
  kButtonUp,    // value: the buttons going up
  kStickX,      // value: 0..255
  kStickY,      // value: 0..255
};

struct InputEvent {
  uint64_t timeUs = 0;  // host monotonic clock; for profiling and logs only
  EventKind kind = EventKind::kButtonDown;
  uint32_t value = 0;
};

// Host monotonic time in microseconds, the stamp sources put on their events.
uint64_t NowMicros();

// The one road of input: the keyboard, the gamepad and the scripted source
// all post here. Any thread may post; the controller state sits behind a lock.
void PostEvent(const InputEvent& event);

// Sees every event before it reaches the controller state (a logger or a
// host-side recorder). Returning false drops the event. One hook at a time;
// null removes it.
using EventHook = bool (*)(const InputEvent& event, void* user);
void SetEventHook(EventHook hook, void* user);

// The controller is closed until the real pad opens it; a closed controller
// reads nothing.
void OpenController();
void CloseController();

// Fills up to `max` samples and returns how many were read: 0 when the
// controller is closed, else 1 (the state now). When a script is set, each
// read first plays the script's next sample in as events.
int ReadController(ControllerSample* out, int max);

// A sequence of per-read samples for tests and headless runs. The samples are
// copied; after the last one the controller keeps its state. An empty script
// (count 0) removes it.
void SetScript(const ControllerSample* samples, size_t count);
bool ScriptFinished();

// Back to all buttons up and the stick centred, with no script and no hook.
void ResetController();

}  // namespace input
