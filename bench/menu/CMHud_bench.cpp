// One HUD step and its draw with both windows' lists dropped down and every
// gauge sprite live (the pentagon lit, the four condition icons on): Update,
// then the sprites of layer 0 and the HUD's texts into a packet. Goal: under
// 50 us. The benchmark world has no pictures, so the textured sprites are
// sorted and counted but not emitted.
#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/CMSpriteDraw.h"
#include "iface/CMParticleMng.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuPage.h"
#include "menu/CMMenuState.h"
#include "rules/CTCharStatus.h"
#include "tests/common/RecordingParticleMng.h"
#include "tests/menu/MenuRun.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace {

void BM_HudStepWithListsOpen(benchmark::State& state) {
  menutest::OpenMenuScreens();
  CMHudWorld world;
  world.playMode = [] { return int32_t{1}; };  // any mode but 0: presses count while alive
  world.battleMap = [] { return false; };
  world.showTelop = [](int32_t, int32_t) {};
  BindHudWorld(world);
  {
    CTCharStatus status(kPlayerTypeId, 0);
    status.ClearQuickSlots();
    for (int32_t k = 0; k < 6; ++k) {
      status.SetPouchEntry(10 + k, 1 + k % 4, 3);
      status.SetQuickSlot(k, 10 + k);
      status.chainSlots[2 * k] = 1, status.chainSlots[2 * k + 1] = static_cast<uint8_t>(k);
    }
    status.weapon = 0, status.element = 1, status.elementLevel[1] = 3, status.gauge = 250;
    status.ailmentA = status.ailmentB = status.ailmentC = 60000;
    status.statDownAmount = 1;
    status.activeTechnique = 1, status.attack[2] = 0, status.combo[0] = {0, 6, 1, 2};
    hud::Create();
    hud::Build(&status);
    hud::SetDisplayRequest(1);
    for (int i = 0; i < 6; ++i) menutest::HoldPad(0), hud::Update();
    for (uint16_t held : {0x0500, 0, 0, 0, 0, 0, 0, 0, 0}) menutest::HoldPad(held), hud::Update();
    CMHudWindow* windows[2] = {hud::GetState().quickItems, hud::GetState().chains};
    for (CMHudWindow* w : windows)
      if (w->state != CMHudWindow::kOpen) state.SkipWithError("a list did not drop down");
    menutest::HoldPad(0);
    VtgContext* ctx = menutest::TheWorld().ctx;
    std::vector<const CMSprite2D*> sprites;
    for (auto _ : state) {
      // The lists stay open: their quiet time starts again each step.
      for (CMHudWindow* w : windows) w->stamp = hud::GetState().frameCount;
      hud::Update();
      VtgContext__BeginFrame(ctx);
      VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
      sprites = RecordingParticleMng::Current()->Sprites();
      DrawSpriteLayer(packet, sprites.data(), static_cast<int32_t>(sprites.size()), 0, nullptr, nullptr);
      CMMenuPage::DrawRoot(packet, 0);
      VtgContext__EndFrame(ctx);
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    hud::Destroy();
  }
  BindHudWorld({});
  menutest::CloseMenuScreens();
}
BENCHMARK(BM_HudStepWithListsOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
