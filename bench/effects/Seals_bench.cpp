// The seal effects: one frame of the large door seal (goal: under 0.2 ms on
// one core) and one barrier frame with its ball and five strands, the
// particle step included (goal: under 0.5 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/CMEffectMngImp.h"
#include "effects/seals/CTEffectHakke.h"
#include "effects/seals/CTEffectKekkaiImp.h"
#include "graphics/CMPackage.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleWorld.h"
#include "tests/common/OpenParticleWorld.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"

namespace {

struct World {
  World() {
    SetParticleWorld(&world);
    particles = new CMParticleMngImp(nullptr, 0, nullptr, &view, &eye, 256);
    effects = static_cast<CMEffectMngImp*>(CreateEffectMngImp(nullptr, nullptr));
    std::vector<writers::PackageEntry> entries;
    const std::pair<const char*, std::vector<std::string>> models[] = {
        {"ban_jin.vtr",
         {"door_genbu_m_3", "door_seiryu_m_3", "door_suzaku_m_3", "door_byakko_m_3", "door_mahoujin_m_0",
          "door_mahoujin_m_1", "door_kirin_3", "door_jyumon_4"}},
        {"ban_jin2.vtr", {"genb_moyou"}},
        {"tf3_baria.vtr", {"dome"}}};
    for (const auto& m : models) {
      writers::ModelDesc d;
      for (size_t i = 0; i < m.second.size(); ++i)
        d.nodes.push_back({m.second[i], -1, writers::Translation(float(i), 0, 0), {}, true});
      entries.push_back({writers::kPackModel, m.first, writers::WriteModel(d), {}});
    }
    copy = std::make_unique<GuestCopy>(writers::WritePackage(entries));
    package = std::make_unique<CMPackage>(copy->p, copy->size, nullptr, 1);
    effects->SetPackage(package.get());
  }
  ~World() {
    DestroyEffectMngImp();
    delete particles;
    SetParticleWorld(nullptr);
  }
  OpenParticleWorld world;
  VtgVector view{0, 0, 1, 0}, eye{0, 0, -100, 1};
  CMParticleMngImp* particles;
  CMEffectMngImp* effects;
  std::unique_ptr<GuestCopy> copy;
  std::unique_ptr<CMPackage> package;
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
    w.particles->Update();
  }
}
BENCHMARK(BM_Barrier)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
