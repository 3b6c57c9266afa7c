// One frame of the goods shop with its buy list, the spinner and the money
// box open: the shop's update (widgets and the event dispatch), then its
// draw into a packet. Aim 200 us.
#include <benchmark/benchmark.h>

#include "bench/facilities/ShopFrame.h"
#include "core/CMPadMng.h"
#include "facilities/CMGoodsShop.h"
#include "facilities/CMShopSpinner.h"
#include "iface/CMParticleMng.h"
#include "menu/CMMenuState.h"
#include "rules/CTCharStatus.h"
#include "tests/common/RecordingParticleMng.h"
#include "tests/menu/MenuRun.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace {

using Scene = menutest::MenuScreens;

void BM_GoodsShopFrame(benchmark::State& state) {
  Scene scene;
  CTCharStatus status(kPlayerTypeId, 0);
  CMGoodsShopScreen shop(&status, 0, 2);
  shop.Open();
  shop.BuildBuyListWindow();
  shop.SetSpinnerVisible(true);
  shop.SetSpinnerActive(true);
  shop.SetSpinnerMax(10);
  shop.LayoutSpinner();
  shop.SetAmountVisible(true);
  for (int32_t i = 0; i < 20; ++i) shop.UpdateShop();
  benchshop::TimeFrames(state, shop);
}
BENCHMARK(BM_GoodsShopFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
