// The menu tests' fixture over the menu's world: each test starts from the
// reset menu state with its own window manager, sprite stand-in and sound
// manager, feeds the pad from a script and reads back labels and sprites.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "MenuRun.h"
#include "MenuWorld.h"
#include "iface/CMParticleMng.h"
#include "tests/common/RecordingParticleMng.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPage.h"
#include "menu/CMMenuState.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowText.h"

namespace menutest {

// One window manager, sprite manager and sound manager per test, from a
// reset menu state.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TheWorld().ok);
    ResetMenuState();
    input::ResetController();
    CMWindowMng::Create(CMWindowMng::kPlain);
    ASSERT_NE(GetWindowMng(), nullptr);
    BindRecordingParticleMng(nullptr);
    CMParticleMng::Create(TheWorld().names, kPictureCount, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(Sprites(), nullptr);
    CreateSoundMng();
    Pad(0);
  }
  void TearDown() override {
    ResetMenuState();
    DestroySoundMng();
    CMParticleMng::Destroy();
    BindParticleMng(nullptr, nullptr);
    CMWindowMng::Destroy();
    input::ResetController();
  }

  static RecordingParticleMng* Sprites() { return RecordingParticleMng::Current(); }
  static CMSoundMngFake* Sound() { return GetSoundMngFake(); }

  // Samples the pad with the game buttons held this frame.
  static void Pad(uint16_t held) { HoldPad(held); }
  // Frames of the menu with these buttons held each frame (the first word
  // for the first frame and so on; 0 once the list runs out): the pad, then
  // the manager's Update.
  static void Frames(int n, std::initializer_list<uint16_t> held = {}) {
    auto it = held.begin();
    for (int i = 0; i < n; ++i) {
      Pad(it != held.end() ? *it++ : 0);
      CMMenuMng::Update();
    }
  }
  // A press: one frame held, one released.
  static void Press(uint16_t button) { Frames(2, {button, 0}); }

  // What a label shows, as ASCII (full-width forms folded back).
  static std::string Label(const CMWindow* w) {
    if (!w || !w->GetRep()) return "";
    const CMWString& s = static_cast<const CMTextRep*>(w->GetRep())->GetString();
    std::string out;
    for (const uint16_t* p = s.GetText(); p && *p; ++p)
      out += static_cast<char>(*p >= 0xFF01 && *p <= 0xFF5E ? *p - 0xFEE0 : *p);
    return out;
  }
  static int Alpha(const CMWindow* w) {
    return w && w->GetRep() ? static_cast<int>(std::lround(w->GetRep()->GetColor().a * 255.0f)) : -1;
  }
  static int Red(const CMWindow* w) {
    return w && w->GetRep() ? static_cast<int>(std::lround(w->GetRep()->GetColor().r * 255.0f)) : -1;
  }
  // Visible with every ancestor up to a page root (the tree has no parent
  // links, so a test asks the nodes it knows).
  static bool Visible(const CMWindow* w) { return w && w->IsVisible(); }
};

}  // namespace menutest
