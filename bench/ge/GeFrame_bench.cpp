// Frame cost of the software rasteriser: a representative scene (about 20k
// textured, blended, fogged triangles at 2x overdraw) and the fill rate of
// large textured blended triangles, and of the field map's pixel state; and
// a far figure's tiny indexed triangles.
#include <benchmark/benchmark.h>

#include "bench/ge/GeScene.h"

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

}  // namespace

BENCHMARK_MAIN();
