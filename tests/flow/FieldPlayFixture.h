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
#include "tests/common/FieldPlayStandIn.h"
#include "tests/common/ValObjStandIn.h"

namespace fieldplaytest {

class ScriptedEvents final : public CMEventMng {
 public:
  explicit ScriptedEvents(CMCallLog* log) : log_(log) {}
  void Reset() {
    update = 0, leave = 0;
    triggers = watches = queued = canSkip = false;
    startTriggered = startQueued = talk = true;
  }
  void SyncPlayerPosition() override {}
  uint8_t Update() override { return update; }
  void ShrinkSceneObjects() override {}
  void Draw(VtgPacket*) override {}
  void DrawExtra(VtgPacket*) override {}
  void DrawHook(VtgPacket*) override { log_->Add("events.DrawHook()"); }
  void StartSubEntry(int32_t v) override { log_->Add("events.StartSubEntry(%d)", v); }
  void StartScenario(int32_t v) override { log_->Add("events.StartScenario(%d)", v); }
  void StartAreaEntry(int32_t v) override { log_->Add("events.StartAreaEntry(%d)", v); }
  void JumpToLabel(int32_t label) override { log_->Add("events.JumpToLabel(%d)", label); }
  CMEventScript* GetScript() override { return nullptr; }
  bool TalkToObject(int32_t id) override {
    log_->Add("events.TalkToObject(%d)", id);
    return talk;
  }
  bool TouchCharacter(int32_t, bool) override { return false; }
  bool CheckTriggers(bool) override { return triggers; }
  bool CheckWatches() override { return watches; }
  bool StartTriggered() override { return startTriggered; }
  bool CheckQueuedEvent() override { return queued; }
  bool StartQueued() override { return startQueued; }
  bool CanSkip() override { return canSkip; }
  bool Skip() override {
    log_->Add("events.Skip()");
    return true;
  }
  uint8_t IsBusy() override { return 0; }
  uint8_t ShouldLeaveField() override { return leave; }
  void ClearVariables() override {}
  int32_t GetProgress() override { return 0; }
  void SetProgress(int32_t) override {}
  int32_t CollectList(CMEventListEntry*) override { return 0; }
  void LoadState(uint32_t version, CMBitReader* reader) override {
    log_->Add("events.LoadState(%u) %u", version, reader ? reader->ReadBits(8) : 0u);
  }
  void SaveState(CMBitWriter* writer) override {
    log_->Add("events.SaveState()");
    if (writer) writer->WriteBits(0x5a, 8);
  }

  uint8_t update = 0;
  uint8_t leave = 0;
  bool triggers = false, watches = false, queued = false, canSkip = false;
  bool startTriggered = true, startQueued = true, talk = true;

 private:
  CMCallLog* log_;
};

// What the test's menus answer.
struct MenuScript {
  std::deque<uint32_t> dataCodes;  // the data menu's answers while open
  int32_t dataFrames = 40;         // then it answers 1 (closed) after these
  std::deque<uint32_t> versusCodes;
  class RecordingDataMenu* dataMenu = nullptr;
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

class RecordingVersusMenu final : public CMProc {
 public:
  RecordingVersusMenu() { Menus().log->Add("versus.Create()"); }
  ~RecordingVersusMenu() override { Menus().log->Add("versus.Delete()"); }
  uint32_t Exec() override { return FieldPlayNextCode(Menus().versusCodes); }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
};

class RecordingMusic final : public CMBgmStack {
 public:
  void Load(int32_t i) override { calls.push_back("Load(" + std::to_string(i) + ")"); }
  void Play(int32_t i) override { calls.push_back("Play(" + std::to_string(i) + ")"); }
  void FadeOut(int32_t f) override { calls.push_back("FadeOut(" + std::to_string(f) + ")"); }
  void UnloadCurrent() override {}
  void PopTo(int32_t level) override { calls.push_back("PopTo(" + std::to_string(level) + ")"); }
  std::vector<std::string> calls;
  static inline RecordingMusic* last = nullptr;
};

class FieldPlayWorld : public titletest::TitleWorld {
 protected:
  void SetUp() override {
    TitleWorld::SetUp();
    // A process manager whose music stack records.
    CMProcMng::Destroy();
    BindSoundStacks([]() -> CMBgmStack* { return RecordingMusic::last = new RecordingMusic; },
                    []() -> CMSeBankStack* { return new CMSeBankStackImp; });
    CMProcMng::Create();
    music = RecordingMusic::last;
    FieldPlayStandIns().Reset();
    FieldPlayStandIns().log = &log;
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
    events = new ScriptedEvents(&log);
    CMEventMng::Adopt(events);
  }
  void TearDown() override {
    CMEventMng::Destroy();
    DestroyPlayerStandIn();
    FieldPlayStandIns().log = nullptr;
    BindFieldPlay({});
    FieldPlayStandIns().Reset();
    CMProcMng::Destroy();
    BindSoundStacks([]() -> CMBgmStack* { return new CMBgmStackImp; },
                    []() -> CMSeBankStack* { return new CMSeBankStackImp; });
    CMProcMng::Create();
    TitleWorld::TearDown();
  }
  // The pad presses these game bits in the next step only.
  void Press(uint16_t bits) {
    if (bits) Script({{1, bits}}, 1);
  }

 public:
  CMCallLog log;
  RecordingMusic* music = nullptr;
  CTPlayerStandIn* player = nullptr;
  ScriptedEvents* events = nullptr;
};

}  // namespace fieldplaytest
