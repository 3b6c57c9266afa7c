// The engine beside a production software renderer (Mesa's off-screen
// renderer, llvmpipe with one thread) on the same scenes: the fill of
// full-screen layers and the representative frame. Each iteration draws
// the frame through both; the counters give each side's time and how many
// times faster the engine is.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ge/GeScene.h"

namespace {

using gebench::kHeight;
using gebench::kWidth;

// Sets up the GL side of the comparison once, so that Draw only submits and waits. GL keeps raw
// pointers into verts_ and pixels_, so neither may be resized or freed while the context is in
// use.
class Peer {
 public:
  Peer(int grid, bool fog) : verts_(gebench::SceneVertices(grid)), pixels_(static_cast<size_t>(kWidth) * kHeight * 4) {
    // One rasterising thread: the calling one.
    setenv("LP_NUM_THREADS", "0", 1);
    // The thread setting above has to be in the environment before the context exists, since the
    // driver reads it while starting up.
    ctx_ = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    if (!ctx_ || !OSMesaMakeCurrent(ctx_, pixels_.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
      std::fprintf(stderr, "peer: no off-screen context\n");
      std::exit(1);
    }
    renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The field of view is a full angle in degrees, so dividing by 360 gives half of it in
    // radians: 60 becomes 30 degrees, t is about 0.577 and r about 1.019.
    double t = gebench::kNear * std::tan(gebench::kFovY * 3.14159265358979 / 360.0);
    double r = t * kWidth / kHeight;
    glFrustum(-r, r, -t, t, gebench::kNear, gebench::kFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<uint32_t> tex(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) tex[static_cast<size_t>(i)] = gebench::TexelAt(i);
    glGenTextures(1, &tex_);
    glBindTexture(GL_TEXTURE_2D, tex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex.data());
    // The default minifying filter expects mipmaps; with only level 0 uploaded the texture would
    // be incomplete and not sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    if (fog) {
      // Red sits in the low byte: 0x604020 gives red 0x20, green 0x40, blue 0x60.
      float c[4] = {(gebench::kFogColor & 255) / 255.0f, ((gebench::kFogColor >> 8) & 255) / 255.0f,
                    ((gebench::kFogColor >> 16) & 255) / 255.0f, 1.0f};
      glFogi(GL_FOG_MODE, GL_LINEAR);
      glFogfv(GL_FOG_COLOR, c);
      // The engine takes an end and a scale, GL a start and an end: 8 - 6 = 2, so the layer at
      // depth 3 keeps (8 - 3) / 6, about 83%, of its own colour.
      glFogf(GL_FOG_START, gebench::kFogEnd - 1.0f / gebench::kFogScale);
      glFogf(GL_FOG_END, gebench::kFogEnd);
      glEnable(GL_FOG);
    }
    const auto* v = verts_.data();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(gebench::Vertex), &v->x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(gebench::Vertex), &v->color);
    glTexCoordPointer(2, GL_FLOAT, sizeof(gebench::Vertex), &v->u);
    Draw();  // shaders are compiled on the first draw
  }
  ~Peer() { OSMesaDestroyContext(ctx_); }

  void Draw() {
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts_.size()));
    // Waits until the pixels are drawn; without it the timing could cover submission alone.
    glFinish();
  }
  const std::string& renderer() const { return renderer_; }

 private:
  std::vector<gebench::Vertex> verts_;
  std::vector<uint8_t> pixels_;
  OSMesaContext ctx_ = nullptr;
  GLuint tex_ = 0;
  std::string renderer_;
};

template <class F>
double Seconds(F f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// pixels: the pixels one frame draws, for the fill rates (0: none given).
void Compare(benchmark::State& state, int grid, bool fog, double pixels) {
  uint32_t list = gebench::BuildScene(grid, fog);
  ge::Engine& e = GeuGetEngine();
  // One untimed run, matching the draw that ends Peer's constructor, so neither side is timed
  // cold.
  e.Run(list);
  Peer peer(grid, fog);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // Both sides run in every iteration, so drift in machine load falls on both; the benchmark's
    // own time is their sum.
    ours += Seconds([&] { e.Run(list); });
    theirs += Seconds([&] { peer.Draw(); });
  }
  double n = static_cast<double>(state.iterations());
  state.SetLabel(peer.renderer());
  state.counters["ours_ms"] = ours / n * 1e3;
  state.counters["peer_ms"] = theirs / n * 1e3;
  // Above 1 the engine is faster; the iteration count cancels out.
  state.counters["x_faster"] = theirs / ours;
  if (pixels > 0) {
    state.counters["ours_Mpix_s"] = pixels * n / ours / 1e6;
    state.counters["peer_Mpix_s"] = pixels * n / theirs / 1e6;
  }
}

// With grid 1 each layer is one quad reaching past the screen edges, so a frame fills two whole
// screens, 261120 pixels.
void BM_PeerFill(benchmark::State& state) { Compare(state, 1, false, 2.0 * kWidth * kHeight); }
BENCHMARK(BM_PeerFill)->Unit(benchmark::kMillisecond);

void BM_PeerRepresentativeFrame(benchmark::State& state) {
  // Passing 0 pixels leaves out the fill-rate counters.
  Compare(state, static_cast<int>(state.range(0)), true, 0);
}
BENCHMARK(BM_PeerRepresentativeFrame)->Arg(71)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
