// The effect manager's logic step over 200 script effects, their particles
// left out (goal: under 1 ms), and an emitter built from a database of 400
// index entries, the kind found last (goal: under 10 us).
#include <benchmark/benchmark.h>

#include <vector>

#include "effects/CMEffectMngImp.h"
#include "effects/CMEffectScriptImp.h"
#include "effects/CTScriptEffect.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTEffectEmitter.h"
#include "particles/ParticleWorld.h"
#include "tests/common/OpenParticleWorld.h"
#include "tools/writers/EffectScriptWriter.h"

namespace {

// Measures the effect manager's update with many live script effects, and the building of one
// emitter from a large script database. Both benchmarks get their database from the same builder,
// which gives each entry its own index as its kind, so the highest kind is also the last entry.
// The update benchmark has to install the particle world, particle manager and database before it
// adds effects, and takes them down in reverse.
std::vector<uint8_t> Database(int entries) {
  std::vector<writers::EffectScriptEntry> records(static_cast<size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    records[size_t(i)].kind = uint16_t(i);
    records[size_t(i)].record.header.flags = 0x8;
    records[size_t(i)].record.header.particleLifetime = 60;
    writers::EmitterKeyData colour;
    // Four floats fill bytes 0 to 15, so the 16-bit value goes in at offset 16.
    colour.Floats(0, {1.0f, 1.0f, 1.0f, 0.0f}).U16(16, 60);
    records[size_t(i)].record.Key(67, colour).Key(0x54);
  }
  return writers::WriteEffectScript(records);
}

void BM_EffectMngUpdate(benchmark::State& state) {
  OpenParticleWorld world;
  SetParticleWorld(&world);
  static VtgVector view{0, 0, 1, 0}, eye{0, 0, -100, 1};
  auto* particles = new CMParticleMngImp(nullptr, 0, nullptr, &view, &eye, 64);
  const std::vector<uint8_t> image = Database(1);  // rate 0: the emitters emit nothing
  CMEffectScriptImp db(image.data(), image.size());
  CMEffectScript::Set(&db);
  auto* mng = static_cast<CMEffectMngImp*>(CreateEffectMngImp(nullptr, nullptr));
  const VtgVector at{0, 0, 0, 1};
  for (int64_t i = 0; i < state.range(0); ++i) mng->AddEffect(new CTScriptEffect(0, &at, nullptr), 0);
  for (auto _ : state) mng->Update();
  // Read after the timed loop: a count below the argument means that effects ended while being
  // timed.
  state.counters["effects"] = double(mng->CountEffects());
  // The effect manager goes first, while the database and particle manager that its effects were
  // set up with still exist.
  DestroyEffectMngImp();
  CMEffectScript::Set(nullptr);
  delete particles;
  SetParticleWorld(nullptr);
}
BENCHMARK(BM_EffectMngUpdate)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_BuildEmitter(benchmark::State& state) {
  const std::vector<uint8_t> image = Database(int(state.range(0)));
  CMEffectScriptImp db(image.data(), image.size());
  // With 400 entries this is kind 399, the last one written.
  const int32_t last = int32_t(state.range(0)) - 1;
  for (auto _ : state) {
    CTEffectEmitter* e = db.BuildEmitter(last);
    benchmark::DoNotOptimize(e);
    // The caller owns the emitter, so the measured time covers its release as well as its
    // construction.
    delete e;
  }
}
BENCHMARK(BM_BuildEmitter)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
