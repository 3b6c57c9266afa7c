// One frame of the dragon discharging lightning: the body, its commander's
// motion, the nine arcs that follow its lightning points and their update,
// over the kind field double.
#include <benchmark/benchmark.h>

#include "iface/CMParticleMng.h"
#include "particles/CMParticleMngImp.h"
#include "tests/enemies/RyuFixture.h"

namespace {

using enemies::CTBossRyu;

void BM_Ryu(benchmark::State& state) {
  BindParticleMng(CreateParticleMngImp, DestroyParticleMngImp);
  CMParticleMng::Create(nullptr, 0, nullptr, nullptr, nullptr, 512);
  {
    enemies_test::RyuFight f;
    CTBossRyu& r = *f.ryu;
    f.flags.on.insert(393);
    auto discharge = [&] {
      r.state = CTBossRyu::kLightning;
      r.m_nAttackStep = 0;
      r.motion->PlayOnce(4, 1.0f);
      r.motion->SetPhase(0.25f);
    };
    discharge();
    f.Frame();
    int arcs = 0;
    for (const ParticleRef& a : r.m_aArc) arcs += a.Get() != nullptr;
    if (arcs != CTBossRyu::kArcs) state.SkipWithError("the arcs are not out");
    for (auto _ : state) {
      // Held in the build-up: the arcs stay and the rays keep being cast.
      r.motion->SetPhase(0.3f);
      r.m_nAttackStep = 1;
      f.Frame();
      CMParticleMng::Get()->Update();
      // The doubles' records would grow without end.
      f.field.hits.capsules.clear();
      f.field.hits.attacks.clear();
      f.field.sound.played.clear();
      benchmark::DoNotOptimize(r.m_aBolt);
    }
  }
  CMParticleMng::Destroy();
}
BENCHMARK(BM_Ryu)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
