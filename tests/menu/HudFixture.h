// The HUD's tests over the menu fixture: a player status with scripted quick
// slots, chain slots, element levels, spirit and combo records, a field and
// a match whose map flag, play mode, clock and profile a test sets, and the
// captions recorded.
#pragma once

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "iface/CMSprite2D.h"
#include "menu/CMHudImp.h"
#include "rules/CTCharStatus.h"

namespace menutest {

struct HudScene {
  bool battle = false;
  bool hasPlayer = true;
  bool inputLocked = false;
  int32_t hp[2] = {-1, -1};
  int32_t playMode = 0;
  int32_t elapsed = 0;
  bool hasProfile = false;
  uint8_t profile[64] = {};
  std::vector<int32_t> captions;
};

inline HudScene& Scene() {
  static HudScene s;
  return s;
}

class HudTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    Scene() = HudScene{};
    CMHudWorld w;
    w.playerStatus = [] { return static_cast<CTCharStatus*>(nullptr); };
    w.hasPlayerObject = [] { return Scene().hasPlayer; };
    w.playerInputLocked = [] { return Scene().inputLocked; };
    w.battleMap = [] { return Scene().battle; };
    w.playerHp = [](int32_t which) { return Scene().hp[which & 1]; };
    w.playMode = [] { return Scene().playMode; };
    w.matchElapsed = [] { return Scene().elapsed; };
    w.versusProfile = []() -> const uint8_t* { return Scene().hasProfile ? Scene().profile : nullptr; };
    w.showTelop = [](int32_t kind, int32_t) { Scene().captions.push_back(kind); };
    BindHudWorld(w);
    status = new CTCharStatus(kPlayerTypeId, 0);
    status->ClearQuickSlots();
    for (uint8_t& b : status->chainSlots) b = 0;
    status->quickCursor = status->chainCursor = 0;
    status->flags &= ~(kStatusQuickChanged | kStatusChainChanged);
    hud::Create();
  }
  void TearDown() override {
    hud::Destroy();
    delete status;
    BindHudWorld({});
    MenuTest::TearDown();
  }

  // Item in quick slot k through pouch entry e.
  void Quick(int32_t k, int32_t e, int32_t item, int32_t n = 1) {
    status->SetPouchEntry(e, item, n);
    status->SetQuickSlot(k, e);
    status->flags &= ~kStatusQuickChanged;
  }
  // Chain slot k holds chain index i of category 0.
  void Chain(int32_t k, int32_t i) {
    status->chainSlots[2 * k] = 1;
    status->chainSlots[2 * k + 1] = static_cast<uint8_t>(i);
  }
  void Build() { hud::Build(status); }
  // One logic step with the buttons held.
  void Step(uint16_t held = 0) {
    Pad(held);
    hud::Update();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // Build and slide both windows in.
  void Shown() {
    Build();
    hud::SetDisplayRequest(1);
    Steps(6);
    ASSERT_EQ(Quick()->state, CMHudWindow::kIdle);
  }
  // A press of the button: one step held, one released.
  void Press(uint16_t button) {
    Step(button);
    Step();
  }
  static CMHudWindow* Quick() { return hud::GetState().quickItems; }
  static CMHudWindow* Chains() { return hud::GetState().chains; }
  static CMHudGauges* Gauges() { return hud::GetState().gauges; }
  static bool On(const CMSprite2D* s) { return s && (s->flags & kSpriteVisible); }

  CTCharStatus* status = nullptr;
};

}  // namespace menutest
