// Ten each of the flyers bas, bal and tob around a moving player: state
// handlers, decisions, motions and ground probes once per frame over the
// kinds' field double, for the frame budget.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "enemies/kinds/CTEnemyBal.h"
#include "enemies/kinds/CTEnemyBas.h"
#include "enemies/kinds/CTEnemyTob.h"
#include "graphics/CMPackage.h"
#include "tests/common/HeldPackage.h"
#include "tests/enemies/FlyerMotions.h"
#include "tests/enemies/KindFieldDouble.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgMotionEval.h"

namespace {

// Times mixed groups of three flyer kinds that share one model and one motion package built in
// memory. Pack writes the model and motions into a package image and keeps the image's storage
// next to the package made from it. The benchmark connects that package to the field double,
// places the flyers in a ring and then, for each frame, moves the player, updates every flyer and
// ticks the world.
struct Pack {
  // Declared before the package so that it is destroyed after it.
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<CMPackage> package;
  Pack() {
    writers::ModelDesc m;
    m.nodes.push_back({"root", -1, writers::Identity(), {}, false});
    m.nodes.push_back({"obj4", 0, writers::Translation(0, 0, 1), {}, false});
    std::vector<writers::PackageEntry> entries{{writers::kPackModel, "fly.vtr", writers::WriteModel(m), {}}};
    enemies_test::AddFlyerMotions(&entries, 1.6f, 0.8f);
    const std::vector<uint8_t> bytes = writers::WritePackage(entries);
    package = testutil::HoldPackage(bytes, &data);
  }
  // The name has to match the model entry written in the constructor.
  VtgModelFile* Model() { return static_cast<VtgModelFile*>(CMPackage::FindData(package.get(), "fly.vtr")); }
};

void BM_Flyers(benchmark::State& state) {
  const int each = int(state.range(0));
  enemies_test::KindField field;
  field.hits.ground = enemies_test::Ground::kWater;
  Pack pack;
  field.world.base.chain = pack.package.get();
  // Declared after the field and the package, so the flyers are destroyed before either of them.
  std::vector<std::unique_ptr<enemies::CTLargeEnemy>> flyers;
  for (int i = 0; i < each; ++i) {
    // Ten steps of 0.6 radians reach 5.4, most of a circle. The three flyers of a step share one
    // spot and carry the angle in w.
    const float a = float(i) * 0.6f;
    const VtgVector at{40 * std::cos(a), -20, 40 * std::sin(a), a};
    flyers.emplace_back(new enemies::CTEnemyBas(pack.Model(), pack.package.get(), nullptr, "bas", 1));
    flyers.emplace_back(new enemies::CTEnemyBal(pack.Model(), pack.package.get(), nullptr, "bal", 1));
    flyers.emplace_back(new enemies::CTEnemyTob(pack.Model(), pack.package.get(), nullptr, "tob", 15));
    // Covers just the three flyers added in this pass.
    for (size_t k = flyers.size() - 3; k < flyers.size(); ++k) {
      flyers[k]->position = at;
      flyers[k]->m_vHome = at;
      flyers[k]->m_cSense.m_bAlerted = 1;
    }
  }
  uint32_t frame = 0;
  for (auto _ : state) {
    const float t = float(frame++) * 0.01f;
    // The player circles at radius 30, inside the flyers' starting ring of 40, taking about 628
    // frames a lap.
    field.player.at = {30 * std::cos(t), 0, 30 * std::sin(t), 0};
    for (auto& f : flyers) benchmark::DoNotOptimize(f->Update());
    field.world.Tick();
  }
  // An item is one flyer's update, so an argument of 10 counts 30 items per iteration.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(flyers.size()));
}
BENCHMARK(BM_Flyers)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
