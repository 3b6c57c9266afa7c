// One frame of the item screen (group 4: the pouch grid with all 30 entries
// filled, the information page following the cursor and the condition
// summary; Update, then Draw of both layers into a packet) while the cursor
// steps between two entries. Goal: under 150 us.
#include <benchmark/benchmark.h>

#include "iface/CMParticleMng.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPage.h"
#include "menu/CMMenuState.h"
#include "menu/CMMenuStatus.h"
#include "tests/common/RecordingParticleMng.h"
#include "tests/menu/MenuStatusStandIn.h"
#include "tests/menu/MenuRun.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace {

void BM_ItemScreenFrame(benchmark::State& state) {
  menutest::OpenMenuScreens();
  menutest::MenuStatusStandIn status;
  for (int e = 0; e < 30; ++e) status.Put(e, 1 + e % 29, e % 29 < 4 ? 10 : 1);
  for (int k = 0; k < 6; ++k) status.SetQuickSlot(k, k);
  status.ailmentA = status.ailmentB = true;
  status.gauge = 250;
  BindMenuStatus(&status);

  VtgContext* ctx = menutest::TheWorld().ctx;
  menutest::OpenGroup(ctx, 4, 12);
  static constexpr uint16_t kPads[4] = {0x04, 0, 0x01, 0};
  int n = 0;
  for (auto _ : state) {
    menutest::HoldPad(kPads[n++ & 3]);
    menutest::MenuFrame(ctx);
    benchmark::ClobberMemory();
  }
  if (CMMenuMng::GetCurrentGroup() != 4 || !CMMenuPage::Find(10)) state.SkipWithError("the item screen closed");
  state.SetItemsProcessed(state.iterations());
  CMMenuMng::Close();
  BindMenuStatus(nullptr);
  menutest::CloseMenuScreens();
}
BENCHMARK(BM_ItemScreenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
