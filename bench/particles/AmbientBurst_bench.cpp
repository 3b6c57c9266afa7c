// A boss's death burst of 2,000 ambient particles: one update (goal: under
// 1 ms) and one 3D draw (goal: under 2 ms), counted apart.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <new>

#include "core/Random.h"
#include "graphics/CMTexNameList.h"
#include "graphics/CMTexRegistry.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleSpawn.h"
#include "particles/ParticleWorld.h"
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

// One uploaded 16 x 16 picture that every texture set of the burst names.
CMTexNameEntry* Pictures(int32_t count) {
  // Every row of the table points at this one guest copy of the name, so whichever set a particle
  // uses, it finds the same picture.
  const char* text = benchparticles::AddWhitePicture("burst");
  // The extra row holds the end mark: 64 names take 65 rows, with the mark in row 64.
  auto* list = static_cast<CMTexNameEntry*>(
      guest::ReserveRam(uint32_t(sizeof(CMTexNameEntry) * size_t(count + 1)), 8, "burst names"));
  for (int32_t i = 0; i < count; ++i) list[i] = {Ptr32<const char>(text), 0};
  list[count].name = Ptr32<const char>(kTexNameEnd);
  return list;
}

// Sparks, smoke, dust, specks, rings and glows, as a boss's end throws them.
constexpr struct {
  uint8_t kind;
  // Must stay below the number of names in the table; the largest here is 57, and 64 names are
  // made.
  uint16_t set;
} kBurst[] = {{70, 2}, {76, 1}, {95, 1}, {122, 0}, {26, 0}, {36, 1}, {52, 1}, {80, 49},
              {91, 57}, {18, 0}, {24, 28}, {107, 1}, {108, 1}, {21, 2}, {42, 2}, {56, 1}};

// The framework's own time covers update and draw together, so two clock spans are summed by hand
// to report them apart.
void BM_AmbientBurst(benchmark::State& state) {
  OpenParticleWorld world;
  SetParticleWorld(&world);
  // Static, so the guest memory is reserved once however often the function is run.
  static auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "burst context"));
  benchparticles::StartContext(ctx);
  CMTexNameEntry* names = Pictures(64);
  const int32_t count = int32_t(state.range(0));
  static VtgVector view{0, 0, 1, 0}, eye{0, 0, 0, 1};
  auto* mng = new CMParticleMngImp(names, 64, nullptr, &view, &eye, 512);
  const VtgMatrix viewMatrix = benchparticles::ViewAlongZ();
  double update = 0.0, draw = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    // Removes the last iteration's burst by kind, with an untimed step before the new one is
    // spawned, so that bursts do not pile up from one iteration to the next.
    for (const auto& b : kBurst) KillParticlesOfKind(b.kind);
    mng->Update();
    for (int32_t i = 0; i < count; ++i) {
      // A grid of 40 by 20 places, filled again from i = 800 on. For example, i = 0 lands at (-20,
      // -10, 100) and i = 1999 at (19, -1, 104).
      const VtgVector at{float(i % 40) - 20.0f, float(i / 40 % 20) - 10.0f, 100.0f + float(i % 7), 1.0f};
      // A push of its own; w is left to the kind (a spark's life, a puff's drag).
      if (CTParticle* p = SpawnParticle(kBurst[i % 16].kind, kBurst[i % 16].set, &at)) {
        p->m_vVelocity.x += GetRandomFloat(1.0f) - 0.5f;
        p->m_vVelocity.y -= GetRandomFloat(1.0f);
        p->m_vVelocity.z += GetRandomFloat(1.0f) - 0.5f;
      }
    }
    VtgContext__BeginFrame(ctx);
    // The packet and its camera are made while the timer is paused, which leaves the draw span
    // with Draw3D alone.
    VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
    VtgPacket__SetCamera(packet, VtgCamera__Create(ctx, &benchparticles::kCamera, &viewMatrix));
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    mng->Update();
    const auto t1 = std::chrono::steady_clock::now();
    mng->Draw3D(packet, 0);
    const auto t2 = std::chrono::steady_clock::now();
    state.PauseTiming();
    VtgContext__EndFrame(ctx);
    state.ResumeTiming();
    update += std::chrono::duration<double, std::micro>(t1 - t0).count();
    draw += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  const double n = double(state.iterations());
  // Mean microseconds per iteration; the test on n avoids dividing by zero when no iteration ran.
  state.counters["update_us"] = n > 0 ? update / n : 0.0;
  state.counters["draw_us"] = n > 0 ? draw / n : 0.0;
  // Read before the manager is deleted, so it tells how many 3D particles the last burst still
  // had.
  state.counters["live"] = double(mng->Count3D());
  delete mng;
  CMTextureMng::Destroy();
  // The world is a local object, so the global pointer to it has to be cleared before the function
  // returns.
  SetParticleWorld(nullptr);
}
BENCHMARK(BM_AmbientBurst)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
