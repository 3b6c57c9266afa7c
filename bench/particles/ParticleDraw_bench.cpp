// The particle draws: the 3D pass of 2,000 textured billboards on four pages
// (goal: under 2 ms a frame) and the 2D draw's depth sort of 512 sprites
// (goal: under 0.1 ms), and the glow's 24 x 24 grab grid, weights and all
// (goal: under 50 us).
#include <benchmark/benchmark.h>

#include <cstring>
#include <new>
#include <vector>

#include "core/Random.h"
#include "graphics/CMTexNameList.h"
#include "graphics/CMTexRegistry.h"
#include "math/DrawHelpers.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleWorld.h"
#include "particles/ScreenGrab.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgSystem.h"
#include "vtg/VtgTexCache.h"
#include "bench/particles/DrawScene.h"
#include "bench/particles/WhitePicture.h"
#include "tests/common/OpenParticleWorld.h"

namespace {

// Three independent measurements: a full 3D pass, a bare key sort and a grid build. The 3D one
// needs the whole scene, so it starts the context, registers four pictures, and fills the manager
// with particles that are never updated, which makes every timed frame draw the same set. The
// other two work on plain buffers and restore their input inside the loop, since the work itself
// changes it or could otherwise be skipped.
void AddPicture(const char* name) { benchparticles::AddWhitePicture(name); }

void BM_Draw3DBillboards(benchmark::State& state) {
  OpenParticleWorld world;
  SetParticleWorld(&world);
  static auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "bench context"));
  // Has to come before the pictures are added, because it creates the registry in which they take
  // their slots.
  benchparticles::StartContext(ctx);
  const char* names[4] = {"p0", "p1", "p2", "p3"};
  auto* list = static_cast<CMTexNameEntry*>(guest::ReserveRam(sizeof(CMTexNameEntry) * 5, 8, "bench names"));
  for (uint32_t i = 0; i < 4; ++i) {
    AddPicture(names[i]);
    // Four bytes are enough for a two-letter name and its closing zero.
    char* text = static_cast<char*>(guest::ReserveRam(4, 4, "bench name"));
    std::strcpy(text, names[i]);
    list[i].name = text;
    list[i].word = i;
  }
  list[4].name = Ptr32<const char>(kTexNameEnd);
  const int32_t count = int32_t(state.range(0));
  static VtgVector view{0, 0, 1, 0}, eye{0, 0, 0, 1};
  auto* mng = new CMParticleMngImp(list, 4, nullptr, &view, &eye, count);
  for (int32_t i = 0; i < count; ++i) {
    CTParticle* p = mng->CreateBlank();
    p->m_nFlags = PF_ALIVE | PF_VISIBLE | 0x8 | (i % 3 == 0 ? 0x20u : 0u);
    // Multiplying before dividing gives even runs: of 2,000 particles, 0 to 499 get set 0, 500 to
    // 999 set 1, and 1999 gets 7996 / 2000 = 3.
    p->m_nTexSet = uint16_t(i * 4 / count);  // four runs, one per page
    p->m_vPosition = {float(i % 40) - 20.0f, float(i / 40 % 20) - 10.0f, 100.0f + float(i % 7), 1.0f};
    p->m_vScale = {2.0f, 2.0f, 2.0f, 1.0f};
    p->m_vRotation.x = float(i % 11) * 0.3f;
  }
  const VtgMatrix viewMatrix = benchparticles::ViewAlongZ();
  uint32_t words = 0;
  // DrawWords opens and closes the frame itself, so the time includes that and the making of the
  // camera; the count kept is the last frame's.
  for (auto _ : state) words = benchparticles::DrawWords(ctx, viewMatrix, mng);
  state.counters["words"] = double(words);
  state.counters["rebinds"] = double(mng->GetRebindCount());
  delete mng;
  CMTextureMng::Destroy();
  SetParticleWorld(nullptr);
}
BENCHMARK(BM_Draw3DBillboards)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_Draw2DSort(benchmark::State& state) {
  const int32_t n = int32_t(state.range(0));
  std::vector<KeyPair> source(static_cast<size_t>(n)), pairs(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) source[size_t(i)] = {uint32_t(i), GetRandomFloat(1000.0f)};
  for (auto _ : state) {
    // The sort works in place, so each run starts from the unsorted copy again. The copying is
    // timed too, but both vectors have the same size and nothing is allocated.
    pairs = source;
    SortByKeyDescending(pairs.data(), n);
    benchmark::DoNotOptimize(pairs.data());
  }
}
BENCHMARK(BM_Draw2DSort)->Arg(512)->Unit(benchmark::kMicrosecond);

void BM_GlowGrid(benchmark::State& state) {
  auto* b = new ScreenGrabBuffer{};
  uint32_t parity = 0;
  for (auto _ : state) {
    // Set again before each build so that every run asks for the weights anew.
    b->flags |= ScreenGrabBuffer::kRebuildWeights;
    // With the registered argument 24 the second parameter is false; 12 would make it true. The
    // parity passed goes 1, 0, 1, 0.
    BuildScreenGrabGrid(b, state.range(0) == 12, {240, 136, 0}, {1, 1, 1, 1}, 96, 96, 256, parity ^= 1);
    benchmark::DoNotOptimize(b->vertices);
  }
  delete b;
}
BENCHMARK(BM_GlowGrid)->Arg(24)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
