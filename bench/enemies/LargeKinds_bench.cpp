// One frame of ten of each large kind (the crawler, the hovering machine and
// the four-footed beast) over the kind field double, the player circling
// among them, for the frame budget of 2 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "enemies/kinds/CTEnemyBul.h"
#include "enemies/kinds/CTEnemyKyo.h"
#include "enemies/kinds/CTEnemySas.h"
#include "tests/enemies/KindFieldDouble.h"
#include "tests/enemies/KindModelFixture.h"

namespace {

// The argument counts rounds, not enemies: each round adds one of each kind, so 10 gives 30
// enemies updated per iteration.
void BM_LargeKinds(benchmark::State& state) {
  const int n = int(state.range(0));
  enemies_test::KindField field;
  enemies_test::KindModel sas("sas_01.vtr",
                              {"all_move", "Bip01", "body_head", "sippo_02_smplf3", "sippo_03_smplf3",
                               "sippo_04_smplf3", "sippo_05_smplf3"},
                              "sas", 24);
  enemies_test::KindModel bul("bul_00.vtr",
                              {"Bip02", "Bip02 Spine1", "Bip02 Neck", "Bip02 Head", "Bip02 L Toe0", "Bip02 R Toe0",
                               "Bip02 L Hand", "Bip02 R Hand"},
                              "bul", 13);
  enemies_test::KindModel kyo("kyo_00.vtr", {"Bip01", "Bip01 Spine", "body_leg", "body_rocket_L", "body_rocket_R"},
                              "kyo", 8);
  // Declared after the field and the models, so the enemies, built from raw pointers into those
  // models, are destroyed first.
  std::vector<std::unique_ptr<enemies::CTLargeEnemy>> all;
  for (int i = 0; i < n; ++i) {
    // Rounds step 0.6 rad, so ten of them span 0 to 5.4 rad, short of a full turn, and no two of a
    // kind share a spot. The radii 60, 90 and 120 keep the kinds apart.
    const float a = float(i) * 0.6f;
    all.push_back(std::make_unique<enemies::CTEnemySas>(sas.model, sas.package.get(), nullptr, "sas", 24));
    all.back()->position = {60 * std::cos(a), 0, 60 * std::sin(a), 0};
    all.push_back(std::make_unique<enemies::CTEnemyBul>(bul.model, bul.package.get(), nullptr, "bul", 13));
    all.back()->position = {90 * std::cos(a), 0, 90 * std::sin(a), 0};
    all.push_back(std::make_unique<enemies::CTEnemyKyo>(kyo.model, kyo.package.get(), nullptr, "kyo", 8));
    all.back()->position = {120 * std::cos(a), -10, 120 * std::sin(a), 0};
  }
  for (auto& e : all) e->m_cSense.m_bAlerted = 1;
  int frame = 0;
  for (auto _ : state) {
    // At 0.01 rad a frame the player takes about 628 frames for a lap, at radius 40 and so inside
    // the innermost ring.
    const float t = float(frame++) * 0.01f;
    field.player.at = {40 * std::cos(t), 0, 40 * std::sin(t), 0};
    for (auto& e : all) {
      if (e->Update() != 0) state.SkipWithError("an enemy ended");
    }
    field.world.Tick();
    // The double records every query; keep its logs short.
    field.hits.attacks.clear();
    // The clearing runs inside the timed loop, so its cost is part of the measured frame.
    field.hits.sphereQueryKinds.clear();
    field.hits.groundMasks.clear();
    field.hits.groundStarts.clear();
    field.sound.played.clear();
  }
  // One item is one whole frame, not one enemy.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LargeKinds)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
