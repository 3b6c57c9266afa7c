// Emitters in steady state, every particle running a program of 5 tracks of
// 12 commands (goal for 20 emitters at 10 a frame, about 4,000 particles:
// under 2 ms a frame), and the program's cost per particle as a ratio to a
// bare particle step (goal: at most 4).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "core/Random.h"
#include "iface/CMParticleMng.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTEffectEmitter.h"
#include "particles/ParticleWorld.h"
#include "tests/common/OpenParticleWorld.h"

namespace {

struct Key {
  uint16_t tag;
  std::vector<std::pair<int, float>> floats;
  std::vector<std::pair<int, uint16_t>> words;
};

void Decode(CTEffectEmitter& e, const Key& k) {
  CTCommandRecord block;  // a 32-byte little-endian block, as a key carries
  for (const auto& [at, v] : k.floats) block.SetF(at, v);
  for (const auto& [at, v] : k.words) block.SetU16(at, v);
  e.DecodeCommand(k.tag, block.bytes);
}

// Five tracks of twelve commands of 2 frames each: every frame each track
// runs one command, as an authored effect does.
void TimedProgram(CTEffectEmitter& e) {
  const Key track[12] = {
      {35, {{0, 2}, {4, 2}, {8, 2}, {12, 1}}, {{16, 4}}}, {67, {{0, 1}, {4, 0.5f}, {8, 0}, {12, 1}}, {{16, 4}}},
      {57, {{0, 0.1f}}, {{16, 4}}},                        {41, {{0, 30}}, {{4, 4}, {6, 2}}},
      {54, {{4, -0.05f}}, {{16, 2}}},                      {55, {{4, -1}}, {{16, 4}}},
      {52, {{0, 0.01f}}, {{16, 2}}},                       {69, {{0, 0.5f}}, {{4, 4}, {6, 3}}},
      {56, {{0, 0.5f}, {4, 1}}, {{8, 4}}},                 {60, {{4, 0.01f}}, {{16, 4}}},
      {43, {{0, 5}}, {{4, 2}, {6, 1}}},                    {80, {}, {{0, 4}}},
  };
  for (int t = 0; t < 5; ++t) {
    if (t) e.NewTrack();
    for (const Key& k : track) Decode(e, k);
  }
}

// Five tracks whose first command never finishes: a steady cost per frame.
void EndlessProgram(CTEffectEmitter& e) {
  const Key first[5] = {{36, {{0, 0.001f}}, {}},
                        {68, {{12, -0.0001f}}, {}},
                        {54, {{4, -0.01f}}, {}},
                        {42, {{0, 1}}, {}},
                        {74, {{0, 50}, {4, 1}}, {{8, 1}}}};
  for (int t = 0; t < 5; ++t) {
    if (t) e.NewTrack();
    Decode(e, first[t]);
  }
}

struct Scene {
  OpenParticleWorld world;
  VtgVector view{0, 0, 1, 0}, eye{0, 0, -100, 1};
  CMParticleMngImp* mng;
  explicit Scene(int32_t poolSize) {
    SetParticleWorld(&world);
    mng = new CMParticleMngImp(nullptr, 0, nullptr, &view, &eye, poolSize);
  }
  ~Scene() {
    delete mng;
    SetParticleWorld(nullptr);
  }
};

void BM_Emitters(benchmark::State& state) {
  Scene scene(520);
  std::vector<std::unique_ptr<CTEffectEmitter>> emitters;
  for (int64_t i = 0; i < state.range(0); ++i) {
    // A disc of billboards rising, each particle living 20 frames.
    auto e = std::make_unique<CTEffectEmitter>(0 | EMF_INTERVAL, VtgVector{float(i) * 10, 0, 100, 1},
                                               VtgVector{0, -0.5f, 0, 0}, 10.0f, 0, 19);
    e->m_cHeader.radius = 5.0f;
    TimedProgram(*e);
    emitters.push_back(std::move(e));
  }
  auto frame = [&] {
    for (auto& e : emitters) e->Update();
    scene.mng->Update();
  };
  for (int i = 0; i < 40; ++i) frame();
  for (auto _ : state) frame();
  state.counters["live"] = double(scene.mng->GetList3D()->Count());
}
BENCHMARK(BM_Emitters)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_SequencerStep(benchmark::State& state) {
  constexpr int32_t kParticles = 4000;
  Scene scene(kParticles / 8 + 1);
  CTEffectEmitter programmed(128, {0, 0, 100, 1}, {0.01f, 0, 0, 0}, 0.0f, 0, 0);
  EndlessProgram(programmed);
  CTEffectEmitter bare(128, {0, 0, 100, 1}, {0.01f, 0, 0, 0}, 0.0f, 0, 0);
  for (int32_t i = 0; i < kParticles; ++i) bare.EmitOne();
  // The bare step: the particles with an empty program.
  using Clock = std::chrono::steady_clock;
  constexpr int kBareFrames = 200;
  const auto t0 = Clock::now();
  for (int i = 0; i < kBareFrames; ++i) scene.mng->Update();
  const double bare_ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kBareFrames;
  bare.KillAll();
  scene.mng->Update();
  for (int32_t i = 0; i < kParticles; ++i) programmed.EmitOne();
  double total_ns = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    scene.mng->Update();
    total_ns += std::chrono::duration<double, std::nano>(Clock::now() - a).count();
    ++frames;
  }
  state.SetItemsProcessed(frames * kParticles);
  state.counters["ns_per_particle"] = total_ns / double(frames) / kParticles;
  state.counters["ratio_to_bare_step"] = (total_ns / double(frames)) / bare_ns;
}
BENCHMARK(BM_SequencerStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
