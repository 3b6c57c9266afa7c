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

// A common enemy's draws: a skinned body part, 192 distinct vertices of
// eight float weights (one or two bones each, neighbours sharing bones), a
// 72-vertex one of three weights, or 24 vertices of none; with texture
// coordinates, a normal and a position, lit by one directional light; the
// vertex stage alone, on the span path given (2 four lanes, 3 AVX2, 4
// AVX-512), then the weights.
void BM_FigureVertices(benchmark::State& state) {
  ge::SetSpanPath(static_cast<ge::SpanPath>(state.range(0)));
  if (ge::ActiveSpanPath() != static_cast<ge::SpanPath>(state.range(0))) {
    state.SkipWithError("this processor has not that span path");
    ge::SetSpanPath(ge::SpanPath::kAuto);
    return;
  }
  ge::Regs r;
  ge::ResetRegs(r);
  // Float weights, uv, normal and position, 16-bit indices.
  const int weights = static_cast<int>(state.range(1));
  r.cmd[ge::kVtype] = 0x11E3 | (weights ? 3u << 9 | static_cast<uint32_t>(weights - 1) << 14 : 0u);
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
  const int kVertices = weights == 8 ? 192 : weights ? 72 : 24;
  const size_t stride = t.layout.stride;
  std::vector<uint8_t> bytes(static_cast<size_t>(kVertices) * stride);
  for (int i = 0; i < kVertices; ++i) {
    float x[16] = {};
    float* wt = x;
    float* rest = x + weights;  // u, v, the normal, the position
    const int bone = i * weights / kVertices;
    const float share = static_cast<float>(i % 3) / 3.0f;
    if (weights) wt[bone] = 1.0f - share;
    if (bone + 1 < weights) wt[bone + 1] = share;
    rest[0] = static_cast<float>(i % 16) / 16.0f, rest[1] = static_cast<float>(i / 16) / 12.0f;
    const float a = 0.1f * static_cast<float>(i);
    rest[2] = std::cos(a), rest[3] = 0, rest[4] = std::sin(a);
    rest[5] = 3.0f * std::cos(a), rest[6] = 0.2f * static_cast<float>(i), rest[7] = 3.0f * std::sin(a);
    std::memcpy(&bytes[static_cast<size_t>(i) * stride], x, stride);
  }
  std::vector<const uint8_t*> at(static_cast<size_t>(kVertices));
  for (size_t i = 0; i < at.size(); ++i) at[i] = &bytes[i * stride];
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
    ->ArgsProduct({{static_cast<int>(ge::SpanPath::kBaseline), static_cast<int>(ge::SpanPath::kAvx2),
                    static_cast<int>(ge::SpanPath::kAvx512)},
                   {8, 3, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
