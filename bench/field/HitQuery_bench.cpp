// The field's collision queries on a 20,000-triangle map: one floor query
// (goal at most 20 us), one logic step of 30 actors x 8 queries, 40 fragments
// x 9 and 20 pickups x 2 (goal at most 1.5 ms), and the key sort against
// std::sort at 256, 1,024 and 4,096 pairs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench/BenchWorld.h"
#include "bench/HillMap.h"
#include "core/CMHeapMng.h"
#include "field/CTHitObj.h"
#include "tools/writers/VtgCollisionWriter.h"

namespace {

using benchmap::Height;
using benchmap::kSpacing;

// One map record and 90 spheres in a single registry list. Both query benchmarks use the same kept
// instance, and nothing here moves a record between steps, so each step asks the same questions.
struct World : benchworld::HitRegistry {
  // Null means the collision file was refused; both query benchmarks test for it before they start
  // timing.
  VtgCollision* map = benchmap::MakeHillMap();
  std::vector<VtgMatrix*> matrices;
  std::vector<CTHitObj*> actors, fragments, pickups;

  CTHitObj* Sphere(float x, float z, uint8_t kind, float radius) {
    // The record is given the matrix's address, so each matrix has its own allocation; matrices
    // stored by value in the vector would move as it grew.
    auto* m = static_cast<VtgMatrix*>(GetHeapMng()->Alloc(sizeof(VtgMatrix), 16, 1));
    VtgMath__MtxIdentity(m);
    // Positive y points down, as the downward segment in BM_LogicStep shows, so -6 lies above the
    // zero level. The height is fixed and does not follow the hills.
    m->col[3] = {x, -6.0f, z, 1.0f};
    matrices.push_back(m);
    auto* r = new CTHitObj;
    r->SetSphere(m, kind, nullptr, radius, nullptr);
    list.Append(r);
    return r;
  }
  World() {
    auto* r = new CTHitObj;
    r->SetModel(nullptr, 14, map, 1.0f, nullptr, nullptr);
    list.Append(r);
    // The fixed seed repeats the same layout on every run of a build, which keeps timings
    // comparable.
    std::mt19937 rng(43);
    std::uniform_real_distribution<float> pos(20.0f, 380.0f);
    // The first actor gets kind 0 and the other 29 get kind 4.
    for (int i = 0; i < 30; i++) actors.push_back(Sphere(pos(rng), pos(rng), i == 0 ? 0 : 4, 4.5f));
    for (int i = 0; i < 40; i++) fragments.push_back(Sphere(pos(rng), pos(rng), 5, 1.0f));
    for (int i = 0; i < 20; i++) pickups.push_back(Sphere(pos(rng), pos(rng), 13, 1.5f));
  }
};

World& TheWorld() { return benchworld::Kept<World>(); }

// Bit 14 matches the kind number the map record is registered with; the second term adds bits 20
// to 30.
constexpr uint32_t kMapMask = 1u << 14 | 0x7FFu << 20;

void BM_SphereQueryFloors(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.map) return state.SkipWithError("collision file refused");
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> pos(10.0f, 390.0f);
  std::vector<VtgVector> centres;
  // 256 is a power of two, so the loop below can wrap its index with a mask of 255. The centres
  // are made up front to keep the random numbers out of the timing.
  for (int i = 0; i < 256; i++) {
    const float x = pos(rng), z = pos(rng);
    // The division truncates to a grid index. The centre sits 3 above the height found there, so a
    // radius of 4.5 reaches 1.5 below it.
    centres.push_back({x, Height(int(x / kSpacing), int(z / kSpacing)) - 3.0f, z, 0.0f});
  }
  size_t i = 0, hits = 0;
  CTHitResult r{};
  for (auto _ : state) {
    hits += size_t(CTHitObj::SphereQueryFloors(w.self, kMapMask, &centres[i++ & 255], &r, 4.5f));
  }
  state.counters["hit share"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_SphereQueryFloors)->Unit(benchmark::kMicrosecond);

// A step makes 30 x 8 + 40 x 9 + 20 x 2 = 640 calls.
void BM_LogicStep(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.map) return state.SkipWithError("collision file refused");
  const VtgVector down{0.0f, 40.0f, 0.0f, 0.0f}, ray{0.0f, 1.0f, 0.0f, 0.0f};
  CTHitResult r{};
  int touched = 0;
  // The lambda captures nothing, so the counter reaches it through the void pointer. It adds up
  // over all iterations and is divided by their number at the end.
  auto count = [](CTHitObj*, void* n) { ++*static_cast<int*>(n); };
  for (auto _ : state) {
    for (CTHitObj* a : w.actors) {
      const VtgVector p = a->Position();
      // The fourth component of the sweep start carries the radius, the same 4.5 the actor's
      // sphere has.
      const VtgVector sweep{p.x, p.y, p.z, 4.5f}, move{1.5f, 0.5f, 0.5f, 0.0f};
      CTHitObj::SphereQueryNoFloors(a, kMapMask | 1u << 15, &p, &r, 4.5f);
      CTHitObj::SphereQueryFloors(a, kMapMask, &p, &r, 4.5f);
      CTHitObj::SphereQueryCeilings(a, kMapMask, &p, &r, 4.5f);
      CTHitObj::QueryGround(a, kMapMask | 1u << 15, &p, &ray, &r);
      CTHitObj::QuerySegment(a, kMapMask, &p, &down, &r);
      CTHitObj::SweepSphere(a, kMapMask, &sweep, &move, &r);
      // 0x78 sets bits 3 to 6; with bit 13 added, the mask covers the kind numbers of the actors
      // (4), fragments (5) and pickups (13).
      CTHitObj::QuerySpheres(a, 0x78 | 1u << 13, count, &touched);
      CTHitAttack attack{{p.x, p.y, p.z, 3.0f}, {6.0f, 0.0f, 0.0f, 3.0f}, 1.0f, 1, 0};
      CTHitObj::AttackCapsule(a, 0x100C78, &attack, nullptr, nullptr);
    }
    for (CTHitObj* f : w.fragments) {
      const VtgVector p = f->Position();
      const VtgVector sweep{p.x, p.y, p.z, 1.0f}, move{0.3f, 1.0f, -0.2f, 0.0f};
      CTHitObj::QueryGround(f, kMapMask, &p, &ray, &r);
      CTHitObj::SphereQueryAny(f, kMapMask, &p, &r, 1.0f);
      CTHitObj::SphereQueryFloors(f, kMapMask, &p, &r, 1.0f);
      CTHitObj::SphereQueryNoFloors(f, kMapMask, &p, &r, 1.0f);
      CTHitObj::SphereQueryCeilings(f, kMapMask, &p, &r, 1.0f);
      CTHitObj::QuerySegment(f, kMapMask, &p, &down, &r);
      CTHitObj::SweepSphereBothSides(f, kMapMask, &sweep, &move, &r);
      CTHitObj::SweepSphere(f, kMapMask, &sweep, &move, &r);
      CTHitObj::QuerySpheres(f, 1u << 4, count, &touched);
    }
    for (CTHitObj* k : w.pickups) {
      const VtgVector p = k->Position();
      // Pickups pass the registry's own object as the asker, where actors and fragments pass their
      // own record.
      CTHitObj::QueryGround(w.self, kMapMask, &p, &ray, &r);
      CTHitObj::SphereQueryFloors(w.self, kMapMask, &p, &r, 1.5f);
    }
  }
  state.counters["touched/step"] = double(touched) / double(state.iterations());
}
BENCHMARK(BM_LogicStep)->Unit(benchmark::kMicrosecond);

