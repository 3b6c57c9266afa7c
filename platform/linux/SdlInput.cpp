// Keyboard and gamepad through SDL2's keyboard events and game-controller
// mapping, turned into our controller events with a changeable key map.
#include "platform/linux/SdlInput.h"

#include "platform/Input.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace input::sdl {
namespace {

// Turns SDL key, pad and window events into controller button and stick events. HandleEvent
// records what is held in one shared State, and PostButtons and PostKeyStick compare that with
// what was last posted and send only the difference. The key map comes from built-in defaults,
// changed by key map text, and replacing it releases held input first seen under the old one.
// Public functions take the State's lock; the helpers that receive a State expect it to be held
// already. Events have no effect until Activate has run.
enum StickKey : uint8_t { kStickLeft = 1, kStickRight = 2, kStickUp = 4, kStickDown = 8 };

// What one key does: controller buttons, or a push of the stick.
struct Binding {
  uint32_t buttons = 0;
  uint8_t stick = 0;
};

// The name is what key map text uses. Binding doubles as the action's identity in ParseKeyMap, so
// two actions with equal bindings would lose each other's keys. A null default is an unused slot.
struct Action {
  const char* name;
  Binding binding;
  std::array<const char*, 2> defaults;
};

const Action kActions[] = {
    {"up", {kButtonUp, 0}, {"Up", "W"}},
    {"down", {kButtonDown, 0}, {"Down", "S"}},
    {"left", {kButtonLeft, 0}, {"Left", "A"}},
    {"right", {kButtonRight, 0}, {"Right", "D"}},
    {"cross", {kButtonCross, 0}, {"X", "K"}},
    {"circle", {kButtonCircle, 0}, {"C", "L"}},
    {"square", {kButtonSquare, 0}, {"Z", "J"}},
    {"triangle", {kButtonTriangle, 0}, {"V", "I"}},
    {"l", {kButtonL, 0}, {"Q", nullptr}},
    {"r", {kButtonR, 0}, {"E", nullptr}},
    {"select", {kButtonSelect, 0}, {"Backspace", "Right Shift"}},
    {"start", {kButtonStart, 0}, {"Return", "Space"}},
    {"hold", {kButtonHold, 0}, {nullptr, nullptr}},
    {"stick_left", {0, kStickLeft}, {"F", "Keypad 4"}},
    {"stick_right", {0, kStickRight}, {"H", "Keypad 6"}},
    {"stick_up", {0, kStickUp}, {"T", "Keypad 8"}},
    {"stick_down", {0, kStickDown}, {"G", "Keypad 2"}},
};

// A trigger pulled past a third of its travel counts as the shoulder button.
constexpr int kTriggerThreshold = 0x2AAA;

using KeyMap = std::map<SDL_Scancode, Binding>;

struct State {
  std::mutex lock;  // the pump and a settings reload may be on different threads
  bool active = false;
  bool controllerSystem = false;
  KeyMap keys;
  std::set<SDL_Scancode> heldKeys;
  // Keyed by pad as well as button, so two pads holding the same button are tracked apart.
  std::set<std::pair<SDL_JoystickID, int>> heldPadButtons;
  uint32_t triggerButtons = 0;
  std::vector<SDL_GameController*> pads;
  // Kept separately from the held sets, so releases can still be worked out after those sets are
  // cleared or the key map has changed.
  uint32_t posted = 0;  // buttons as last posted
  // The position last posted for keys alone; pad stick motion does not update it.
  int keyStickX = kStickCentre, keyStickY = kStickCentre;
};

State& Get() {
  static State s;
  return s;
}

KeyMap DefaultMap() {
  KeyMap m;
  for (const Action& a : kActions)
    for (const char* k : a.defaults)
      if (k) m[SDL_GetScancodeFromName(k)] = a.binding;
  return m;
}

// Buttons without a counterpart give 0, so holding one changes nothing in the posted union.
uint32_t PadButtonBits(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return kButtonCross;
    case SDL_CONTROLLER_BUTTON_B: return kButtonCircle;
    case SDL_CONTROLLER_BUTTON_X: return kButtonSquare;
    case SDL_CONTROLLER_BUTTON_Y: return kButtonTriangle;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return kButtonL;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return kButtonR;
    case SDL_CONTROLLER_BUTTON_BACK: return kButtonSelect;
    case SDL_CONTROLLER_BUTTON_START: return kButtonStart;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return kButtonUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return kButtonDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kButtonLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kButtonRight;
    default: return 0;
  }
}

// SDL's axis range -32768..32767 onto the stick byte, 0 -> 128.
uint32_t AxisToByte(int value) { return static_cast<uint32_t>((value + 32768) >> 8); }

