// One frame of the facility widgets a shop shows at once: a six-row list
// window with the spinner beside it and the money box open for an entry
// (their updates, then the texts drawn into a packet). Aim 50 us.
#include <benchmark/benchmark.h>

#include "facilities/CMShopAmountEntry.h"
#include "facilities/CMShopInventory.h"
#include "facilities/CMShopSpinner.h"
#include "facilities/CMShopWindow.h"
#include "facilities/CMStorehouse.h"
#include "iface/CMParticleMng.h"
#include "menu/CMMenuState.h"
#include "rules/CTCharStatus.h"
#include "tests/common/RecordingParticleMng.h"
#include "tests/menu/MenuRun.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace {

struct Scene : menutest::MenuScreens {
  Scene() {
    CMStorehouse::Create();
    for (int32_t i = 0; i < 3; ++i) CMStorehouse::Get()->Upgrade();
  }
  ~Scene() { CMStorehouse::Destroy(); }
};

void BM_ListSpinnerAndMoneyBoxFrame(benchmark::State& state) {
  Scene scene;
  CTCharStatus status(kPlayerTypeId, 0);
  CMShopPriceTable prices;
  CMShopInventory inventory(&status, &prices);
  CMShopListWindow list;
  list.SetPosition(40, 60);
  for (int32_t i = 0; i < 12; ++i) list.SetEntry(i, 23, i, i + 1, 100 * i);
  list.SetRowsPerPage(6);
  list.SetPageCount(2);
  list.ShowCountColumn(true);
  list.ShowPriceColumn(true);
  list.ShowPageIndicator(true);
  list.SetVisible(true);
  list.SetActive(true);
  CMShopSpinner spinner(&list);
  spinner.SetMax(10);
  spinner.SetVisible(true);
  spinner.SetActive(true);
  CMShopAmountEntry money(&inventory);
  money.SetPosition(284, 60);
  money.SetVisible(true);
  money.SetMode(CMShopAmountEntry::kDeposit);
  money.Begin(true);
  for (int32_t i = 0; i < 10; ++i) money.Update();
  if (money.GetState() != CMShopAmountEntry::kOpen) state.SkipWithError("the money box did not open");
  VtgContext* ctx = menutest::TheWorld().ctx;
  for (auto _ : state) {
    VtgContext__BeginFrame(ctx);
    VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
    GetPadMng()->Update();
    list.MarkChanged(true);  // a frame that lays the rows out again
    list.Update();
    spinner.Update();
    money.SetDirty();
    money.Update();
    list.Draw(packet);
    spinner.Draw(packet);
    money.Draw(packet);
    VtgContext__EndFrame(ctx);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListSpinnerAndMoneyBoxFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
