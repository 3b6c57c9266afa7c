// 64 actors on a 20,000-triangle map: one MoveWithCollision each (goal: all
// 64 within 2 ms) and one Update each without motion evaluation (goal within
// 1 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "actors/CTValObj.h"
#include "bench/BenchWorld.h"
#include "bench/HillMap.h"
#include "core/CMHeapMng.h"
#include "field/CTActorHitsImp.h"
#include "field/CTHitObj.h"
#include "tools/writers/VtgCollisionWriter.h"

namespace {

// The HitRegistry base is constructed before this body runs, so the registry is already set up
// when the map record is appended and the actors are made.
struct World : benchworld::HitRegistry {
  std::vector<std::unique_ptr<actors::CTValObj>> actors;
  World() {
    auto* r = new CTHitObj;
    r->SetModel(nullptr, 14, benchmap::MakeHillMap(), 1.0f, nullptr, nullptr);
    list.Append(r);
    SetActorHits(GetFieldActorHits());
    // The fixed seed gives the same starting places and headings on each run, so timings can be
    // compared.
    std::mt19937 rng(50);
    // The map spans 0..400 on both axes (100 quads of 4 units), so 20..380 keeps a 20-unit margin,
    // the same limits at which the move benchmark turns actors back.
    std::uniform_real_distribution<float> pos(20.0f, 380.0f), yaw(-3.14f, 3.14f);
    for (int i = 0; i < 64; i++) {
      auto a = std::make_unique<actors::CTValObj>(nullptr, nullptr, nullptr, 0);
      a->position = {pos(rng), -10.0f, pos(rng), 0};
      a->rec.speed = 0.5f;
      a->rec.moveYaw = yaw(rng);
      actors.push_back(std::move(a));
    }
  }
};

World& TheWorld() { return benchworld::Kept<World>(); }

void BM_MoveWithCollision64(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state)
    for (auto& a : w.actors) {
      benchmark::DoNotOptimize(a->MoveForward(a->rec));
      // Keep them on the map: turn back at the edges.
      if (a->position.x < 20 || a->position.x > 380 || a->position.z < 20 || a->position.z > 380)
        a->rec.moveYaw += 3.1415927f;
    }
}
BENCHMARK(BM_MoveWithCollision64)->Unit(benchmark::kMicrosecond);

void BM_Update64NoMotion(benchmark::State& state) {
  // This is the world the move benchmark uses: if that ran first, the actors start where it left
  // them.
  World& w = TheWorld();
  for (auto _ : state)
    for (auto& a : w.actors) benchmark::DoNotOptimize(a->Update());
}
// One iteration updates all 64 actors, so the 1 ms goal reads as 1000 here.
BENCHMARK(BM_Update64NoMotion)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
