// A far figure's triangles set up on their own: 1 to 32 pixels wide and 1 to
// 30 rows high (most under 8 x 8), at random sub-pixel positions and one
// winding (the other is culled before), untextured and white through the fused
// loop, so that the edges, rows, planes and the hand-over to the span loop
// are most of the cost; on the span path given (2 baseline, 3 AVX2, 4 AVX-512).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/ge/GeScene.h"
#include "platform/ge/GeClip.h"
#include "platform/ge/GeRaster.h"
#include "platform/ge/GeSpan.h"

namespace {

struct Triangle {
  ge::ScreenVertex v[3];
  ge::FixedXY at[3];
};

std::vector<Triangle> FigureTriangles() {
  uint32_t seed = 2024;
  auto next = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  // Sizes in 1/16 pixel: mostly small, a tail up to 32 x 30.
  auto size = [&](uint32_t most, uint32_t tail) { return next(8) == 0 ? 16 + next(16 * tail) : 8 + next(16 * most); };
  std::vector<Triangle> out(4096);
  for (Triangle& t : out) {
    const int x = 16 * 40 + static_cast<int>(next(16 * 160)), y = 16 * 40 + static_cast<int>(next(16 * 160));
    const int w = static_cast<int>(size(8, 32)), h = static_cast<int>(size(7, 30));
    const int p[3][2] = {{x, y}, {x + w, y + static_cast<int>(next(static_cast<uint32_t>(h) + 1))},
                         {x + static_cast<int>(next(static_cast<uint32_t>(w) + 1)), y + h}};
    for (int i = 0; i < 3; ++i) {
      const int k = i;
      ge::ScreenVertex& v = t.v[i];
      v = {};
      v.x = static_cast<float>(p[k][0]) / 16.0f, v.y = static_cast<float>(p[k][1]) / 16.0f;
      v.z = 1000.0f + static_cast<float>(next(100)), v.invW = 1.0f;
      v.r = v.g = v.b = v.a = 255.0f;
      t.at[i] = {p[k][0], p[k][1]};
    }
  }
  return out;
}

void BM_FigureTriangleSetUp(benchmark::State& state) {
  ge::SetSpanPath(static_cast<ge::SpanPath>(state.range(0)));
  uint8_t* fb = gebench::Area() + (4u << 20);
  ge::PixelState ps;
  ps.fb = fb;
  ps.fbStride = 512;
  ps.zb = fb + 512 * 272 * 4;
  ps.zbStride = 512;
  ps.x0 = 0, ps.y0 = 0, ps.x1 = 479, ps.y1 = 271;
  ge::SampleState ss;
  ge::RasterStats stats;
  ge::ShadeCache cache;
  const ge::RasterContext rc{&ps, &ss, &stats, UINT64_MAX, &cache};
  const std::vector<Triangle> tris = FigureTriangles();
  for (auto _ : state)
    for (const Triangle& t : tris) ge::DrawTriangle(rc, t.v[0], t.v[1], t.v[2], nullptr, t.at);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(tris.size()));
  state.counters["pixels_per_triangle"] =
      static_cast<double>(stats.pixels) / static_cast<double>(stats.triangles ? stats.triangles : 1);
  state.counters["fused_share"] = static_cast<double>(stats.fusedPixels) / static_cast<double>(stats.pixels + 1);
  ge::SetSpanPath(ge::SpanPath::kAuto);
}
BENCHMARK(BM_FigureTriangleSetUp)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
