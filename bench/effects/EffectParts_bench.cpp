// The reusable effect parts: 1,000 key-quad updates of 16 keys each (goal:
// under 0.2 ms), one animation-model update of 10 nodes with 150 keys
// (goal: under 20 us) and one 16-segment locus rebuild (goal: under 10 us).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/CKAnimModel.h"
#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectKeyQuad.h"
#include "effects/CTEffectLocus.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleWorld.h"
#include "bench/effects/EffectParticles.h"
#include "tests/common/OpenParticleWorld.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"

namespace {

using benchfx::Particles;

// Times three effect parts in isolation: keyed quads, a keyed animation model and a two-edged
// trail. Each benchmark first creates a Particles fixture, which installs the particle world and
// manager, and declares its parts afterwards so that they are destroyed before it. Keys and
// playback are set up outside the timed loop, which then holds little but Update calls.
void BM_KeyQuad(benchmark::State& state) {
  Particles particles;
  std::vector<std::unique_ptr<CTEffectKeyQuad>> quads;
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto q = std::make_unique<CTEffectKeyQuad>();
    q->Create(-1);
    for (int32_t k = 0; k < 16; ++k) {
      // Keys lie ten frames apart, from 0 to 150, so the i % 150 warm-up updates below start the
      // quads at up to 150 different places in the sequence.
      q->SetKeyFrame(k, k * 10);
      q->SetKeyScale(k, float(k + 1), float(k + 1), 1);
      q->SetKeyRotation(k, float(k * 20), float(k * 10), 0);
      // The last component alternates between 0 and 1, so it changes across every key interval.
      q->SetKeyColor(k, 1, 1, 1, float(k & 1));
    }
    q->SetLoop(1, 0);
    q->Play(1);
    // Spread over the sequence, so the key search varies.
    for (int64_t f = 0; f < i % 150; ++f) q->Update();
    quads.push_back(std::move(q));
  }
  for (auto _ : state)
    for (auto& q : quads) q->Update();
  quads.clear();
}
BENCHMARK(BM_KeyQuad)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_AnimModel(benchmark::State& state) {
  Particles particles;
  auto* effects = static_cast<CMEffectMngImp*>(CreateEffectMngImp(nullptr, nullptr));
  writers::ModelDesc d;
  for (int32_t i = 0; i < 10; ++i)
    d.nodes.push_back({"node" + std::to_string(i), -1, writers::Translation(float(i), 0, 0), {}, true});
  GuestCopy copy(writers::WriteModel(d));
  auto* file = copy.As<VtgModelFile>();
  // Works on the copy in place and has to come before AddModelEffect, which is given the same file
  // pointer.
  VtgModelFile__Relocate(file, copy.size);
  {
    // The enclosing block ends this object's life before DestroyEffectMngImp removes the manager
    // that supplied its model effect.
    auto anim = std::make_unique<CKAnimModel>();
    anim->LoadModelEffect(effects->AddModelEffect(file, 1));
    for (int32_t k = 0; k < 150; ++k) {
      // Keys are four frames apart, so the last of the 150 is at 149 * 4 = 596 and the 300 warm-up
      // updates end near the middle.
      anim->SetKeyTime(k, -1, k * 4);
      anim->SetKeyPosition(k, -1, 0, float(k), 0);
      anim->SetKeyRotation(k, -1, float(k * 7), float(k * 3), float(k));
      anim->SetKeyScale(k, -1, 1, 1 + float(k) / 150, 1);
    }
    anim->SetLoop(-1, 1, -1);
    anim->SetSpin(-1, 1, 1, 1, 1, 600, 0, 1, 0);
    anim->Play(1, -1);
    for (int32_t f = 0; f < 300; ++f) anim->Update();  // half way through the keys
    for (auto _ : state) anim->Update();
  }
  DestroyEffectMngImp();
}
BENCHMARK(BM_AnimModel)->Unit(benchmark::kMicrosecond);

void BM_Locus(benchmark::State& state) {
  Particles particles;
  CTEffectLocus trail;
  VtgVector a{1, 0.5f, 0, 1}, b{0, 0.5f, 1, 1};
  trail.Setup(16, &a, &b);
  float x = 0;
  for (auto _ : state) {
    // Both edges move one unit along x before each update, staying 10 apart in y, so every rebuild
    // works on a trail that has moved.
    trail.SetHeadA(x, 0, 0);
    trail.SetHeadB(x, 10, 0);
    trail.Update();
    x += 1;
  }
}
BENCHMARK(BM_Locus)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
