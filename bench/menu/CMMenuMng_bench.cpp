// The menu manager's cost: one frame with the status group and its help page
// open (Update, then Draw of both layers into a packet), and the Update that
// opens a group from closed and makes its pages. Goals: a frame under 100 us,
// an opening under 1 ms.
#include <benchmark/benchmark.h>

#include "iface/CMParticleMng.h"
#include "tests/common/RecordingParticleMng.h"
#include "menu/CMMenuHelpPage.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPage.h"
#include "menu/CMMenuState.h"
#include "tests/menu/MenuRun.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// A window manager and the sprite stand-in for one benchmark.
using Scene = menutest::MenuScreens;

void BM_FrameWithHelpOpen(benchmark::State& state) {
  Scene scene;
  CMMenuMng::RequestGroup(1);
  for (uint16_t held : {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) {
    menutest::HoldPad(held);
    CMMenuMng::Update();
  }
  if (!CMMenuMng::IsHelpOpen()) state.SkipWithError("the help did not open");
  VtgContext* ctx = menutest::TheWorld().ctx;
  for (auto _ : state) {
    menutest::MenuFrame(ctx);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithHelpOpen)->Unit(benchmark::kMicrosecond);

void BM_OpenGroupFromClosed(benchmark::State& state) {
  Scene scene;
  const int32_t group = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    CMMenuMng::RequestGroup(group);
    CMMenuMng::Update();
    state.PauseTiming();
    CMMenuMng::Close();
    UpdateParticleMng();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenGroupFromClosed)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
