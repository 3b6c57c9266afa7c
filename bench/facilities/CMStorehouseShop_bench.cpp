// One frame of the storehouse counter at its top level with the slot list
// and the money entry open: the screen's update (widgets, the slot list and
// the event dispatch), then its draw into a packet. Aim 200 us.
#include <benchmark/benchmark.h>

#include "bench/facilities/ShopFrame.h"
#include "core/CMPadMng.h"
#include "facilities/CMShopAmountEntry.h"
#include "facilities/CMStorehouse.h"
#include "facilities/CMStorehouseShop.h"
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
    for (int32_t i = 0; i < 4; ++i) CMStorehouse::Get()->Upgrade();
    for (int32_t id = 1; id <= 40; ++id) CMStorehouse::Get()->AddItem(id, 1);
    CMStorehouse::Get()->AddMoney(12345);
  }
  ~Scene() { CMStorehouse::Destroy(); }
};

void BM_StorehouseFrame(benchmark::State& state) {
  Scene scene;
  CTCharStatus status(kPlayerTypeId, 0);
  CMStorehouseScreen counter(&status, 0);
  counter.Open();
  counter.BuildWithdrawList();
  counter.SetAmountVisible(true);
  counter.SetAmountMode(CMShopAmountEntry::kDeposit);
  counter.BeginAmountEntry(true);
  for (int32_t i = 0; i < 30; ++i) counter.UpdateShop();
  benchshop::TimeFrames(state, counter);
}
BENCHMARK(BM_StorehouseFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
