// Collision queries on a 20,000-triangle ground: one frame of 100 sphere and
// 100 ray queries (the goal is 200 queries under 2 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tools/writers/VtgCollisionWriter.h"
#include "vtg/VtgCollide.h"

namespace {

VtgCollision *MakeGround()
{
    writers::CollisionMeshDesc m;
    // The 101 x 101 vertices make 10,201, so the highest index, 10,200, fits the 16-bit triangle
    // indices.
    const int n = 100;   // 100 x 100 quads, two triangles each
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++)
            m.vertices.push_back({float(x), float(y), std::sin(x * 0.3f) + std::cos(y * 0.2f)});
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            // Corners of one quad, with c and e one row further on. The first quad has a=0, b=1,
            // c=101, e=102 and gives triangles 0,101,1 and 1,101,102.
            uint16_t a = uint16_t(y * (n + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + n + 1), e = uint16_t(c + 1);
            m.triangles.push_back({a, c, b, 0});
            m.triangles.push_back({b, c, e, 0});
        }
    writers::CollisionFileDesc d;
    d.groups = {{"ground", 1, {m}}};
    std::vector<uint8_t> bytes = writers::WriteCollisionMesh(d);
    // The file is relocated in place and used from there, so it needs memory that outlives the
    // local vector. The benchmark keeps the pointer in a static and does not free it.
    auto *p = new uint8_t[bytes.size()];   // guest memory: operator new uses the game heap
    std::memcpy(p, bytes.data(), bytes.size());
    auto *c = reinterpret_cast<VtgCollision *>(p);
    return VtgCollision__Relocate(c, uint32_t(bytes.size())) == 0 ? c : nullptr;
}

int CountHit(VtgCollisionQuery *q, uint32_t, const VtgCollisionTriangle *, const VtgVector *, const VtgVector *,
             const VtgVector *)
{
    // The query's user pointer leads to the benchmark's hit counter, so it must point to an int
    // that lives as long as the queries run.
    ++*static_cast<int *>(q->user);
    return 1;
}

void BM_FrameOfQueries(benchmark::State &state)
{
    static VtgCollision *ground = MakeGround();
    if (!ground) {
        state.SkipWithError("collision file refused");
        return;
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0, 100);
    std::vector<VtgVector> spheres, rays;
    for (int i = 0; i < 100; i++) {
        float x = pos(rng), y = pos(rng);
        // Each query takes two neighbouring vectors, hence the index i * 2 below. The ground's
        // height is a sine plus a cosine, so it stays within -2 to 2: the spheres sit at 1, inside
        // that range, and the rays start above it at 10 and head down.
        spheres.push_back({x, y, 1.0f, 1.5f});
        spheres.push_back({0, 0, 0, 0});
        rays.push_back({x, y, 10.0f, 0.0f});
        rays.push_back({0.1f, -0.2f, -20.0f, 0.0f});
    }
    int hits = 0;
    VtgCollisionQuery q;
    q.collision = ground;
    q.hit = CountHit;
    q.user = &hits;
    q.testAll = 1;
    for (auto _ : state) {
        for (int i = 0; i < 100; i++) {
            VtgCollide__QuerySphere(&q, &spheres[size_t(i) * 2], VtgMath__GetIdentityMatrix());
            VtgCollide__QueryRay(&q, &rays[size_t(i) * 2], VtgMath__GetIdentityMatrix());
        }
    }
    // The counter runs on through all iterations, so it is divided by their number to give the
    // hits of one frame.
    state.counters["hits/frame"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_FrameOfQueries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
