// Field play's test world: the title world (disc folder, pad, process manager
// with its save image), a music stack that records, the player stand-in, the
// field play stand-ins, and an event manager whose answers a test sets; all
// calls go into one log.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "TitleFixture.h"
#include "core/CMBitStream.h"
#include "core/CMCallLog.h"
#include "flow/CMEventMng.h"
#include "flow/CODataMenuProc.h"
#include "flow/COFieldGameProcImp.h"
#include "tests/common/EventMngDouble.h"
#include "tests/common/FieldPlayStandIn.h"
#include "tests/common/ValObjStandIn.h"

namespace fieldplaytest {

// What the test's menus answer.
struct MenuScript {
  // Exec drains these first, so the frame count below stands still until the queue is empty.
  std::deque<uint32_t> dataCodes;  // the data menu's answers while open
  // With 40, the first 39 counted Exec calls after Open answer 0 and the 40th answers 1, as does
  // each later one until the menu closes or reopens.
  int32_t dataFrames = 40;         // then it answers 1 (closed) after these
  std::deque<uint32_t> versusCodes;
  // Not owned: the newest menu enters itself here, and its destructor clears the entry only if it
  // is still its own.
  class RecordingDataMenu* dataMenu = nullptr;
  // Must be set before a recording menu is made or driven, since the menus use it without a null
  // check.
  CMCallLog* log = nullptr;
};
inline MenuScript& Menus() {
  static MenuScript script;
  return script;
}

class RecordingDataMenu final : public CODataMenuProc {
 public:
  RecordingDataMenu() { Menus().dataMenu = this; }
  ~RecordingDataMenu() override {
    if (Menus().dataMenu == this) Menus().dataMenu = nullptr;
  }
  uint32_t Exec() override {
    // A closed menu uses up neither a scripted code nor a frame.
    if (!open) return 0;
    if (!Menus().dataCodes.empty()) return FieldPlayNextCode(Menus().dataCodes);
    return ++frames >= Menus().dataFrames ? 1 : 0;
  }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
  void SetLeaving(uint8_t flag) override { Menus().log->Add("menu.SetLeaving(%d)", flag); }
  bool IsBackdropActive() override { return open; }
  bool IsBackdropFull() override { return false; }
  bool IsOpen() override { return open; }
  int32_t HandleInput() override { return 0; }
  // Restarts the frame count but keeps any codes still queued.
  void Open() override {
    open = true;
    frames = 0;
    Menus().log->Add("menu.Open()");
  }
  void Close() override {
    open = false;
    Menus().log->Add("menu.Close()");
  }
  void Reset() override {
    open = false;
    Menus().log->Add("menu.Reset()");
  }
  void StartLoad() override {}
  void StartSave() override {}
  int32_t PollSaveOutcome() override { return 0; }
  void ReturnToMenu() override {}
  bool open = false;
  int32_t frames = 0;
};

// Creation and deletion are logged, so a test can check the menu's lifetime against the other
// logged calls.
class RecordingVersusMenu final : public CMProc {
 public:
  RecordingVersusMenu() { Menus().log->Add("versus.Create()"); }
  ~RecordingVersusMenu() override { Menus().log->Add("versus.Delete()"); }
  uint32_t Exec() override { return FieldPlayNextCode(Menus().versusCodes); }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
};

// Keeps its calls in its own list, not in the shared log, so their order relative to logged calls
// can't be read from either.
class RecordingMusic final : public CMBgmStack {
 public:
  void Load(int32_t i) override { calls.push_back("Load(" + std::to_string(i) + ")"); }
  void Play(int32_t i) override { calls.push_back("Play(" + std::to_string(i) + ")"); }
  void FadeOut(int32_t f) override { calls.push_back("FadeOut(" + std::to_string(f) + ")"); }
  void UnloadCurrent() override {}
  void PopTo(int32_t level) override { calls.push_back("PopTo(" + std::to_string(level) + ")"); }
  std::vector<std::string> calls;
  // Hands the new stack from the captureless factory to SetUp.
  static inline RecordingMusic* last = nullptr;
};

class FieldPlayWorld : public titletest::TitleWorld {
 protected:
  void SetUp() override {
    TitleWorld::SetUp();
    // A process manager whose music stack records.
    CMProcMng::Destroy();
    // Bound between Destroy and Create, so that the new process manager gets the recording stack.
    BindSoundStacks([]() -> CMBgmStack* { return RecordingMusic::last = new RecordingMusic; },
                    []() -> CMSeBankStack* { return new CMSeBankStackImp; });
    CMProcMng::Create();
    music = RecordingMusic::last;
    FieldPlayStandIns().Reset();
    FieldPlayStandIns().log = &log;
    // Drops codes left by an earlier test; it also nulls the log, so the log is set afterwards.
    Menus() = MenuScript{};
    Menus().log = &log;
    CMFieldPlayLinks menus = FieldPlayLinksStandIn();
    menus.makeDataMenu = []() -> CODataMenuProc* { return new RecordingDataMenu; };
    menus.makeVersusMenu = []() -> CMProc* { return new RecordingVersusMenu; };
    menus.setHudMode = [](int32_t mode) {
      if (Menus().log) Menus().log->Add("hud.Mode(%d)", mode);
    };
    BindFieldPlay(menus);
    player = CreatePlayerStandIn();
    events = new CMEventMngDouble(&log);
    // The fixture never deletes the double itself; a test that destroys the manager early should
    // null `events`, as SampleWayBack does.
    CMEventMng::Adopt(events);
  }
  void TearDown() override {
    CMEventMng::Destroy();
    DestroyPlayerStandIn();
    FieldPlayStandIns().log = nullptr;
    BindFieldPlay({});
    FieldPlayStandIns().Reset();
    CMProcMng::Destroy();
    // MakeWorld binds the plain stacks only once per run, so without this later title tests would
    // still get the recording one.
    BindSoundStacks([]() -> CMBgmStack* { return new CMBgmStackImp; },
                    []() -> CMSeBankStack* { return new CMSeBankStackImp; });
    CMProcMng::Create();
    TitleWorld::TearDown();
  }
  // The pad presses these game bits in the next step only.
  void Press(uint16_t bits) {
    // Script adds an empty second sample, which releases the buttons; zero bits leave the current
    // pad script alone.
    if (bits) Script({{1, bits}}, 1);
  }

 public:
  CMCallLog log;
  RecordingMusic* music = nullptr;
  CTPlayerStandIn* player = nullptr;
  CMEventMngDouble* events = nullptr;
};

}  // namespace fieldplaytest