std::vector<KeyPair> Pairs(int n) {
  // Seeding with the size gives both sorts the same pairs at each size, so their times can be
  // compared.
  std::mt19937 rng{uint32_t(n)};
  std::uniform_real_distribution<float> key(0.0f, 300.0f);
  std::vector<KeyPair> v{size_t(n), KeyPair{}};
  for (int i = 0; i < n; i++) v[size_t(i)] = {uint32_t(i), key(rng)};
  return v;
}

void BM_CombSort(benchmark::State& state) {
  const std::vector<KeyPair> source = Pairs(int(state.range(0)));
  std::vector<KeyPair> v;
  for (auto _ : state) {
    // The sort works in place, so each pass needs a fresh copy, or it would time input already in
    // order. The copy is timed in both sort benchmarks alike.
    v = source;
    SortByKeyDescending(v.data(), int32_t(v.size()));
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_CombSort)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

void BM_StdSort(benchmark::State& state) {
  const std::vector<KeyPair> source = Pairs(int(state.range(0)));
  std::vector<KeyPair> v;
  for (auto _ : state) {
    v = source;
    // Greater-than puts the largest key first, the order SortByKeyDescending is named for.
    std::sort(v.begin(), v.end(), [](const KeyPair& a, const KeyPair& b) { return a.key > b.key; });
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_StdSort)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
