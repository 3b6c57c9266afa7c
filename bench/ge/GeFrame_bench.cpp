// Frame cost of the software rasteriser: a representative scene (about 20k
// textured, blended, fogged triangles at 2x overdraw) and the fill rate of
// large textured blended triangles, and of the field map's pixel state; a
// far figure's tiny indexed triangles, and its skinned, lit vertices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/ge/GeScene.h"
#include "platform/ge/GeClip.h"
#include "platform/ge/GeSpan.h"
#include "platform/ge/GeTransform.h"

namespace {

using gebench::BuildScene;

void BM_RepresentativeFrame(benchmark::State& state) {
  int grid = static_cast<int>(state.range(0));
  uint32_t list = BuildScene(grid, true);
  ge::Engine& e = GeuGetEngine();
  for (auto _ : state) e.Run(list);
  state.counters["triangles"] = 2.0 * 2 * grid * grid;
  state.counters["ms_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RepresentativeFrame)->Arg(71)->Unit(benchmark::kMillisecond);

void BM_TexturedBlendedFill(benchmark::State& state) {
  uint32_t list = BuildScene(1, false);  // two layers of two full-screen triangles
  ge::Engine& e = GeuGetEngine();
  for (auto _ : state) e.Run(list);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * 480 * 272);
}
BENCHMARK(BM_TexturedBlendedFill)->Unit(benchmark::kMillisecond);

// Pixels the pixel stage is handed per second, in the state the field's map
// is drawn in (the goal is at least 250 million).
void BM_MapStateFill(benchmark::State& state) {
  uint32_t list = gebench::BuildMapStateScene(static_cast<int>(state.range(0)));
  ge::Engine& e = GeuGetEngine();
  uint64_t before = e.stats().pixels;
  for (auto _ : state) e.Run(list);
  state.SetItemsProcessed(static_cast<int64_t>(e.stats().pixels - before));
}
BENCHMARK(BM_MapStateFill)->Arg(16)->Unit(benchmark::kMillisecond);

// A common enemy's kind of draw: tiny textured triangles, a few dozen a draw.
void BM_FigureTriangles(benchmark::State& state) {
  uint32_t list = gebench::BuildFigureScene();
  ge::Engine& e = GeuGetEngine();
  const ge::RasterStats before = e.stats();
  for (auto _ : state) e.Run(list);
  const uint64_t triangles = e.stats().triangles - before.triangles;
  state.SetItemsProcessed(static_cast<int64_t>(triangles));
  state.counters["pixels_per_triangle"] =
      static_cast<double>(e.stats().pixels - before.pixels) / static_cast<double>(triangles ? triangles : 1);
  state.counters["fused_share"] = static_cast<double>(e.stats().fusedPixels - before.fusedPixels) /
                                  static_cast<double>(e.stats().pixels - before.pixels + 1);
}
BENCHMARK(BM_FigureTriangles)->Unit(benchmark::kMicrosecond);

// The lock-on markers round six common enemies: 48 short lines, a draw each.
void BM_MarkerLines(benchmark::State& state) {
  uint32_t list = gebench::BuildMarkerScene();
  ge::Engine& e = GeuGetEngine();
  const ge::RasterStats before = e.stats();
  for (auto _ : state) e.Run(list);
  state.SetItemsProcessed(static_cast<int64_t>(e.stats().lines - before.lines));
  state.counters["pixels_per_line"] = static_cast<double>(e.stats().pixels - before.pixels) /
                                      static_cast<double>(e.stats().lines - before.lines + 1);
}
BENCHMARK(BM_MarkerLines)->Unit(benchmark::kMicrosecond);

// A common enemy's skinned body part: 192 distinct vertices of eight float
// weights (one or two bones each, neighbours sharing bones), texture
// coordinates, a normal and a position, lit by one directional light; the
// vertex stage alone, on the span path given (2 four lanes, 3 AVX2, 4 AVX-512).
void BM_FigureVertices(benchmark::State& state) {
  ge::SetSpanPath(static_cast<ge::SpanPath>(state.range(0)));
  if (ge::ActiveSpanPath() != static_cast<ge::SpanPath>(state.range(0))) {
    state.SkipWithError("this processor has not that span path");
    ge::SetSpanPath(ge::SpanPath::kAuto);
    return;
  }
  ge::Regs r;
  ge::ResetRegs(r);
  r.cmd[ge::kVtype] = 0x1D7E3;  // 8 float weights, float uv, normal and position, 16-bit indices
  auto setFloat = [&](int reg, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    r.cmd[reg] = u >> 8;
  };
  const float world[12] = {0.09f, 0, 0.04f, 0, 0.1f, 0, -0.04f, 0, 0.09f, 50, -9, 538};
  const float view[12] = {1, 0, 0.05f, 0, -0.99f, -0.13f, 0.05f, 0.13f, -0.99f, -90, -81, 406};
  const float proj[16] = {2.45f, 0, 0, 0, 0, -4.05f, 0, 0, 0, 0, -1.002f, -1, 0, 0, -20, 0};
  std::memcpy(r.world, world, sizeof world), std::memcpy(r.view, view, sizeof view);
  std::memcpy(r.proj, proj, sizeof proj);
  for (int b = 0; b < 8; ++b) {
    const float a = 0.2f * static_cast<float>(b), c = std::cos(a), s = std::sin(a);
    const float bone[12] = {1, 0, 0, 0, c, s, 0, -s, c, 0, 5.0f * static_cast<float>(b), 0};
    std::memcpy(r.bone[b], bone, sizeof bone);
  }
  setFloat(ge::kViewportSx, 240), setFloat(ge::kViewportSy, -136), setFloat(ge::kViewportSz, -32751);
  setFloat(ge::kViewportPx, 2048), setFloat(ge::kViewportPy, 2048), setFloat(ge::kViewportPz, 32768);
  r.cmd[ge::kOffsetX] = (2048 - 240) << 4, r.cmd[ge::kOffsetY] = (2048 - 136) << 4;
  setFloat(ge::kTexScaleU, 1), setFloat(ge::kTexScaleV, 1);
  r.cmd[ge::kLightingOn] = 1, r.cmd[ge::kLight0On] = 1, r.cmd[ge::kLight0Type] = 1;
  setFloat(ge::kLight0Pos, -0.58f), setFloat(ge::kLight0Pos + 1, -0.7f), setFloat(ge::kLight0Pos + 2, -0.41f);
  r.cmd[ge::kLight0Color + 1] = 0x999999, r.cmd[ge::kMatAmbient] = 0xDBCCC6, r.cmd[ge::kMatDiffuse] = 0xDBCCC6;
  r.cmd[ge::kMatAlpha] = 0xFF, r.cmd[ge::kAmbientColor] = 0x7F7F7F, r.cmd[ge::kAmbientAlpha] = 0xFF;
  ge::TransformState t;
  ge::BuildTransformState(r, t);
  ge::ClipState cs;
  ge::BuildClipState(r, false, cs);
  constexpr int kVertices = 192;
  struct Vertex {
    float wt[8], u, v, n[3], p[3];
  };
  std::vector<Vertex> verts(kVertices);
  for (int i = 0; i < kVertices; ++i) {
    Vertex& x = verts[static_cast<size_t>(i)];
    std::memset(&x, 0, sizeof x);
    const int bone = i * 8 / kVertices;
    const float share = static_cast<float>(i % 3) / 3.0f;
    x.wt[bone] = 1.0f - share;
    if (bone < 7) x.wt[bone + 1] = share;
    x.u = static_cast<float>(i % 16) / 16.0f, x.v = static_cast<float>(i / 16) / 12.0f;
    const float a = 0.1f * static_cast<float>(i);
    x.n[0] = std::cos(a), x.n[1] = 0, x.n[2] = std::sin(a);
    x.p[0] = 3.0f * std::cos(a), x.p[1] = 0.2f * static_cast<float>(i), x.p[2] = 3.0f * std::sin(a);
  }
  std::vector<const uint8_t*> at(kVertices);
  for (size_t i = 0; i < at.size(); ++i) at[i] = reinterpret_cast<const uint8_t*>(&verts[i]);
  std::vector<ge::ClipVertex> clip(kVertices);
  std::vector<ge::ScreenVertex> screen(kVertices);
  std::vector<uint8_t> inside(kVertices);
  std::vector<ge::FixedXY> fixed(kVertices);
  for (auto _ : state) {
    ge::TransformPlain(t, cs, at.data(), kVertices, clip.data(), screen.data(), inside.data(), fixed.data(), true);
    benchmark::DoNotOptimize(screen.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVertices);
  ge::SetSpanPath(ge::SpanPath::kAuto);
}
BENCHMARK(BM_FigureVertices)
    ->Arg(static_cast<int>(ge::SpanPath::kBaseline))
    ->Arg(static_cast<int>(ge::SpanPath::kAvx2))
    ->Arg(static_cast<int>(ge::SpanPath::kAvx512))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