// Keys and pad buttons may share a button: post only the change of the union,
// so letting go of one never releases a button the other still holds.
void PostButtons(State& s) {
  // Rebuilds the union from scratch out of the triggers, keys and pad buttons. The caller holds
  // s.lock.
  uint32_t now = s.triggerButtons;
  for (SDL_Scancode k : s.heldKeys) {
    auto it = s.keys.find(k);
    if (it != s.keys.end()) now |= it->second.buttons;
  }
  for (const auto& held : s.heldPadButtons) now |= PadButtonBits(held.second);
  const uint64_t t = NowMicros();
  // EventKind::kButtonUp means a release, unlike the direction button kButtonUp in the action
  // table. Releases go out before presses, both with the same timestamp.
  if (uint32_t up = s.posted & ~now) PostEvent({t, EventKind::kButtonUp, up});
  if (uint32_t down = now & ~s.posted) PostEvent({t, EventKind::kButtonDown, down});
  s.posted = now;
}

void PostKeyStick(State& s) {
  uint8_t push = 0;
  for (SDL_Scancode k : s.heldKeys) {
    auto it = s.keys.find(k);
    if (it != s.keys.end()) push |= it->second.stick;
  }
  // The bool parameters reduce the differing mask bits to true or false, so left and right held
  // together compare equal and give the centre, as does neither. Left alone gives 0, right alone
  // 255.
  auto axis = [](bool low, bool high) { return low == high ? int{kStickCentre} : low ? 0 : 255; };
  const int x = axis(push & kStickLeft, push & kStickRight);
  const int y = axis(push & kStickUp, push & kStickDown);
  const uint64_t t = NowMicros();
  // Posting only on a change keeps an ordinary button key from recentring a stick that a pad is
  // pushing.
  if (x != s.keyStickX) PostEvent({t, EventKind::kStickX, static_cast<uint32_t>(x)});
  if (y != s.keyStickY) PostEvent({t, EventKind::kStickY, static_cast<uint32_t>(y)});
  s.keyStickX = x;
  s.keyStickY = y;
}

// Forgets what is held and posts the matching releases. A key still physically down stays released
// until a fresh press, because HandleEvent ignores its repeats.
void ReleaseAll(State& s) {
  s.heldKeys.clear();
  s.heldPadButtons.clear();
  s.triggerButtons = 0;
  PostButtons(s);
  PostKeyStick(s);
}

// Takes a device index, while ClosePad takes an instance id; SDL numbers the two differently, so
// they can't be swapped.
void OpenPad(State& s, int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) s.pads.push_back(pad);
}

void ClosePad(State& s, SDL_JoystickID id) {
  for (auto it = s.pads.begin(); it != s.pads.end(); ++it) {
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == id) {
      SDL_GameControllerClose(*it);
      s.pads.erase(it);
      break;
    }
  }
  // Releases what this pad held even if no button-up arrived for it; other pads and the keys keep
  // theirs.
  std::erase_if(s.heldPadButtons, [id](const auto& held) { return held.first == id; });
  PostButtons(s);
}

// Strips '\r' too, since LoadKeyMap reads in binary mode and lines may end in "\r\n". Text of
// nothing but blanks gives an empty string.
std::string Trim(std::string_view v) {
  size_t b = v.find_first_not_of(" \t\r");
  size_t e = v.find_last_not_of(" \t\r");
  return b == std::string_view::npos ? std::string() : std::string(v.substr(b, e - b + 1));
}

// Ignores case, so "Cross" finds "cross". The pointer refers to the static table and stays valid.
const Action* FindAction(const std::string& name) {
  for (const Action& a : kActions)
    if (SDL_strcasecmp(a.name, name.c_str()) == 0) return &a;
  return nullptr;
}

}  // namespace

bool ParseKeyMap(std::string_view text, std::string* error) {
  State& s = Get();
  KeyMap map;
  {
    std::lock_guard<std::mutex> g(s.lock);
    // Edits start from the current map, so actions the text does not mention keep their keys.
    map = s.keys.empty() ? DefaultMap() : s.keys;
  }
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    if (error) *error = "key map line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    // Counts blank and comment lines too, so the number in an error matches the text.
    ++lineNo;
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    // Only the first '=' splits the line, so the key named "=" can itself be bound.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return fail("expected \"action = keys\"");
    const std::string name = Trim(std::string_view(line).substr(0, eq));
    const Action* action = FindAction(name);
    if (!action) return fail("unknown action \"" + name + "\"");
    std::vector<SDL_Scancode> codes;
    std::istringstream list(line.substr(eq + 1));
    for (std::string key; std::getline(list, key, ',');) {
      key = Trim(key);
      // Skipping empty items is what makes "l =" a valid line that leaves the action without keys.
      if (key.empty()) continue;
      SDL_Scancode code = SDL_GetScancodeFromName(key.c_str());
      if (code == SDL_SCANCODE_UNKNOWN) return fail("unknown key \"" + key + "\"");
      codes.push_back(code);
    }
    // Drops the action's old keys before adding the new ones. With the defaults, "circle = X"
    // removes C and L and moves X over from cross, which keeps K. A key has one binding, so the
    // later line wins.
    std::erase_if(map, [&](const auto& entry) {
      return entry.second.buttons == action->binding.buttons && entry.second.stick == action->binding.stick;
    });
    for (SDL_Scancode code : codes) map[code] = action->binding;
  }
  // Reached only when each line parsed, so an error above leaves the live map as it was.
  std::lock_guard<std::mutex> g(s.lock);
  s.keys = std::move(map);
  ReleaseAll(s);
  return true;
}

