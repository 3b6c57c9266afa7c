// The technique screens: building the technique list over every technique
// and the chain list over every chain (aim 50 us together), and one steady
// frame of group 5 without the preview model, Update and Draw of both layers
// (aim 150 us).
#include <benchmark/benchmark.h>

#include <optional>

#include <cstring>

#include "iface/CMParticleMng.h"
#include "menu/CMChainListPage.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPage.h"
#include "menu/CMMenuState.h"
#include "menu/CMTechniqueListPage.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"
#include "tests/common/RecordingParticleMng.h"
#include "tests/menu/BoundPlayer.h"
#include "tests/menu/MenuRun.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// A player who owns every technique and has learned every chain.
struct World {
  World() {
    menutest::OpenMenuScreens();
    player.emplace();
    CTCharStatus* status = player->status;
    std::memset(status->GetChainList()->Entries(), 0, kChainListEntries * kChainEntrySize);
    for (int32_t id = 1; id <= kTechniqueCount; ++id) status->GetPossessions()->AddTechnique(id, 3);
    for (int32_t k = 0; k < kChainCount; ++k)
      status->GetChainList()->AddChain(GetChainCategory(k), GetChainIndexInCategory(k));
  }
  ~World() {
    CMMenuMng::Close();
    player.reset();
    menutest::CloseMenuScreens();
  }
  std::optional<menutest::BoundPlayer> player;
};

void BM_TechniqueAndChainLists(benchmark::State& state) {
  World world;
  static TechniqueListEntry techniques[kTechniqueListCapacity];
  static ChainListEntry chains[kChainListCapacity];
  int32_t n = 0;
  for (auto _ : state) {
    n = BuildTechniqueList(techniques, 255, 255, false);
    n += BuildChainList(chains, 255);
    benchmark::DoNotOptimize(n);
  }
  if (n < kChainCount) state.SkipWithError("the lists came out short");
}
BENCHMARK(BM_TechniqueAndChainLists)->Unit(benchmark::kMicrosecond);

void BM_TechniqueGroupSteadyFrame(benchmark::State& state) {
  World world;
  VtgContext* ctx = menutest::TheWorld().ctx;
  CMMenuMng::RequestGroup(5);
  auto frame = [ctx] {
    menutest::MenuFrame(ctx);
  };
  menutest::HoldPad(0);
  for (int i = 0; i < 20; ++i) frame();
  for (auto _ : state) {
    frame();
    benchmark::ClobberMemory();
  }
  if (CMMenuMng::GetCurrentGroup() != 5) state.SkipWithError("the group closed");
}
BENCHMARK(BM_TechniqueGroupSteadyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
