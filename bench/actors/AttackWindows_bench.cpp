// UpdateAttackWindows of one swinging actor with 32 target spheres in the hit
// registry (microseconds per call): technique 1's blade window open, the
// capsule tested against every sphere, the victims in reach struck once and
// then left out by their flag 8, as in a crowded fight.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "actors/CTValObj.h"
#include "bench/BenchWorld.h"
#include "field/CTActorHitsImp.h"
#include "field/CTHitObj.h"
#include "rules/CTCharStatus.h"

namespace {

class Swinger : public actors::CTValObj {
 public:
  Swinger() : actors::CTValObj(nullptr, nullptr, nullptr, 0) {}
  float GetMotionPhase() override { return 0.25f; }
};

struct World : benchworld::HitRegistry {
  std::unique_ptr<Swinger> attacker;
  std::vector<std::unique_ptr<actors::CTValObj>> targets;
  std::vector<std::unique_ptr<CTCharStatus>> statuses;
  World() {
    SetActorHits(GetFieldActorHits());
    attacker = std::make_unique<Swinger>();
    attacker->position = {0, 0, 0, 0};
    VtgVector still{0, 0, 0, 0};
    attacker->MoveWithCollision(&still);
    statuses.push_back(std::make_unique<CTCharStatus>(2, 0));
    attacker->status = statuses.back().get();
    for (int32_t i = 0; i < 8; ++i) {
      attacker->trailBase[i] = {2.0f, -8.0f, -6.0f + 1.5f * float(i), 1};
      attacker->trailTip[i] = {14.0f, -8.0f, -6.0f + 1.5f * float(i), 1};
    }
    attacker->trailIndex = 0;  // the newest sample is 7
    for (int32_t i = 0; i < 32; ++i) {
      auto t = std::make_unique<actors::CTValObj>(nullptr, nullptr, nullptr, 0);
      const float a = float(i) * 0.19634954f;  // around the attacker
      const float r = 10.0f + float(i % 4) * 12.0f;
      t->position = {std::cos(a) * r, 0, std::sin(a) * r, 0};
      t->MoveWithCollision(&still);
      statuses.push_back(std::make_unique<CTCharStatus>(2, 0));
      t->status = statuses.back().get();
      targets.push_back(std::move(t));
    }
  }
};

World& TheWorld() { return benchworld::Kept<World>(); }

void BM_UpdateAttackWindows32(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) benchmark::DoNotOptimize(w.attacker->UpdateAttackWindows(0, actors::kMaskBase));
}
BENCHMARK(BM_UpdateAttackWindows32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
