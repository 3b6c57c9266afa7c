// The striking and lightning particles' draws, each on one core: the
// whirlwind band (goal: under 50 us), a 16-point lightning arc (under
// 20 us), the glowing ribbon (under 30 us), the 24 x 24 screen glow (under
// 100 us) and the worst arc scene of the bankou boss, 16 + 10 arcs stepped
// and drawn together (under 1 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <new>
#include <vector>

#include "bench/particles/DrawScene.h"
#include "bench/particles/WhitePicture.h"
#include "core/Random.h"
#include "graphics/CMTexNameList.h"
#include "graphics/CMTexRegistry.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleWorld.h"
#include "particles/ScreenGrab.h"
#include "platform/GuestMemory.h"
#include "tests/common/OpenParticleWorld.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgSystem.h"
#include "vtg/VtgTexCache.h"

namespace {

// A manager over one uploaded 16 x 16 picture (texture set 0), an open
// field and the usual camera; each frame draws its 3D pass 0.
class Scene {
 public:
  Scene() {
    SetParticleWorld(&world_);
    ctx_ = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "bench context"));
    benchparticles::StartContext(ctx_);
    AddPicture("p0");
    auto* list = static_cast<CMTexNameEntry*>(guest::ReserveRam(sizeof(CMTexNameEntry) * 2, 8, "bench names"));
    char* text = static_cast<char*>(guest::ReserveRam(4, 4, "bench name"));
    std::strcpy(text, "p0");
    list[0].name = text;
    list[0].word = 0;
    list[1].name = Ptr32<const char>(kTexNameEnd);
    mng_ = new CMParticleMngImp(list, 1, nullptr, &view_, &eye_, 256);
  }
  ~Scene() {
    delete mng_;
    CMTextureMng::Destroy();
    SetParticleWorld(nullptr);
  }
  CMParticleMngImp* mng() { return mng_; }
  // The words the pass wrote.
  uint32_t Draw() { return benchparticles::DrawWords(ctx_, viewMatrix_, mng_); }
  // One pass a run; the words of the last as a counter.
  void TimeDraws(benchmark::State& state) {
    uint32_t words = 0;
    for (auto _ : state) words = Draw();
    state.counters["words"] = double(words);
  }

 private:
  static void AddPicture(const char* name) { benchparticles::AddWhitePicture(name); }

  OpenParticleWorld world_;
  VtgContext* ctx_ = nullptr;
  CMParticleMngImp* mng_ = nullptr;
  VtgMatrix viewMatrix_ = benchparticles::ViewAlongZ();
  VtgVector view_{0, 0, 1, 0}, eye_{0, 0, 0, 1};
};

void BM_WhirlwindBand(benchmark::State& state) {
  Scene scene;
  const VtgVector at{0, 20, 150, 1};
  scene.mng()->Create(37, 0, &at, 0);
  scene.mng()->Update();
  scene.TimeDraws(state);
}
BENCHMARK(BM_WhirlwindBand)->Unit(benchmark::kMicrosecond);

void BM_LightningArc(benchmark::State& state) {
  Scene scene;
  static VtgVector end{30, 0, 120, 1};
  const VtgVector at{-30, 0, 120, 1};
  CTParticle* arc = scene.mng()->CreateFollowing(50, 0, &at, &end);
  arc->m_pOwner = nullptr;
  scene.mng()->Update();
  scene.TimeDraws(state);
  state.counters["points"] = double(state.range(0));
}
BENCHMARK(BM_LightningArc)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_GlowRibbon(benchmark::State& state) {
  Scene scene;
  static VtgVector head{0, 0, 120, 1};
  CTParticle* comet = scene.mng()->CreateFollowing(34, 0, &head, &head);
  // Eight frames of a moving head, so the trail has a length.
  for (int32_t i = 0; i < 8; ++i) head.x += 3.0f, head.y += 1.0f, scene.mng()->Update();
  comet->m_nPhase = 10;  // no more sparks
  scene.TimeDraws(state);
}
BENCHMARK(BM_GlowRibbon)->Unit(benchmark::kMicrosecond);

void BM_ScreenGlow(benchmark::State& state) {
  Scene scene;
  auto* b = new ScreenGrabBuffer{};
  auto* list = static_cast<uint32_t*>(guest::ReserveRam(4096, 64, "bench glow list"));
  uint32_t words = 0;
  for (auto _ : state) {
    uint32_t cursor = guest::ToGuest(list);
    DrawScreenGlow(&cursor, b, {240, 136, 0}, {1, 0.4f, 0.4f, 1}, 96, 96);
    words = (cursor - guest::ToGuest(list)) / 4;
  }
  state.counters["words"] = double(words);
  delete b;
  state.counters["grid"] = double(state.range(0));
}
BENCHMARK(BM_ScreenGlow)->Arg(24)->Unit(benchmark::kMicrosecond);

// Sixteen arcs from the boss and ten ground rays, stepped and drawn.
void BM_BankouArcs(benchmark::State& state) {
  Scene scene;
  static VtgVector ends[26];
  for (int32_t i = 0; i < int32_t(state.range(0)); ++i) {
    ends[i] = {float(i % 8) * 10.0f - 40.0f, i < 16 ? -30.0f : 20.0f, 150.0f + float(i), 1.0f};
    const VtgVector at{0.0f, -10.0f, 160.0f, 1.0f};
    if (CTParticle* arc = scene.mng()->CreateFollowing(50, 0, &at, &ends[i])) arc->m_pOwner = nullptr;
  }
  uint32_t words = 0;
  for (auto _ : state) {
    scene.mng()->Update();
    words = scene.Draw();
  }
  state.counters["words"] = double(words);
}
BENCHMARK(BM_BankouArcs)->Arg(26)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
