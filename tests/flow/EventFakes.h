// The event manager tests' world: the UI world of tests/ui (disc folder,
// message file, fonts, window manager), the recording sound manager and
// player, the field and map data stand-ins, the event flags, a HUD and frame
// that record, and a recording field game process and game host.
#pragma once

#include <bitset>

#include <gtest/gtest.h>

#include <string>

#include "FieldDouble.h"
#include "FieldGameDouble.h"
#include "ScriptText.h"
#include "core/CMCallLog.h"
#include "flow/CMEventMng.h"
#include "flow/CMEventScript.h"
#include "flow/COFieldGameProc.h"
#include "flow/COGameHostProc.h"
#include "iface/CMHud.h"
#include "tests/common/EventFlagsDouble.h"
#include "tests/common/RecordingHud.h"
#include "tests/common/SoundMngFake.h"
#include "tests/common/ValObjStandIn.h"
#include "tests/ui/UiFixture.h"

class RecordingFieldGame final : public FieldGameDouble {
 public:
  RecordingFieldGame() { SetInstance(this); }
  ~RecordingFieldGame() override { SetInstance(nullptr); }
  COFieldProc* GetField() override { return field; }
  CMFader* GetFader() override { return fader; }
  CMMapData* GetMapData() override { return &mapData; }

  COFieldProc* field = nullptr;
  CMFader* fader = nullptr;
  CMMapDataStandIn mapData;
};

class RecordingHost final : public COGameHostProc {
 public:
  RecordingHost() { SetInstance(this); }
  ~RecordingHost() override { SetInstance(nullptr); }
  uint32_t Exec() override { return 0; }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
  void SetMovie(int32_t n) override { movie = n; }
  bool HasNoMovie() override { return movie == 16; }
  int32_t movie = 16;
};

class RecordingFrame final : public CMWindowFrame {
 public:
  explicit RecordingFrame(int32_t priority) {
    if (g_log) g_log->Add("frame.Create(%d)", priority);
  }
  ~RecordingFrame() override {
    if (g_log) g_log->Add("frame.Release()");
  }
  void Layout(float x, float y, float w, float h) override {
    if (g_log) g_log->Add("frame.Layout(%g,%g,%g,%g)", x, y, w, h);
  }
  void Show(bool on) override {
    if (g_log) g_log->Add("frame.Show(%d)", on ? 1 : 0);
  }
  static CMWindowFrame* Make(int32_t priority) { return new RecordingFrame(priority); }
  static inline CMCallLog* g_log = nullptr;
};

// The 512 flags set directly by a test.
class TestEventFlags final : public CMEventFlagsDouble {};

class EventWorld : public uitest::WithManager {
 protected:
  void SetUp() override {
    WithManager::SetUp();
    BindSoundMng(MakeSoundMngFake);
    CreateSoundMng();
    sound = GetSoundMngFake();
    player = CreatePlayerStandIn();
    BindEventFlags(&flags);
    SetHud(&hud);
    hud.log = &log;
    hud.built = true;
    RecordingFrame::g_log = &log;
    BindWakuFrame(RecordingFrame::Make);
    game.field = &field;
    game.mapData.log = &log;
  }
  void TearDown() override {
    CMEventMng::Destroy();
    BindWakuFrame(nullptr);
    RecordingFrame::g_log = nullptr;
    SetHud(nullptr);
    BindEventFlags(nullptr);
    DestroyPlayerStandIn();
    DestroySoundMng();
    WithManager::TearDown();
  }
  // The manager over a test text (header added).
  CMEventMng* Make(const std::string& body) {
    CMEventMng::Destroy();
    std::string text = scripttext::Make(body);
    CMEventMng::CreateFromText(text.data(), static_cast<uint32_t>(text.size()));
    return GetEventMng();
  }
  CMEventScript* Script() { return GetEventMng()->GetScript(); }
  int32_t N(int i) { return Script()->GetVariable('n', i); }
  // Scenario 0 started and its first frame run.
  static void RunFirstFrame() {
    GetEventMng()->StartScenario(0);
    GetEventMng()->Update();
  }

  CMCallLog log;
  CMSoundMngFake* sound = nullptr;
  CTPlayerStandIn* player = nullptr;
  TestEventFlags flags;
  RecordingHud hud;
  COFieldProcStandIn field;
  RecordingFieldGame game;
};
