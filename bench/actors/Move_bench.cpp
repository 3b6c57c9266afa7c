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
#include "core/CMHeapMng.h"
#include "field/CTActorHitsImp.h"
#include "field/CTHitObj.h"
#include "tools/writers/VtgCollisionWriter.h"

namespace {

constexpr float kSpacing = 4.0f;
constexpr int kGrid = 100;  // 100 x 100 quads, two triangles each

float Height(int x, int z) { return 3.0f * std::sin(float(x) * 0.3f) + 2.0f * std::cos(float(z) * 0.2f); }

VtgCollision* MakeMap() {
  writers::CollisionMeshDesc m;
  for (int z = 0; z <= kGrid; z++)
    for (int x = 0; x <= kGrid; x++) m.vertices.push_back({float(x) * kSpacing, Height(x, z), float(z) * kSpacing});
  for (int z = 0; z < kGrid; z++)
    for (int x = 0; x < kGrid; x++) {
      const uint16_t a = uint16_t(z * (kGrid + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + kGrid + 1),
                     e = uint16_t(c + 1);
      m.triangles.push_back({a, c, b, 0});
      m.triangles.push_back({b, c, e, 0});
    }
  writers::CollisionFileDesc d;
  d.names = {"TH_GROUND"};
  d.groups = {{"ground", 1, {m}}};
  const std::vector<uint8_t> bytes = writers::WriteCollisionMesh(d);
  auto* p = static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(bytes.size()), 16, 1));
  std::memcpy(p, bytes.data(), bytes.size());
  auto* c = reinterpret_cast<VtgCollision*>(p);
  return VtgCollision__Relocate(c, uint32_t(bytes.size())) == 0 ? c : nullptr;
}

struct World {
  HitObjList list;
  CTHitObj* self = new CTHitObj;
  std::vector<std::unique_ptr<actors::CTValObj>> actors;
  World() {
    CTHitObj::InitRegistry(self, &list);
    auto* r = new CTHitObj;
    r->SetModel(nullptr, 14, MakeMap(), 1.0f, nullptr, nullptr);
    list.Append(r);
    SetActorHits(GetFieldActorHits());
    std::mt19937 rng(50);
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

World& TheWorld() {
  static World* w = new World;
  return *w;
}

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
  World& w = TheWorld();
  for (auto _ : state)
    for (auto& a : w.actors) benchmark::DoNotOptimize(a->Update());
}
BENCHMARK(BM_Update64NoMotion)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