// Must be called without the State's lock, as ParseKeyMap takes it and std::mutex is not
// recursive. A null path fails like a file that can't be opened.
bool LoadKeyMap(const char* path, std::string* error) {
  std::ifstream f(path ? path : "", std::ios::binary);
  if (!f) {
    if (error) *error = std::string("cannot open key map \"") + (path ? path : "") + "\"";
    return false;
  }
  std::ostringstream text;
  text << f.rdbuf();
  return ParseKeyMap(text.str(), error);
}

void SetDefaultKeyMap() {
  State& s = Get();
  std::lock_guard<std::mutex> g(s.lock);
  s.keys = DefaultMap();
  ReleaseAll(s);
}

bool Activate() {
  State& s = Get();
  {
    std::lock_guard<std::mutex> g(s.lock);
    // A repeated call starts nothing again and returns the stored gamepad result.
    if (s.active) return s.controllerSystem;
    if (s.keys.empty()) s.keys = DefaultMap();
    // The lock ends with this block because LoadKeyMap below takes it again.
    s.active = true;
  }
  // The key map file is a host setting, named by the environment.
  if (const char* path = std::getenv("VOSK_KEYMAP")) {
    std::string error;
    if (!LoadKeyMap(path, &error)) std::fprintf(stderr, "vosk: %s; default keys kept\n", error.c_str());
  }
  std::lock_guard<std::mutex> g(s.lock);
  s.controllerSystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (s.controllerSystem)
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(s, i);
  return s.controllerSystem;
}

void Deactivate() {
  State& s = Get();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.active) return;
  // Releases are posted first, so the game is not left with buttons down. The pads are then closed
  // before their subsystem quits. The key map stays for a later Activate.
  ReleaseAll(s);
  for (SDL_GameController* pad : s.pads) SDL_GameControllerClose(pad);
  s.pads.clear();
  if (s.controllerSystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  s.controllerSystem = false;
  s.active = false;
}

bool IsActive() {
  State& s = Get();
  std::lock_guard<std::mutex> g(s.lock);
  return s.active;
}

bool HandleEvent(const SDL_Event& e) {
  State& s = Get();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.active) return false;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Scancode code = e.key.keysym.scancode;
      // Unbound keys are reported as not handled, leaving them to the caller.
      if (!s.keys.count(code)) return false;
      if (e.type == SDL_KEYDOWN) {
        if (e.key.repeat) return true;  // the game derives its own repeat
        s.heldKeys.insert(code);
      } else {
        s.heldKeys.erase(code);
      }
      PostButtons(s);
      PostKeyStick(s);
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
      s.heldPadButtons.insert({e.cbutton.which, e.cbutton.button});
      PostButtons(s);
      return true;
    case SDL_CONTROLLERBUTTONUP:
      s.heldPadButtons.erase({e.cbutton.which, e.cbutton.button});
      PostButtons(s);
      return true;
    case SDL_CONTROLLERAXISMOTION: {
      const int v = e.caxis.value;
      switch (e.caxis.axis) {
        // Pad motion is posted directly, so between the pad and the keys the latest change decides
        // the stick.
        case SDL_CONTROLLER_AXIS_LEFTX: PostEvent({NowMicros(), EventKind::kStickX, AxisToByte(v)}); return true;
        case SDL_CONTROLLER_AXIS_LEFTY: PostEvent({NowMicros(), EventKind::kStickY, AxisToByte(v)}); return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
          const uint32_t bit = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? kButtonL : kButtonR;
          // The comparison is strict: 10922 (0x2AAA) still counts as released and 10923 as
          // pressed.
          s.triggerButtons = v > kTriggerThreshold ? (s.triggerButtons | bit) : (s.triggerButtons & ~bit);
          PostButtons(s);
          return true;
        }
        default: return false;
      }
    }
    case SDL_CONTROLLERDEVICEADDED:
      // Without the gamepad side the event is still reported as handled, but no pad is opened.
      if (s.controllerSystem) OpenPad(s, e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      ClosePad(s, e.cdevice.which);
      return true;
    case SDL_WINDOWEVENT:
      // Keys let go while another window had the focus never send their up.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll(s);
      return false;
    default: return false;
  }
}

}  // namespace input::sdl
