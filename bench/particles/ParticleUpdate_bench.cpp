// One logic step over full pools of default-kind particles moving as emitter
// particles do (goal for 4,096: under 0.5 ms).
#include <benchmark/benchmark.h>

#include "iface/CMParticleMng.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleWorld.h"
#include "tests/common/OpenParticleWorld.h"

namespace {

// Fills a manager with blank particles that all carry the same emit velocity and damping factor,
// then times its update alone, with no drawing and no respawning.
void BM_ParticleUpdate(benchmark::State& state) {
  OpenParticleWorld world;
  SetParticleWorld(&world);
  const int32_t count = int32_t(state.range(0));
  static VtgVector view{0, 0, 1, 0}, eye{0, 0, -100, 1};
  // The pool size is an eighth of the particle count: 4,096 particles give 512, and 2,048 give
  // 256.
  auto* mng = new CMParticleMngImp(nullptr, 0, nullptr, &view, &eye, count / 8);
  static uint32_t sequencer;
  for (int32_t i = 0; i < count; ++i) {
    CTParticle* p = mng->CreateBlank();
    p->m_pSequencer = reinterpret_cast<CTEmitterSequencer*>(&sequencer);
    p->m_cEmitBlock.m_vEmitVelocity = {0.01f, -0.02f, 0.0f, 0.0f};
    p->m_cEmitBlock.velocityFactor = 0.99f;
  }
  for (auto _ : state) mng->Update();
  // The count has to be read before the manager is deleted.
  state.counters["live"] = double(mng->GetList3D()->Count());
  delete mng;
  SetParticleWorld(nullptr);
}
BENCHMARK(BM_ParticleUpdate)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
