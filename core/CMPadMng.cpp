// The pad manager, its four sources and the pad slots; key recording and
// replay are in CMPadMng_keys.cpp, the key files in CMPadMng_file.cpp.
#include "core/CMPadMng.h"

#include "core/CMPadMng_local.h"
#include "core/CMSystemConfig.h"
#include "platform/Input.h"

#include <cstring>

namespace {

// Derives the edges and the auto-repeat from current and previous. A button in kPadRepeatMask
// shows in repeat on the update it goes down, again six updates later, then every second update
// while held. Held buttons outside the mask show every time. The group has one timer, so a new
// press of a masked button restarts the delay for the others held.
void UpdateGroup(CMPadGroup& g) {
  const uint16_t changed = g.current ^ g.previous;
  // From previous 0110 to current 0011, changed is 0101, pressed 0001 and released 0100.
  g.pressed = changed & g.current;
  g.released = changed & ~g.current;
  g.repeatTimer = static_cast<uint16_t>(g.repeatTimer - 1);
  g.repeat = g.current;
  const bool newRepeat = (g.pressed & kPadRepeatMask) != 0;
  if (!newRepeat && g.repeatTimer != 0) {
    g.repeat = g.current & static_cast<uint16_t>(~kPadRepeatMask);
  } else {
    g.repeatTimer = newRepeat ? 6 : 2;
  }
}

// The display manager's RequestPowerTick, installed by the start-up with
// SetPadPowerTickHook; without it (tests, tools) stick movement asks nothing.
int NoPowerTick() { return 0; }

CMPadPowerTickFn g_powerTick = NoPowerTick;


class CMPadMngImp final : public CMPadMng {
 public:
  CMPadSource* GetSource(int kind) override {
    switch (kind) {
      case 1: return &null_;
      case 2: return &external_[0];
      case 3: return &external_[1];
      default: return &psp_;
    }
  }

  // The built-in sources go first, so a slot source that reads one of them finds this update's
  // state.
  void Update() override {
    psp_.Update();
    external_[0].Update();
    external_[1].Update();
    for (CMPadSource* s : g_padSlots)
      if (s) s->Update();
  }

  // Only stores the value; it reaches the pad state at the next Update and stays until it is
  // replaced. Kinds other than 2 and 3 are ignored.
  void SetExternalButtons(int kind, uint16_t buttons) override {
    if (CMPadSourceExternal* e = External(kind)) e->SetStoredButtons(buttons);
  }

  void SetExternalStick(int kind, int8_t x, int8_t y) override {
    if (CMPadSourceExternal* e = External(kind)) e->SetStoredStick(x, y);
  }

 private:
  CMPadSourceExternal* External(int kind) {
    return kind == 2 || kind == 3 ? &external_[kind - 2] : nullptr;
  }

  CMPadSourcePsp psp_;
  CMPadSourceNull null_;
  CMPadSourceExternal external_[2];
};

CMPadMngImp* g_padMng = nullptr;
// A fixed buffer: the path may be set before the game heap exists.
char g_keyFilePath[kPadKeyFilePathSize] = "host0:VoskKeyData.bin";

bool ValidSlot(int slot) { return slot >= 0 && slot < kPadSlots; }

}  // namespace

CMPadSource* g_padSlots[kPadSlots] = {};

// Must run before current is overwritten, or FinishUpdate would compare the new state with itself
// and find no edges.
void CMPadState::BeginUpdate() {
  buttons.previous = buttons.current;
  directions.previous = directions.current;
}

void CMPadState::FinishUpdate() {
  UpdateGroup(buttons);
  UpdateGroup(directions);
}

// Turns a tilt of 64 or more either way into a direction, negative y being up; 63 adds nothing. It
// adds to directions alone, so buttons still tells the real pad keys from the stick, and it must
// follow the assignment of directions.current.
void CMPadState::AddStickDirections() {
  if (stickX < -63) {
    directions.current |= kPadLeft;
  } else if (stickX >= 64) {
    directions.current |= kPadRight;
  }
  if (stickY < -63) {
    directions.current |= kPadUp;
  } else if (stickY >= 64) {
    directions.current |= kPadDown;
  }
}

CMPadSourcePsp::CMPadSourcePsp() { input::OpenController(); }

CMPadSourcePsp::~CMPadSourcePsp() { input::CloseController(); }

