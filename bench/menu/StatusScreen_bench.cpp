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
#include "tests/menu/MenuRun.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace {

void BM_StatusCrossFadeFrame(benchmark::State& state) {
  menutest::OpenMenuScreens();
  menutest::MenuStatusStandIn status;
  status.ailmentA = status.ailmentB = status.ailmentC = true;
  status.statDown = 10;
  status.accessory[0] = 55;
  status.proficiency[0] = 250;
  BindMenuStatus(&status);

  VtgContext* ctx = menutest::TheWorld().ctx;
  menutest::OpenGroup(ctx, 1, 10);
  // Seven timed frames a fade: the press (the pages refresh) and the six
  // that blend them; the landing frames run untimed.
  int fadeFrame = kMenuFadeFrames;
  uint16_t direction = 0x04;
  bool fading = true;
  for (auto _ : state) {
    if (fadeFrame == kMenuFadeFrames) {
      state.PauseTiming();
      // LEFT's page 1 starts one frame late (page 2 runs after it).
      menutest::HoldPad(0);
      menutest::MenuFrame(ctx);
      menutest::MenuFrame(ctx);
      menutest::HoldPad(direction);
      direction = direction == 0x04 ? 0x01 : 0x04;
      fadeFrame = 0;
      state.ResumeTiming();
    } else if (fadeFrame == 1) {
      menutest::HoldPad(0);
    }
    menutest::MenuFrame(ctx);
    if (fadeFrame == 1) fading &= CMMenuPage::Find(1)->shown != CMMenuPage::Find(1)->target &&
                                  CMMenuPage::Find(2)->shown != CMMenuPage::Find(2)->target;
    ++fadeFrame;
    benchmark::ClobberMemory();
  }
  if (!fading) state.SkipWithError("the pages did not cross-fade");
  state.SetItemsProcessed(state.iterations());
  CMMenuMng::Close();
  BindMenuStatus(nullptr);
  menutest::CloseMenuScreens();
}
BENCHMARK(BM_StatusCrossFadeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
