// One frame of the status screen while its two pages cross-fade (both live:
// Update, then Draw of both layers into a packet), over a player with every
// condition row shown. Goal: under 100 us.
#include <benchmark/benchmark.h>

#include "iface/CMParticleMng.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPage.h"
#include "menu/CMMenuState.h"
#include "menu/CMMenuStatus.h"
#include "menu/CMStatusPages.h"
#include "tests/common/RecordingParticleMng.h"
#include "tests/menu/MenuStatusStandIn.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace {

void Pad(uint16_t held) {
  const input::ControllerSample s = {menutest::HostButtons(held), input::kStickCentre, input::kStickCentre};
  input::SetScript(&s, 1);
  GetPadMng()->Update();
}

void Frame(VtgContext* ctx) {
  VtgContext__BeginFrame(ctx);
  VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
  CMMenuMng::Update();
  CMMenuMng::Draw(packet, 0);
  CMMenuMng::Draw(packet, 1);
  VtgContext__EndFrame(ctx);
}

void BM_StatusCrossFadeFrame(benchmark::State& state) {
  menutest::TheWorld();
  ResetMenuState();
  CMWindowMng::Create(CMWindowMng::kPlain);
  BindRecordingParticleMng(nullptr);
  CMParticleMng::Create(menutest::TheWorld().names, menutest::kPictureCount, nullptr, nullptr, nullptr, 0);
  menutest::MenuStatusStandIn status;
  status.ailmentA = status.ailmentB = status.ailmentC = true;
  status.statDown = 10;
  status.accessory[0] = 55;
  status.proficiency[0] = 250;
  BindMenuStatus(&status);

  VtgContext* ctx = menutest::TheWorld().ctx;
  CMMenuMng::RequestGroup(1);
  for (int i = 0; i < 10; ++i) {
    Pad(0);
    Frame(ctx);
  }
  // Seven timed frames a fade: the press (the pages refresh) and the six
  // that blend them; the landing frames run untimed.
  int fadeFrame = kMenuFadeFrames;
  uint16_t direction = 0x04;
  bool fading = true;
  for (auto _ : state) {
    if (fadeFrame == kMenuFadeFrames) {
      state.PauseTiming();
      // LEFT's page 1 starts one frame late (page 2 runs after it).
      Pad(0);
      Frame(ctx);
      Frame(ctx);
      Pad(direction);
      direction = direction == 0x04 ? 0x01 : 0x04;
      fadeFrame = 0;
      state.ResumeTiming();
    } else if (fadeFrame == 1) {
      Pad(0);
    }
    Frame(ctx);
    if (fadeFrame == 1) fading &= CMMenuPage::Find(1)->shown != CMMenuPage::Find(1)->target &&
                                  CMMenuPage::Find(2)->shown != CMMenuPage::Find(2)->target;
    ++fadeFrame;
    benchmark::ClobberMemory();
  }
  if (!fading) state.SkipWithError("the pages did not cross-fade");
  state.SetItemsProcessed(state.iterations());
  CMMenuMng::Close();
  BindMenuStatus(nullptr);
  ResetMenuState();
  CMParticleMng::Destroy();
  BindParticleMng(nullptr, nullptr);
  CMWindowMng::Destroy();
}
BENCHMARK(BM_StatusCrossFadeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
