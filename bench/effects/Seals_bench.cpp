// The seal effects: one frame of the large door seal (goal: under 0.2 ms on
// one core) and one barrier frame with its ball and five strands, the
// particle step included (goal: under 0.5 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/effects/EffectParticles.h"
#include "effects/CMEffectMngImp.h"
#include "effects/seals/CTEffectHakke.h"
#include "effects/seals/CTEffectKekkaiImp.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleWorld.h"
#include "tests/common/OpenParticleWorld.h"
#include "tests/effects/SealModels.h"

namespace {

struct World {
  World() {
    effects = static_cast<CMEffectMngImp*>(CreateEffectMngImp(nullptr, nullptr));
    // The door seals' two models and the barrier's dome.
    std::vector<sealtest::ModelNodes> list(sealtest::SealModels().begin(), sealtest::SealModels().begin() + 2);
    list.push_back({"tf3_baria.vtr", {"dome"}});
    models = std::make_unique<sealtest::Models>(list);
    effects->SetPackage(models->package.get());
  }
  ~World() { DestroyEffectMngImp(); }
  // Declared first, so that the models' package goes after the particles.
  std::unique_ptr<sealtest::Models> models;
  benchfx::Particles particles{256};
  CMEffectMngImp* effects;
};

void BM_DoorSealLarge(benchmark::State& state) {
  World w;
  auto seal = std::make_unique<CTEffectHakke>();
  int32_t frame = 0;
  for (auto _ : state) {
    seal->Update();
    // Stay within the keyed run: past it only the spins are left.
    if (++frame == 600) {
      state.PauseTiming();
      seal = std::make_unique<CTEffectHakke>();
      frame = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_DoorSealLarge)->Unit(benchmark::kMicrosecond);

void BM_Barrier(benchmark::State& state) {
  World w;
  auto* barrier = static_cast<CTEffectKekkaiImp*>(w.effects->CreateEffect(147, nullptr, nullptr));
  barrier->SetBasePosition(0, -23, 0);
  for (int32_t i = 0; i < 5; ++i) barrier->SetPartEnd(i, 40.0f * float(i - 2), -30, 40);
  for (auto _ : state) {
    w.effects->Update();
    w.particles.mng->Update();
  }
}
BENCHMARK(BM_Barrier)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
