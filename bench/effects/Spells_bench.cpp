// One frame of the water spell's third level with all sixty drops and their
// trails in the air (goal: under 1 ms), and the long spiral strip's rebuild
// of 124 vertices (goal: under 50 us).
#include <benchmark/benchmark.h>

#include "effects/CMEffectMngImp.h"
#include "effects/CMEffectScriptImp.h"
#include "effects/spells/CTEffectMagicWater.h"
#include "effects/spells/CTSpiralStrip.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTSpriteParticle.h"
#include "particles/ParticleWorld.h"
#include "tests/common/OpenParticleWorld.h"
#include "tools/writers/EffectScriptWriter.h"

namespace {

struct World {
  World() {
    SetParticleWorld(&world);
    BindParticleMng(CreateParticleMngImp, DestroyParticleMngImp);
    CMParticleMng::Create(nullptr, 0, nullptr, &view, &eye, 512);
    particles = CMParticleMngImp::Instance();
    image = writers::WriteEffectScript({});
    db = new CMEffectScriptImp(image.data(), image.size());
    CMEffectScript::Set(db);
    mng = static_cast<CMEffectMngImp*>(CreateEffectMngImp(nullptr, nullptr));
  }
  ~World() {
    DestroyEffectMngImp();
    CMEffectScript::Set(nullptr);
    delete db;
    CMParticleMng::Destroy();
    SetParticleWorld(nullptr);
  }
  OpenParticleWorld world;
  VtgVector view{0, 0, 1, 0}, eye{0, 0, -100, 1};
  CMParticleMngImp* particles = nullptr;
  std::vector<uint8_t> image;
  CMEffectScriptImp* db = nullptr;
  CMEffectMngImp* mng = nullptr;
};

void BM_WaterSpellL2(benchmark::State& state) {
  World w;
  VtgMatrix owner;
  VtgMath__MtxIdentity(&owner);
  CTEffectMagicWater* water = nullptr;
  int frame = 0;
  for (auto _ : state) {
    if (!water || frame >= 148) {
      state.PauseTiming();
      if (water) w.mng->StopEffect(water);
      w.mng->Update();
      w.particles->Update();  // the last cast's drops go back to their pools
      water = static_cast<CTEffectMagicWater*>(w.mng->CreateEffectEx(39, &owner, nullptr));
      // Start (31 calls) and the 60 frames before the drops, then all 60 drops out.
      for (frame = 0; frame < 31 + 61 + 60; ++frame) water->Update();
      frame = 121;
      state.ResumeTiming();
    }
    water->Update();
    ++frame;
  }
  int flying = 0;
  for (int i = 0; water && i < CTEffectMagicWater::kDrops; ++i) flying += water->Drop(i) != nullptr;
  state.counters["drops"] = double(flying);
}
BENCHMARK(BM_WaterSpellL2)->Unit(benchmark::kMicrosecond);

void BM_SpiralStripLong(benchmark::State& state) {
  World w;
  CTSpiralStrip strip(1);
  strip.orbit = 1;
  strip.sprite->m_vColor.w = 1.0f;
  for (auto _ : state) {
    strip.Update();
    benchmark::DoNotOptimize(strip.sprite->m_pPositions);
  }
}
BENCHMARK(BM_SpiralStripLong)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