void CMPadSourcePsp::Update() {
  BeginUpdate();
  uint16_t word = 0;
  input::ControllerSample samples[8];
  if (input::ReadController(samples, 8) > 0) {
    const input::ControllerSample& s = samples[0];
    struct Map {
      uint32_t from;
      uint16_t to;
    };
    static constexpr Map kMap[] = {
        {input::kButtonUp, kPadUp},         {input::kButtonDown, kPadDown},   {input::kButtonLeft, kPadLeft},
        {input::kButtonRight, kPadRight},   {input::kButtonTriangle, kPadTriangle},
        {input::kButtonSquare, kPadSquare}, {input::kButtonL, kPadL},         {input::kButtonR, kPadR},
        {input::kButtonHold, kPadHold},     {input::kButtonSelect, kPadSelect}, {input::kButtonStart, kPadStart},
    };
    for (const Map& m : kMap)
      if (s.buttons & m.from) word |= m.to;
    // Looked up on every update, so a language change swaps confirm and cancel at the next one.
    const bool crossConfirms = CrossConfirms(GetSystemConfig()->GetLanguage());
    if (s.buttons & input::kButtonCross) word |= crossConfirms ? kPadConfirm : kPadCancel;
    if (s.buttons & input::kButtonCircle) word |= crossConfirms ? kPadCancel : kPadConfirm;

    directions.current = word;
    // Hold centres the stick, so it gives no directions and no power tick.
    if (word & kPadHold) {
      stickX = 0;
      stickY = 0;
    } else {
      // Moves the centre from 128 to 0: raw 0 becomes -128, 128 becomes 0 and 255 becomes 127.
      stickX = static_cast<int8_t>(s.stickX + 128);
      stickY = static_cast<int8_t>(s.stickY + 128);
    }
    AddStickDirections();
    // This threshold is far below the 64 of AddStickDirections, so a slight tilt calls the hook
    // without giving a direction.
    if (stickX < -15 || stickX > 15 || stickY < -15 || stickY > 15) g_powerTick();
  }
  buttons.current = word;
  FinishUpdate();
}

void CMPadSourceNull::Update() {
  BeginUpdate();
  buttons.current = 0;
  directions.current = 0;
  FinishUpdate();
}

void CMPadSourceExternal::Update() {
  BeginUpdate();
  buttons.current = storedButtons_;
  directions.current = storedButtons_;
  stickX = storedX_;
  stickY = storedY_;
  AddStickDirections();
  FinishUpdate();
}

void CreatePadMng() {
  if (!g_padMng) g_padMng = new CMPadMngImp;
}

void DestroyPadMng() {
  delete g_padMng;
  g_padMng = nullptr;
}

CMPadMng* GetPadMng() { return g_padMng; }

// An open slot's source takes precedence; otherwise the slot number serves as the source kind, so
// slot 0 reads the controller and slot 2 the first external source. A slot out of range gets the
// null source, and null comes back only while there is no manager.
CMPadState* GetPadState(int slot) {
  if (!g_padMng) return nullptr;
  if (!ValidSlot(slot)) return g_padMng->GetSource(1);
  if (g_padSlots[slot]) return g_padSlots[slot];
  return g_padMng->GetSource(slot);
}

void OpenPadSlot(int slot, int kind) {
  if (!ValidSlot(slot)) return;
  CMPadSource* source = nullptr;
  switch (kind) {
    case kPadSlotRecord: source = new CMPadRecorderFile; break;
    case kPadSlotReplayHost: source = NewPadPlayerFromHost(g_keyFilePath); break;
    case kPadSlotReplayDisc: source = NewPadPlayerFromDisc(kPadReplayFile); break;
    default: return;
  }
  // The new source is made before the old one is closed, so an unknown kind or a failed open
  // leaves the slot as it was.
  if (!source) return;
  // A source already in the slot is closed first, so a recorder still writes.
  ClosePadSlot(slot);
  g_padSlots[slot] = source;
}

void ClosePadSlot(int slot) {
  if (!ValidSlot(slot)) return;
  CMPadSource* source = g_padSlots[slot];
  // Emptied before the delete, so GetPadState cannot return a source that is being destroyed.
  g_padSlots[slot] = nullptr;
  delete source;
}

bool SetPadKeyFilePath(const char* path) {
  if (!path) path = kPadHostKeyFile;
  const size_t n = std::strlen(path);
  // A path that is empty or leaves no room for the terminator is refused whole, and the previous
  // path stays.
  if (n == 0 || n >= sizeof g_keyFilePath) return false;
  std::memcpy(g_keyFilePath, path, n + 1);
  return true;
}

const char* GetPadKeyFilePath() { return g_keyFilePath; }

// Null puts the do-nothing function back, so the controller update can call the hook unchecked.
void SetPadPowerTickHook(CMPadPowerTickFn fn) { g_powerTick = fn ? fn : NoPowerTick; }

bool CrossConfirms(int language) {
  // The range test relies on the order of the language constants: whatever lies from kBritish to
  // kSpanish confirms with cross, and the rest, US English apart, with circle.
  return language == CMSystemConfig::kUsEnglish || (language >= CMSystemConfig::kBritish && language <= CMSystemConfig::kSpanish);
}
