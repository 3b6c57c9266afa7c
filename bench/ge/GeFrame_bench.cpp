// Frame cost of the software rasteriser: a representative scene (about 20k
// textured, blended, fogged triangles at 2x overdraw) and the fill rate of
// large textured blended triangles.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/GuestMemory.h"
#include "platform/ge/GeInterpreter.h"
#include "platform/ge/GeUtil.h"

namespace {

struct Vertex {  // 0x19F: float uv, 8888 colour, float position
  float u, v;
  uint32_t color;
  float x, y, z;
};

uint8_t* Area() {
  static auto* a = static_cast<uint8_t*>(guest::ReserveRam(16u << 20, 128, "ge bench"));
  return a;
}

// Builds the frame list once; returns its address. `grid` quads per side per layer.
uint32_t BuildScene(int grid, bool fog) {
  uint8_t* a = Area();
  auto* tex = reinterpret_cast<uint32_t*>(a);
  for (int i = 0; i < 64 * 64; ++i) tex[i] = 0xC0000000u | static_cast<uint32_t>(i * 2654435761u) >> 8;
  auto* verts = reinterpret_cast<Vertex*>(a + 0x10000);
  auto* list = reinterpret_cast<uint32_t*>(a + 0x800000);
  int n = 0;
  for (int layer = 0; layer < 2; ++layer) {
    float z = -3.0f - layer;
    for (int j = 0; j < grid; ++j)
      for (int i = 0; i < grid; ++i) {
        float x0 = -2.0f * (-z) + 4.0f * (-z) * i / grid, x1 = -2.0f * (-z) + 4.0f * (-z) * (i + 1) / grid;
        float y0 = -1.2f * (-z) + 2.4f * (-z) * j / grid, y1 = -1.2f * (-z) + 2.4f * (-z) * (j + 1) / grid;
        uint32_t c = 0xA0FFFFFF;
        Vertex q[4] = {{0, 0, c, x0, y0, z}, {1, 0, c, x1, y0, z}, {0, 1, c, x0, y1, z}, {1, 1, c, x1, y1, z}};
        int order[6] = {0, 1, 2, 1, 3, 2};
        for (int k : order) verts[n++] = q[k];
      }
  }
  GeuInit();
  GeuStart(kGeuCall, list);
  GeuDrawBuffer(kGeuPsm8888, 0, 512);
  GeuDepthBuffer(0x110000, 512);
  GeuOffset(2048 - 240, 2048 - 136);
  GeuViewport(2048, 2048, 480, 272);
  GeuDepthRange(65535, 0);
  GeuScissor(0, 0, 480, 272);
  GeuDisable(kGeuDepthTest);
  GeuEnable(kGeuBlend);
  GeuBlendFunc(0, 2, 3, 0, 0);
  GeuMatrixMode(kGeuProjection), GeuLoadIdentity(), GeuPerspective(60.0f, 480.0f / 272.0f, 1.0f, 100.0f);
  GeuMatrixMode(kGeuView), GeuLoadIdentity();
  GeuMatrixMode(kGeuModel), GeuLoadIdentity();
  GeuMatrixUpdate();
  if (fog) {
    GeuSendCommand(0xCF, 0x604020);
    GeuSendFloat(0xCD, 8.0f), GeuSendFloat(0xCE, 1.0f / 6.0f);
    GeuEnable(kGeuFog);
  }
  GeuTexMode(3, 0, 0, 0), GeuTexImage(0, 64, 64, 64, tex);
  GeuTexFunc(0, 1), GeuTexFilter(1, 1), GeuTexScale(1, 1), GeuTexOffset(0, 0);
  GeuEnable(kGeuTexture2D);
  GeuDrawArray(3, 0x19F, n, nullptr, verts);
  GeuFinish();
  return guest::ToGuest(list);
}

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

}  // namespace

BENCHMARK_MAIN();
