// The span paths (the general scalar shader, the fused loop's baseline and
// AVX2 builds) draw the same pixels and depths on random scenes of every
// state: a frame hash must not depend on the processor.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "GePixelCamera.h"
#include "platform/ge/GeSpan.h"

namespace {

using namespace getest;

struct Vertex {  // 0x19F: float uv, 8888 colour, float position
  float u, v;
  uint32_t color;
  float x, y, z;
};

constexpr uint32_t kDepthAt = 0x110000, kColorBytes = 512 * 272 * 4, kDepthBytes = 512 * 272 * 2;

// The random pixels and depths a scene is drawn over, eight bytes a step of
// a few multiplies: the standard engine, unoptimised in the sanitizer's
// build, was most of these tests' time there.
void FillRandom(uint8_t* to, uint32_t bytes, uint64_t seed) {
  for (uint32_t i = 0; i < bytes; i += 8) {
    uint64_t z = seed += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    std::memcpy(to + i, &z, bytes - i < 8 ? bytes - i : 8);
  }
}

class GeSpanPathsTest : public GeStageTest {
 protected:
  void TearDown() override { SetSpanPath(SpanPath::kAuto); }

  // Writes scene `seed` into guest memory, `state` setting commands after the
  // random ones; returns its list.
  uint32_t Scene(uint32_t seed, const std::function<void(ListWriter&)>& state = {}) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<uint32_t>(rng() % static_cast<uint32_t>(n)); };
    auto chance = [&](int percent) { return pick(100) < static_cast<uint32_t>(percent); };
    auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    mem.Reset();
    ListWriter w(mem.Alloc<uint32_t>(8192));
    uint8_t psm = chance(80) ? 3 : static_cast<uint8_t>(pick(3));
    Targets(w, psm);
    bool through = chance(30);
    // Clip w is view z: perspective-correct attributes with w from 2.5 to 50.
    const float I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float P[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -2, 0};
    w.Matrix43(kWorldSelect, I), w.Matrix43(kViewSelect, I), w.Proj(P);
    w.Float(kViewportSx, 240), w.Float(kViewportSy, 136), w.Float(kViewportSz, 30000);
    w.Float(kViewportPx, 2048), w.Float(kViewportPy, 2048), w.Float(kViewportPz, 20000);
    w.Cmd(kOffsetX, (2048 - 240) << 4), w.Cmd(kOffsetY, (2048 - 136) << 4);
    w.Cmd(kDepthMin, chance(20) ? pick(30000) : 0), w.Cmd(kDepthMax, chance(20) ? 30000 + pick(35536) : 65535);
    w.Cmd(kShade, chance(80) ? 1 : 0);

    // Texture: every format, swizzled or not, one or two levels, with a palette.
    bool tex = chance(85);
    // Scenes past 300 are all square layers, mostly in 8888.
    bool squares = seed > 300;
    uint32_t fmt = chance(squares ? 80 : 40) ? 3 : pick(8);
    w.Cmd(kTexFormat, fmt), w.Cmd(kTexMode, (chance(30) ? 1 : 0) | (chance(30) ? 1u << 16 : 0));
    for (int l = 0; l < 2; ++l) {
      auto* texels = mem.Alloc<uint8_t>(64 * 64 * 4);
      for (int i = 0; i < 64 * 64 * 4; ++i) texels[i] = static_cast<uint8_t>(rng());
      TextureLevel(w, l, texels, 6 - l, 5 - l, 64u >> l);
    }
    auto* clut = mem.Alloc<uint8_t>(1024);
    for (int i = 0; i < 1024; ++i) clut[i] = static_cast<uint8_t>(rng());
    uint32_t ca = guest::ToGuest(clut);
    w.Cmd(kCbp, ca), w.Cmd(kCbph, ca >> 8 & 0x0F0000), w.Cmd(kClutLoad, 32);
    w.Cmd(kClutMode, pick(4) | pick(3) << 2 | (chance(70) ? 255u : pick(256)) << 8 | pick(4) << 16);
    w.Cmd(kTexFilter, pick(8) | pick(2) << 8), w.Cmd(kTexWrap, pick(2) | pick(2) << 8);
    w.Cmd(kTexLevel, pick(3) | pick(256) << 16), w.Float(kTexSlope, real(0.0f, 0.5f));
    w.Cmd(kTexFunc, (chance(50) ? 0 : pick(5)) | pick(2) << 8 | (chance(20) ? 1u << 16 : 0));
    w.Cmd(kTexEnv, rng() & 0xFFFFFF);
    w.Float(kTexScaleU, 1), w.Float(kTexScaleV, 1), w.Float(kTexOffU, 0), w.Float(kTexOffV, 0);
    w.Cmd(kTextureOn, tex ? 1 : 0);

    // Pixel state: blending (mostly source alpha), the tests, fog, masks.
    bool blend = chance(70);
    uint32_t mode = chance(60) ? (2 | 3 << 4) : (pick(11) | pick(11) << 4 | pick(6) << 8);
    w.Cmd(kBlendOn, blend ? 1 : 0), w.Cmd(kBlendMode, mode);
    w.Cmd(kBlendFixA, rng() & 0xFFFFFF), w.Cmd(kBlendFixB, rng() & 0xFFFFFF);
    w.Cmd(kDepthTestOn, chance(50) ? 1 : 0), w.Cmd(kDepthFunc, pick(8)), w.Cmd(kDepthMask, chance(20) ? 1 : 0);
    w.Cmd(kAlphaTestOn, chance(15) ? 1 : 0), w.Cmd(kAlphaTest, pick(8) | pick(256) << 8 | 255 << 16);
    w.Cmd(kColorTestOn, chance(10) ? 1 : 0), w.Cmd(kColorTest, pick(4));
    w.Cmd(kColorRef, rng() & 0xFFFFFF), w.Cmd(kColorMask, chance(50) ? 0xF0F0F0 : 0);
    w.Cmd(kStencilTestOn, chance(10) ? 1 : 0), w.Cmd(kStencilTest, pick(8) | pick(256) << 8 | 255 << 16);
    w.Cmd(kStencilOp, pick(6) | pick(6) << 8 | pick(6) << 16);
    w.Cmd(kPixelMaskRgb, chance(20) ? rng() & 0xFFFFFF : 0), w.Cmd(kPixelMaskA, chance(20) ? pick(256) : 0);
    w.Cmd(kFogOn, chance(40) ? 1 : 0), w.Cmd(kFogColor, rng() & 0xFFFFFF);
    w.Float(kFogEnd, real(-20.0f, 10.0f)), w.Float(kFogScale, real(0.01f, 0.1f));

    // A few triangles, partly off screen, some of them large.
    int n = 3 * (2 + static_cast<int>(pick(5)));
    auto* v = mem.Alloc<Vertex>(sizeof(Vertex) * static_cast<size_t>(n));
    // Some scenes are flat layers: one depth and one colour, as 2D layers are drawn.
    bool layer = chance(25) || squares;
    uint32_t layerColor = static_cast<uint32_t>(rng());
    float layerZ = real(2.5f, 50.0f);
    for (int i = 0; i < n; ++i) {
      uint32_t c = layer ? layerColor : static_cast<uint32_t>(rng());
      if (chance(30) && !layer) c |= 0xFF000000;
      if (layer && !through) {
        v[i] = {real(-1.0f, 2.0f),          real(-1.0f, 2.0f),          c,
                real(-1.4f, 1.4f) * layerZ, real(-1.4f, 1.4f) * layerZ, layerZ};
      } else if (through) {
        v[i] = {real(-40.0f, 100.0f), real(-40.0f, 100.0f), c,
                real(-60.0f, 540.0f), real(-40.0f, 310.0f), real(0.0f, 65535.0f)};
      } else {
        float z = real(2.5f, 50.0f);
        v[i] = {real(-1.0f, 2.0f), real(-1.0f, 2.0f), c, real(-1.4f, 1.4f) * z, real(-1.4f, 1.4f) * z, z};
      }
    }
    if (tiny) {
      // Meshes of triangles a few pixels across, as a figure far off is
      // drawn: each shares an edge with the one before it or stands alone.
      n = 3 * (40 + static_cast<int>(pick(80)));
      v = mem.Alloc<Vertex>(sizeof(Vertex) * static_cast<size_t>(n));
      auto corner = [&](float cx, float cy, float size, float z) {
        const float sx = cx + real(-size, size), sy = cy + real(-size, size);
        uint32_t c = static_cast<uint32_t>(rng());
        if (chance(30)) c |= 0xFF000000;
        if (through) return Vertex{real(-40.0f, 100.0f), real(-40.0f, 100.0f), c, sx, sy, real(0.0f, 65535.0f)};
        return Vertex{real(-1.0f, 2.0f), real(-1.0f, 2.0f), c, (sx - 240) / 240 * z, (sy - 136) / 136 * z, z};
      };
      float cx = 0, cy = 0, size = 1, z = 10;
      for (int i = 0; i < n; i += 3) {
        const bool shared = i > 0 && chance(70);
        if (!shared) cx = real(-8.0f, 488.0f), cy = real(-8.0f, 280.0f), size = real(1.0f, 8.0f), z = real(2.5f, 50.0f);
        v[i] = shared ? v[i - 1] : corner(cx, cy, size, z);
        v[i + 1] = shared ? v[i - 2] : corner(cx, cy, size, z);
        v[i + 2] = corner(cx, cy, size, z);
      }
    }
    // Some layers are rectangles with the texture laid square: u follows x
    // and v follows y, as pictures and 2D layers are drawn.
    // Scenes past 400 are sprites: pairs of corners, their textures scaled.
    bool sprites = seed > 400 && !tiny;
    bool square = !sprites && !tiny && (layer || through) && (squares || chance(50));
    if (square) {
      n -= n % 6;
      for (int i = 0; i + 5 < n; i += 6) {
        float x0 = v[i].x, y0 = v[i].y, x1 = v[i + 1].x, y1 = v[i + 1].y, u0 = v[i].u, v0 = v[i].v;
        float u1 = chance(20) ? u0 : v[i + 1].u, v1 = v[i + 1].v;
        Vertex q[4] = {{u0, v0, v[i].color, x0, y0, v[i].z},
                       {u1, v0, v[i].color, x1, y0, v[i].z},
                       {u0, v1, v[i].color, x0, y1, v[i].z},
                       {u1, v1, v[i].color, x1, y1, v[i].z}};
        const int order[6] = {0, 1, 2, 1, 3, 2};
        for (int k = 0; k < 6; ++k) v[i + k] = q[order[k]];
      }
    }
    if (state) state(w);
    uint8_t prim = square || tiny || chance(80) ? 3 : 4;
    w.Draw(sprites ? 6 : prim, 0x19F | (through ? 0x800000u : 0), static_cast<uint32_t>(sprites ? n - n % 2 : n), v);
    w.End();
    return w.Start();
  }

  // The target after drawing scene `seed` over random pixels and depths.
  std::vector<uint8_t> Draw(uint32_t seed, SpanPath path, const std::function<void(ListWriter&)>& state = {}) {
    return DrawList(Scene(seed, state), seed, path);
  }

  // The target after running `list` over the random pixels and depths of scene `seed`.
  std::vector<uint8_t> DrawList(uint32_t list, uint32_t seed, SpanPath path) {
    uint8_t* vram = guest::VramBase();
    FillRandom(vram, kColorBytes, seed ^ 0x5EED);
    FillRandom(vram + kDepthAt, kDepthBytes, ~(seed ^ 0x5EED));
    SetSpanPath(path);
    engine.Reset();
    RasterStats before = engine.stats();
    EXPECT_EQ(engine.Run(list).end, RunEnd::kEnd);
    pixels = engine.stats().pixels - before.pixels, fusedPixels = engine.stats().fusedPixels - before.fusedPixels;
    std::vector<uint8_t> out(kColorBytes + kDepthBytes);
    std::memcpy(out.data(), vram, kColorBytes);
    std::memcpy(out.data() + kColorBytes, vram + kDepthAt, kDepthBytes);
    return out;
  }

  // A figure's state: a bilinear 8888 texture by the vertex colour, blended
  // by its alpha, depth tested and written within a depth range.
  static void Figure(ListWriter& w) {
    w.Cmd(kPsm, 3), w.Cmd(kTexFormat, 3), w.Cmd(kTexMode, 0), w.Cmd(kTexFilter, 1 | 1 << 8);
    w.Cmd(kTexFunc, 0 | 1 << 8), w.Cmd(kTextureOn, 1), w.Cmd(kColorTestOn, 0), w.Cmd(kStencilTestOn, 0);
    w.Cmd(kBlendOn, 1), w.Cmd(kBlendMode, 2 | 3 << 4), w.Cmd(kDepthTestOn, 1), w.Cmd(kDepthFunc, 7);
    w.Cmd(kDepthMask, 0), w.Cmd(kDepthMin, 1000), w.Cmd(kDepthMax, 60000);
    w.Cmd(kAlphaTestOn, 0), w.Cmd(kFogOn, 0), w.Cmd(kPixelMaskRgb, 0), w.Cmd(kPixelMaskA, 0);
  }

  // Of the last Draw().
  uint64_t pixels = 0, fusedPixels = 0;
  // Scene() draws meshes of tiny triangles.
  bool tiny = false;
};

TEST_F(GeSpanPathsTest, EveryPathDrawsTheSamePixelsAndDepths) {
  std::vector<SpanPath> paths = {SpanPath::kBaseline};
  for (SpanPath wide : {SpanPath::kAvx2, SpanPath::kAvx512}) {
    SetSpanPath(wide);
    if (ActiveSpanPath() == wide) paths.push_back(wide);
  }
  uint64_t drawn = 0;
  for (uint32_t seed = 1; seed <= 480; ++seed) {
    std::vector<uint8_t> scalar = Draw(seed, SpanPath::kScalar);
    drawn += pixels;
    for (SpanPath p : paths) {
      std::vector<uint8_t> got = Draw(seed, p);
      size_t at = std::memcmp(got.data(), scalar.data(), got.size()) == 0 ? got.size() : 0;
      while (at < got.size() && got[at] == scalar[at]) ++at;
      ASSERT_EQ(at, got.size()) << "scene " << seed << ", path " << static_cast<int>(p) << ": first difference at "
                                << (at < kColorBytes ? "colour byte " : "depth byte ")
                                << (at < kColorBytes ? at : at - kColorBytes);
    }
  }
  // The scenes do draw: a few million pixels in all.
  EXPECT_GT(drawn, 1000000u);
}

// Triangles of a few pixels in meshes: nearly every step of the fused loop
// is packed from the ends of rows, several rows and triangles' worth, with
// depths gathered and stored lane by lane. Every path draws them as the
// scalar shader does.
TEST_F(GeSpanPathsTest, MeshesOfTinyTrianglesDrawAsTheScalarPath) {
  std::vector<SpanPath> paths = {SpanPath::kBaseline};
  for (SpanPath wide : {SpanPath::kAvx2, SpanPath::kAvx512}) {
    SetSpanPath(wide);
    if (ActiveSpanPath() == wide) paths.push_back(wide);
  }
  using State = std::function<void(ListWriter&)>;
  const State figure = Figure;
  // The figure's state but for one command: the loop made for the figure
  // must not take it, or must draw what it changes.
  auto but = [&](std::function<void(ListWriter&)> change) {
    return State([=](ListWriter& w) { figure(w), change(w); });
  };
  struct Case {
    const char* name;
    State state;
    uint64_t fusedPercent;  // at least, of the pixels drawn
    uint32_t seeds;
  } cases[] = {
      {"random states", {}, 10, 150},
      {"a figure's state", figure, 90, 150},
      {"a figure's, alpha tested",
       but([](ListWriter& w) { w.Cmd(kAlphaTestOn, 1), w.Cmd(kAlphaTest, 6 | 0x80 << 8 | 0xFF << 16); }), 50, 40},
      {"a figure's, depths not written", but([](ListWriter& w) { w.Cmd(kDepthMask, 1); }), 50, 40},
      {"a figure's, depth test off", but([](ListWriter& w) { w.Cmd(kDepthTestOn, 0); }), 50, 40},
      {"a figure's, colour bits masked", but([](ListWriter& w) { w.Cmd(kPixelMaskRgb, 0x0F00F0); }), 50, 40},
      {"a figure's, alpha masked", but([](ListWriter& w) { w.Cmd(kPixelMaskA, 0xF0); }), 50, 40},
      {"a figure's, texture replacing", but([](ListWriter& w) { w.Cmd(kTexFunc, 3 | 1 << 8); }), 50, 40},
      {"a figure's, colour doubled", but([](ListWriter& w) { w.Cmd(kTexFunc, 0 | 1 << 8 | 1 << 16); }), 50, 40},
      {"a figure's, fogged", but([](ListWriter& w) { w.Cmd(kFogOn, 1); }), 50, 40},
      {"a figure's, nearest texels", but([](ListWriter& w) { w.Cmd(kTexFilter, 0); }), 50, 40},
      {"a figure's, indexed texels", but([](ListWriter& w) { w.Cmd(kTexFormat, 5); }), 50, 40},
      {"a figure's, 4444 texels", but([](ListWriter& w) { w.Cmd(kTexFormat, 2); }), 50, 40},
      {"a figure's, texture clamped", but([](ListWriter& w) { w.Cmd(kTexWrap, 1 | 1 << 8); }), 50, 40},
  };
  tiny = true;
  for (const Case& c : cases) {
    uint64_t drawn = 0, fused = 0;
    for (uint32_t seed = 1; seed <= c.seeds; ++seed) {
      std::vector<uint8_t> scalar = Draw(seed, SpanPath::kScalar, c.state);
      drawn += pixels;
      for (SpanPath p : paths) {
        ASSERT_TRUE(Draw(seed, p, c.state) == scalar) << c.name << ", scene " << seed << ", path " << static_cast<int>(p);
        fused += fusedPixels;
      }
    }
    // The scenes draw, and the fused loop draws its part of them.
    EXPECT_GT(drawn, 20000u) << c.name;
    EXPECT_GE(fused * 100, drawn * paths.size() * c.fusedPercent) << c.name;
  }
}

// A figure's texture of 8-bit indices small enough to be kept decoded: its
// samples' texels come as squares of four, built for the wrap or clamp of
// each axis, and on AVX-512 its loop takes sixteen pixels a step, packed
// from the ends of rows or sixteen of one row, with the depth test, write,
// range and texture alpha the state gives. Drawn twice (the second draw
// reads the decoded colours), in tiny meshes and in larger triangles whose
// texture coordinates run past the edges, every path draws it as the scalar
// shader does.
TEST_F(GeSpanPathsTest, AFiguresSmallIndexedTextureWrappedOrClampedDrawsAsTheScalarPath) {
  std::vector<SpanPath> paths = {SpanPath::kBaseline};
  for (SpanPath wide : {SpanPath::kAvx2, SpanPath::kAvx512}) {
    SetSpanPath(wide);
    if (ActiveSpanPath() == wide) paths.push_back(wide);
  }
  const struct Case {
    int log2w, log2h;
    bool clampU, clampV;
    uint32_t depthFunc = 7, depthMask = 0;  // the mask set: depths not written
    uint32_t depthMin = 0, depthMax = 65535;  // both: the scene's own
    uint32_t texAlpha = 1;
    uint32_t seeds = 40;
  } cases[] = {
      {4, 4, false, false},
      {4, 4, true, false},
      {4, 4, false, true},
      {4, 4, true, true},
      {5, 3, true, false},
      {3, 5, false, true},
      {5, 5, true, true},
      {4, 4, false, false, 7, 1},
      {4, 4, true, true, 4, 0, 0, 65535, 1, 20},
      {4, 4, false, true, 2, 0, 0, 65535, 1, 20},
      {4, 4, false, false, 0, 0, 0, 65535, 1, 10},
      {4, 4, false, false, 1, 0, 0, 65535, 1, 10},
      {5, 5, false, false, 7, 0, 20000, 40000, 1, 20},
      {4, 4, true, false, 7, 0, 0, 65535, 0, 20},
      // The state the figure loop has a step of its own for (greater or
      // equal within a range, depths written, texture alpha, wrapped) but
      // for one thing: that step must not take it.
      {4, 4, false, false, 7, 1, 20000, 40000, 1, 10},
      {4, 4, false, false, 7, 0, 20000, 40000, 0, 10},
      {4, 4, true, false, 7, 0, 20000, 40000, 1, 10},
      {4, 4, false, true, 7, 0, 20000, 40000, 1, 10},
      {4, 4, false, false, 6, 0, 20000, 40000, 1, 10},
  };
  for (const Case& c : cases) {
    const auto state = [this, c](ListWriter& w) {
      const uint32_t n = 1u << (c.log2w + c.log2h);
      auto* texels = mem.Alloc<uint8_t>(n);
      for (uint32_t i = 0; i < n; ++i) texels[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
      w.Cmd(kPsm, 3), w.Cmd(kTexFormat, 5), w.Cmd(kTexMode, 0), w.Cmd(kTexFilter, 1 | 1 << 8);
      w.Cmd(kTexFunc, 0 | c.texAlpha << 8), w.Cmd(kTextureOn, 1), w.Cmd(kColorTestOn, 0), w.Cmd(kStencilTestOn, 0);
      w.Cmd(kBlendOn, 1), w.Cmd(kBlendMode, 2 | 3 << 4), w.Cmd(kDepthTestOn, 1), w.Cmd(kDepthFunc, c.depthFunc);
      w.Cmd(kDepthMask, c.depthMask), w.Cmd(kAlphaTestOn, 0), w.Cmd(kFogOn, 0), w.Cmd(kPixelMaskRgb, 0);
      w.Cmd(kPixelMaskA, 0), w.Cmd(kTexWrap, (c.clampU ? 1 : 0) | (c.clampV ? 1 << 8 : 0));
      // Else the scene's own range, mostly the whole.
      if (c.depthMin > 0 || c.depthMax < 65535) w.Cmd(kDepthMin, c.depthMin), w.Cmd(kDepthMax, c.depthMax);
      TextureLevel(w, 0, texels, c.log2w, c.log2h, 1u << c.log2w);
    };
    const std::string name = std::to_string(1 << c.log2w) + " x " + std::to_string(1 << c.log2h) +
                             (c.clampU ? ", u clamped" : ", u wrapped") + (c.clampV ? ", v clamped" : ", v wrapped") +
                             ", depth test " + std::to_string(c.depthFunc) + (c.depthMask ? ", kept" : ", written") +
                             " within " + std::to_string(c.depthMin) + " .. " + std::to_string(c.depthMax) +
                             (c.texAlpha ? "" : ", texture alpha unused");
    uint64_t drawn = 0, fused = 0;
    for (uint32_t seed = 1; seed <= c.seeds; ++seed) {
      tiny = seed % 2 == 0;
      std::vector<uint8_t> scalar = Draw(seed, SpanPath::kScalar, state);
      drawn += pixels;
      for (SpanPath p : paths)
        for (int again = 0; again < 2; ++again) {
          ASSERT_TRUE(Draw(seed, p, state) == scalar)
              << name << ", scene " << seed << ", path " << static_cast<int>(p) << ", draw " << again;
          fused += fusedPixels;
        }
    }
    EXPECT_GE(fused * 100, drawn * paths.size() * 2 * 90) << name;
  }
}

// Tall slivers in a figure's state with a small indexed texture: rows of
// one to a dozen pixels by the hundred, in one triangle more short rows
// than the AVX2 loop packs before it steps through them, between them rows
// long enough for steps of their own; some with their lower rows hidden by
// a layer drawn first, so that one packing of rows has steps drawn and
// steps wholly hidden. Every path draws them as the scalar shader does.
TEST_F(GeSpanPathsTest, TallSliversOfAFigureDrawAsTheScalarPath) {
  std::vector<SpanPath> paths = {SpanPath::kBaseline};
  for (SpanPath wide : {SpanPath::kAvx2, SpanPath::kAvx512}) {
    SetSpanPath(wide);
    if (ActiveSpanPath() == wide) paths.push_back(wide);
  }
  const struct Case {
    const char* name;
    float width, height;
    float hiddenBelow = 0;  // rows past it behind a layer drawn first
  } cases[] = {
      {"rows of one to four", 4, 120},
      {"rows of one to seven", 7.5f, 200},
      {"rows of up to a dozen", 12, 90},
      {"short slivers", 6, 10},
      {"rows of one to four, hidden below row 60", 4, 120, 60},
      {"rows of one to seven, hidden below row 97", 7.5f, 200, 97},
  };
  for (const Case& c : cases) {
    const auto state = [&](ListWriter& w) {
      Figure(w);
      auto* texels = mem.Alloc<uint8_t>(256);
      for (uint32_t i = 0; i < 256; ++i) texels[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
      w.Cmd(kTexFormat, 5), TextureLevel(w, 0, texels, 4, 4, 16);
      if (c.hiddenBelow > 0) {
        // Far (the test is greater or equal) and drawn whatever the depths.
        constexpr float z = 200;
        auto at = [&](float sx, float sy) {
          return Vertex{0, 0, 0xFF406080u, (sx - 240) / 240 * z, (sy - 136) / 136 * z, z};
        };
        auto* layer = mem.Alloc<Vertex>(sizeof(Vertex) * 3);
        layer[0] = at(-300, c.hiddenBelow), layer[1] = at(800, c.hiddenBelow), layer[2] = at(240, 600);
        w.Cmd(kDepthFunc, 1), w.Draw(3, 0x19F, 3, layer), w.Cmd(kDepthFunc, 7);
      }
      constexpr int kSlivers = 12;
      auto* v = mem.Alloc<Vertex>(sizeof(Vertex) * 3 * kSlivers);
      for (int k = 0; k < kSlivers; ++k) {
        // Near and far: some of each pass the test against the random depths.
        const float z = 3.0f + 4.0f * static_cast<float>(k), x = 14.0f + 38.0f * static_cast<float>(k);
        const float y = 8.0f + 9.0f * static_cast<float>(k % 3);
        auto at = [&](float sx, float sy, uint32_t color) {
          return Vertex{sx / 64, sy / 64, color, (sx - 240) / 240 * z, (sy - 136) / 136 * z, z};
        };
        const uint32_t color = 0x9F603010u * static_cast<uint32_t>(k + 1) | 0x80000000u;
        Vertex* t = v + 3 * k;
        t[0] = at(x, y, color), t[1] = at(x + c.width, y, color ^ 0x00FF00FFu);
        t[2] = at(x + c.width * 0.5f + static_cast<float>(k % 5), y + c.height, color ^ 0x7F00FF00u);
      }
      w.Draw(3, 0x19F, 3 * kSlivers, v);
    };
    uint64_t drawn = 0, fused = 0;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
      std::vector<uint8_t> scalar = Draw(seed, SpanPath::kScalar, state);
      drawn += pixels;
      for (SpanPath p : paths) {
        ASSERT_TRUE(Draw(seed, p, state) == scalar) << c.name << ", scene " << seed << ", path " << static_cast<int>(p);
        fused += fusedPixels;
      }
    }
    EXPECT_GE(fused * 100, drawn * paths.size() * 50) << c.name;
  }
}

// States the fused loop takes that random scenes seldom reach: 8-bit indexed
// texels, 16-bit texels of each format and additive blending over a fixed
// target factor. Every path draws them as the scalar shader does, and the
// fused loop draws some of them.
TEST_F(GeSpanPathsTest, IndexedAndSixteenBitTexelsAndFixedAdditiveBlendsDrawAsTheScalarPath) {
  using State = std::function<void(ListWriter&)>;
  auto texels = [](uint32_t format) {
    return [=](ListWriter& w) {
      w.Cmd(kTexFormat, format), w.Cmd(kTexMode, 0), w.Cmd(kTexFunc, 0), w.Cmd(kTextureOn, 1);
    };
  };
  const State indexed = texels(5);
  auto additive = [](uint32_t op, uint32_t dst, uint32_t fixB) {
    return [=](ListWriter& w) {
      w.Cmd(kBlendOn, 1), w.Cmd(kBlendMode, 2 | dst << 4 | op << 8), w.Cmd(kBlendFixB, fixB);
    };
  };
  struct Case {
    const char* name;
    State state;
  } cases[] = {
      {"indexed texels", indexed},
      {"565 texels", texels(0)},
      {"5551 texels", texels(1)},
      {"4444 texels, bilinear", [&](ListWriter& w) { texels(2)(w), w.Cmd(kTexFilter, 1 | 1 << 8); }},
      {"565 texels, nearest, over a fixed colour", [&](ListWriter& w) {
         texels(0)(w), w.Cmd(kTexFilter, 0), additive(0, 10, 0x40C0FF)(w);
       }},
      {"additive over a fixed grey", additive(0, 10, 0x808080)},
      {"additive over white, operation 6", additive(6, 11, 0xFFFFFF)},
      {"indexed, additive over a fixed colour", [&](ListWriter& w) { indexed(w), additive(0, 10, 0x40C0FF)(w); }},
      // The plain colour's loop keeps it packed: the test and the blend read its channels back.
      {"untextured, alpha tested", [](ListWriter& w) {
         w.Cmd(kTextureOn, 0), w.Cmd(kFogOn, 0), w.Cmd(kBlendOn, 0), w.Cmd(kAlphaTestOn, 1);
         w.Cmd(kAlphaTest, 6 | 100 << 8 | 255 << 16);
       }},
      {"untextured, additive over a fixed colour", [&](ListWriter& w) {
         w.Cmd(kTextureOn, 0), w.Cmd(kFogOn, 0), additive(0, 10, 0x40C0FF)(w);
       }},
  };
  std::vector<SpanPath> paths = {SpanPath::kBaseline, SpanPath::kAuto};
  for (const Case& c : cases) {
    uint64_t fused = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      std::vector<uint8_t> scalar = Draw(seed, SpanPath::kScalar, c.state);
      for (SpanPath p : paths) {
        ASSERT_TRUE(Draw(seed, p, c.state) == scalar) << c.name << ", scene " << seed << ", path " << int(p);
        fused += fusedPixels;
      }
    }
    EXPECT_GT(fused, 0u) << c.name;
  }
}

// The plain colour blended by its alpha, as large translucent shapes are
// drawn: the wide loops take a row's whole steps and its end in a loop of
// their own, one for each depth function, depths written or not, within a
// range or not (the state measured most has a loop of its own), under a write
// mask or with a flat colour, and leave an alpha tested one to the general
// step. Every wide path draws them as the scalar shader does, and the fused
// loop draws them.
TEST_F(GeSpanPathsTest, UntexturedAlphaBlendsDrawAsTheScalarPath) {
  using State = std::function<void(ListWriter&)>;
  using Cmds = std::vector<std::pair<uint8_t, uint32_t>>;
  auto blended = [](Cmds extra) {
    return State([=](ListWriter& w) {
      w.Cmd(kPsm, 3), w.Cmd(kTextureOn, 0), w.Cmd(kFogOn, 0), w.Cmd(kBlendOn, 1), w.Cmd(kBlendMode, 2 | 3 << 4);
      w.Cmd(kAlphaTestOn, 0), w.Cmd(kColorTestOn, 0), w.Cmd(kStencilTestOn, 0);
      w.Cmd(kPixelMaskRgb, 0), w.Cmd(kPixelMaskA, 0), w.Cmd(kDepthTestOn, 1), w.Cmd(kDepthMask, 0);
      for (auto [c, v] : extra) w.Cmd(c, v);
    });
  };
  struct Case {
    std::string name;
    State state;
  };
  std::vector<Case> cases;
  for (uint32_t func = 0; func < 8; ++func) {
    cases.push_back({"depth function " + std::to_string(func), blended({{kDepthFunc, func}})});
    cases.push_back({"depth function " + std::to_string(func) + ", not written",
                     blended({{kDepthFunc, func}, {kDepthMask, 1}})});
    cases.push_back({"depth function " + std::to_string(func) + ", within a range",
                     blended({{kDepthFunc, func}, {kDepthMin, 9000}, {kDepthMax, 40000}})});
  }
  const Case more[] = {
      {"within a depth range, depth test off", blended({{kDepthTestOn, 0}, {kDepthMin, 9000}, {kDepthMax, 40000}})},
      {"depth test off", blended({{kDepthTestOn, 0}})},
      {"colour bits masked", blended({{kDepthFunc, 4}, {kPixelMaskRgb, 0x0F00F0}, {kPixelMaskA, 0xF0}})},
      {"within a depth range, colour bits masked",
       blended({{kDepthFunc, 7}, {kDepthMin, 9000}, {kDepthMax, 40000}, {kPixelMaskRgb, 0x0F00F0}})},
      {"flat shaded", blended({{kDepthFunc, 7}, {kShade, 0}})},
      {"within a depth range, flat shaded",
       blended({{kDepthFunc, 7}, {kDepthMin, 9000}, {kDepthMax, 40000}, {kShade, 0}})},
      {"alpha tested", blended({{kDepthFunc, 7}, {kAlphaTestOn, 1}, {kAlphaTest, 6 | 0x80 << 8 | 0xFF << 16}})},
  };
  cases.insert(cases.end(), std::begin(more), std::end(more));
  // Only the wide paths have this loop; the baseline takes the general step,
  // which the tests above compare.
  std::vector<SpanPath> paths;
  for (SpanPath wide : {SpanPath::kAvx2, SpanPath::kAvx512}) {
    SetSpanPath(wide);
    if (ActiveSpanPath() == wide) paths.push_back(wide);
  }
  if (paths.empty()) GTEST_SKIP() << "this processor has no wide span path";
  for (const Case& c : cases) {
    uint64_t drawn = 0, fused = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
      std::vector<uint8_t> scalar = Draw(seed, SpanPath::kScalar, c.state);
      drawn += pixels;
      for (SpanPath p : paths) {
        ASSERT_TRUE(Draw(seed, p, c.state) == scalar) << c.name << ", scene " << seed << ", path " << int(p);
        fused += fusedPixels;
      }
    }
    EXPECT_GT(drawn, 0u) << c.name;
    EXPECT_GE(fused * 100, drawn * paths.size() * 90) << c.name;
  }
}

// Sprites of 16-bit texels, bilinear and magnified by a range of texture
// scales: the wide loops read a row's texels in one load where a step's
// samples lie close together, a sample's two texels in one word or across
// two. Every path draws them as the scalar shader does.
TEST_F(GeSpanPathsTest, MagnifiedSixteenBitSpritesDrawAsTheScalarPath) {
  std::vector<SpanPath> paths = {SpanPath::kBaseline};
  for (SpanPath wide : {SpanPath::kAvx2, SpanPath::kAvx512}) {
    SetSpanPath(wide);
    if (ActiveSpanPath() == wide) paths.push_back(wide);
  }
  for (uint32_t format : {0u, 1u, 2u}) {
    for (float scale : {0.04f, 0.15f, 0.4f, 1.0f}) {
      const auto state = [=](ListWriter& w) {
        w.Cmd(kTexFormat, format), w.Cmd(kTexMode, 0), w.Cmd(kTexFunc, 0 | 1 << 8), w.Cmd(kTextureOn, 1);
        w.Cmd(kTexFilter, 1 | 1 << 8), w.Cmd(kTexLevel, 0), w.Float(kTexScaleU, scale), w.Float(kTexScaleV, scale);
        w.Cmd(kBlendOn, 1), w.Cmd(kBlendMode, 2 | 3 << 4), w.Cmd(kAlphaTestOn, 0), w.Cmd(kColorTestOn, 0);
        w.Cmd(kStencilTestOn, 0), w.Cmd(kPixelMaskRgb, 0), w.Cmd(kPixelMaskA, 0), w.Cmd(kFogOn, 0);
      };
      uint64_t fused = 0;
      for (uint32_t seed = 401; seed <= 430; ++seed) {
        std::vector<uint8_t> scalar = Draw(seed, SpanPath::kScalar, state);
        for (SpanPath p : paths) {
          ASSERT_TRUE(Draw(seed, p, state) == scalar)
              << "format " << format << ", scale " << scale << ", scene " << seed << ", path " << int(p);
          fused += fusedPixels;
        }
      }
      EXPECT_GT(fused, 0u) << "format " << format << ", scale " << scale;
    }
  }

  // Sprites laid out to reach each way a row's texel rows follow the row
  // before's: the same pair, one row on, a row skipped, back up the
  // texture, one row twice at a clamped edge, wrapped round; and widths,
  // scissors and row ends the whole steps leave something of.
  struct Sprite {
    const char* name;
    float x0, y0, x1, y1, u0, v0, u1, v1;
    bool clampV = false;
    int scissor[4] = {0, 0, 479, 271};
  } sprites[] = {
      {"the screen, magnified eight times", 0, 0, 480, 272, 0, 0, 60, 34},
      {"magnified twice, odd width", 3, 5, 40, 60, 0.3f, 1.7f, 18.8f, 29.2f},
      {"a texel row a screen row", 10, 10, 90, 50, 0, 0, 40, 40},
      {"one and a half texel rows a screen row", 10, 10, 90, 40, 0, 0, 40, 45},
      {"three texel rows a screen row", 10, 10, 90, 30, 0, 0, 40, 60},
      {"up the texture", 0, 20, 120, 100, 5, 31, 65, 2},
      {"clamped past both edges", 0, 0, 64, 200, 0, -20, 30, 60, true},
      {"wrapped round", 0, 0, 64, 200, 0, 20, 30, 100},
      {"clipped by the scissor", -30, -20, 500, 290, 0, 0, 250, 140, false, {13, 7, 300, 100}},
      {"a step and a row end", 100, 100, 111, 140, 2, 2, 8, 22},
      {"under a step wide", 100, 100, 105, 140, 2, 2, 4, 22},
      {"minified along the rows", 0, 0, 100, 50, 0, 0, 300, 25},
      {"minified down the rows", 0, 0, 100, 50, 0, 0, 50, 200},
  };
  mem.Reset();
  std::mt19937 rng(99);
  auto* texels = mem.Alloc<uint8_t>(64 * 32 * 2);
  for (int i = 0; i < 64 * 32 * 2; ++i) texels[i] = static_cast<uint8_t>(rng());
  // Blended by a colour's alpha or drawn opaque (where 565 texels give
  // every pixel the colour's alpha), alpha tested, the target's alpha kept.
  struct Look {
    const char* name;
    uint32_t color, blend, alphaTest, maskA;
  } looks[] = {
      {"blended", 0xC0F0D0FFu, 1, 0, 0},
      {"opaque, tested and passed, alpha kept", 0xFF999999u, 1, 6 | 0 << 8 | 255 << 16, 0xFF},
      {"opaque, tested and failed", 0xFF999999u, 1, 4 | 100 << 8 | 255 << 16, 0},
      {"half alpha, tested", 0x80FFFFFFu, 1, 6 | 0x90 << 8 | 0xF0 << 16, 0},
      {"unblended, tested", 0x80FFFFFFu, 0, 7 | 0x70 << 8 | 255 << 16, 0x0F},
  };
  for (uint32_t format : {0u, 1u, 2u}) {
    for (const Look& look : looks) {
      for (const Sprite& c : sprites) {
        const std::string name = std::string(c.name) + ", " + look.name + ", format " + std::to_string(format);
        ListWriter w(mem.Alloc<uint32_t>(256));
        Targets(w, 3);
        w.Cmd(kTexFormat, format), w.Cmd(kTexMode, 0), w.Cmd(kTexFunc, 0 | 1 << 8), w.Cmd(kTextureOn, 1);
        w.Cmd(kTexFilter, 1 | 1 << 8), w.Cmd(kTexLevel, 0), w.Cmd(kTexWrap, c.clampV ? 1 << 8 : 0);
        w.Cmd(kBlendOn, look.blend), w.Cmd(kBlendMode, 2 | 3 << 4), w.Cmd(kColorTestOn, 0);
        w.Cmd(kAlphaTestOn, look.alphaTest ? 1 : 0), w.Cmd(kAlphaTest, look.alphaTest);
        w.Cmd(kStencilTestOn, 0), w.Cmd(kPixelMaskRgb, 0), w.Cmd(kPixelMaskA, look.maskA), w.Cmd(kFogOn, 0);
        w.Cmd(kDepthTestOn, 0), w.Cmd(kScissor0, static_cast<uint32_t>(c.scissor[0] | c.scissor[1] << 10));
        w.Cmd(kScissor1, static_cast<uint32_t>(c.scissor[2] | c.scissor[3] << 10));
        TextureLevel(w, 0, texels, 6, 5, 64);
        auto* v = mem.Alloc<Vertex>(2 * sizeof(Vertex));
        v[0] = {c.u0, c.v0, look.color, c.x0, c.y0, 100}, v[1] = {c.u1, c.v1, look.color, c.x1, c.y1, 100};
        w.Draw(6, 0x19F | 0x800000u, 2, v);
        w.End();
        std::vector<uint8_t> scalar = DrawList(w.Start(), 7, SpanPath::kScalar);
        for (SpanPath p : paths) ASSERT_TRUE(DrawList(w.Start(), 7, p) == scalar) << name << ", path " << int(p);
        EXPECT_GT(fusedPixels, 0u) << name;
      }
    }
  }
}

// An indexed texture drawn again unchanged is drawn from its decoded
// colours; one whose indices or palette the program rewrote between draws
// is drawn in its new colours, as the scalar shader draws it.
TEST_F(GeSpanPathsTest, AnIndexedTextureRewrittenBetweenDrawsDrawsItsNewColours) {
  struct Change {
    int index, colour, start;  // 0: unchanged
  };
  // The scene's texture replaced by 64 x 64 indices over an 8888 palette,
  // bilinear, with `c` applied.
  auto texture = [this](Change c) {
    return [this, c](ListWriter& w) {
      std::mt19937 rng(7);
      auto* texels = mem.Alloc<uint8_t>(64 * 64);
      for (int i = 0; i < 64 * 64; ++i) texels[i] = static_cast<uint8_t>(rng() % 64);
      for (int i = 0; i < 64 * 64; i += 5) texels[i] = static_cast<uint8_t>(texels[i] + c.index);
      auto* clut = mem.Alloc<uint32_t>(256);
      for (int i = 0; i < 256; ++i) clut[i] = static_cast<uint32_t>(rng());
      for (int i = 0; i < 64; i += 3) clut[i] += static_cast<uint32_t>(c.colour);
      uint32_t ca = guest::ToGuest(clut);
      w.Cmd(kCbp, ca), w.Cmd(kCbph, ca >> 8 & 0x0F0000), w.Cmd(kClutLoad, 32);
      w.Cmd(kClutMode, 3 | 255u << 8 | static_cast<uint32_t>(c.start) << 16);
      w.Cmd(kTexFormat, 5), w.Cmd(kTexMode, 0), w.Cmd(kTexFilter, 1 | 1 << 8), w.Cmd(kTextureOn, 1);
      TextureLevel(w, 0, texels, 6, 6, 64);
    };
  };
  const struct Case {
    const char* name;
    Change change;
  } cases[] = {
      {"unchanged", {0, 0, 0}},
      {"a fifth of the indices", {1, 0, 0}},
      {"a third of the colours", {0, 0x01020304, 0}},
      {"the palette's start", {0, 0, 1}},
  };
  for (const Case& c : cases) {
    uint64_t fused = 0;
    int changed = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
      // Twice as it was: the second draw keeps it decoded.
      std::vector<uint8_t> before = Draw(seed, SpanPath::kAuto, texture({}));
      ASSERT_TRUE(Draw(seed, SpanPath::kAuto, texture({})) == before) << c.name << ", scene " << seed;
      std::vector<uint8_t> scalar = Draw(seed, SpanPath::kScalar, texture(c.change));
      changed += scalar != before;
      for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(Draw(seed, SpanPath::kAuto, texture(c.change)) == scalar)
            << c.name << ", scene " << seed << ", draw " << again;
        fused += fusedPixels;
      }
    }
    EXPECT_GT(fused, 0u) << c.name;
    const bool change = c.change.index || c.change.colour || c.change.start;
    EXPECT_EQ(changed > 0, change) << c.name;
  }
}

// A state whose blend, test or fog gives every fragment what a simpler
// state gives it is drawn as that state: the same pixels and depths, the
// same folded state and loop, as many pixels through the fused loop.
TEST_F(GeSpanPathsTest, EquivalentStatesDrawAsTheSimplerOne) {
  using State = std::function<void(ListWriter&)>;
  auto blend = [](uint32_t mode, uint32_t fixA, uint32_t fixB) {
    return [=](ListWriter& w) {
      w.Cmd(kBlendOn, 1), w.Cmd(kBlendMode, mode), w.Cmd(kBlendFixA, fixA), w.Cmd(kBlendFixB, fixB);
    };
  };
  auto cmds = [](std::vector<std::pair<uint8_t, uint32_t>> list) {
    return [=](ListWriter& w) {
      for (auto [c, v] : list) w.Cmd(c, v);
    };
  };
  const uint32_t kWhite = 0xFFFFFF;
  struct Case {
    const char* name;
    State folded, simple;
  };
  const Case cases[] = {
      {"copy blend, add", blend(10 | 10 << 4, kWhite, 0), cmds({{kBlendOn, 0}})},
      {"copy blend, subtract", blend(12 | 15 << 4 | 1 << 8, kWhite, 0), cmds({{kBlendOn, 0}})},
      {"copy blend, operation 7 adds", blend(15 | 10 << 4 | 7 << 8, kWhite, 0), cmds({{kBlendOn, 0}})},
      {"keep blend, reverse subtract", blend(10 | 10 << 4 | 2 << 8, 0, kWhite),
       cmds({{kBlendOn, 0}, {kPixelMaskRgb, kWhite}})},
      {"keep blend, add", blend(11 | 13 << 4, 0, kWhite), cmds({{kBlendOn, 0}, {kPixelMaskRgb, kWhite}})},
      {"source alpha blend, colour masked",
       [&](ListWriter& w) { blend(2 | 3 << 4, 0, 0)(w), w.Cmd(kPixelMaskRgb, kWhite); },
       cmds({{kBlendOn, 0}, {kPixelMaskRgb, kWhite}})},
      {"fog, colour masked", cmds({{kFogOn, 1}, {kPixelMaskRgb, kWhite}}),
       cmds({{kFogOn, 0}, {kPixelMaskRgb, kWhite}})},
      {"depth test always, no write", cmds({{kDepthTestOn, 1}, {kDepthFunc, 1}, {kDepthMask, 1}}),
       cmds({{kDepthTestOn, 0}})},
      {"alpha test always", cmds({{kAlphaTestOn, 1}, {kAlphaTest, 1 | 200 << 8 | 255 << 16}}),
       cmds({{kAlphaTestOn, 0}})},
      {"alpha at least 0", cmds({{kAlphaTestOn, 1}, {kAlphaTest, 7 | 0x0F << 8 | 0xF0 << 16}}),
       cmds({{kAlphaTestOn, 0}})},
      {"alpha at most its mask", cmds({{kAlphaTestOn, 1}, {kAlphaTest, 5 | 0xFC << 8 | 0x3C << 16}}),
       cmds({{kAlphaTestOn, 0}})},
      {"alpha equal, no bits compared", cmds({{kAlphaTestOn, 1}, {kAlphaTest, 2 | 0x80 << 8}}),
       cmds({{kAlphaTestOn, 0}})},
      {"colour test always", cmds({{kColorTestOn, 1}, {kColorTest, 1}}), cmds({{kColorTestOn, 0}})},
      {"colour equal, no bits compared", cmds({{kColorTestOn, 1}, {kColorTest, 2}, {kColorMask, 0}}),
       cmds({{kColorTestOn, 0}})},
  };
  for (const Case& c : cases) {
    for (uint32_t seed = 1; seed <= 30; ++seed) {
      std::vector<uint8_t> simple = Draw(seed, SpanPath::kAuto, c.simple);
      PixelState want = engine.pixelState();
      uint64_t wantPixels = pixels, wantFused = fusedPixels;
      std::vector<uint8_t> folded = Draw(seed, SpanPath::kAuto, c.folded);
      const PixelState& got = engine.pixelState();
      ASSERT_TRUE(folded == simple) << c.name << ", scene " << seed;
      EXPECT_EQ(got.path, want.path) << c.name << ", scene " << seed;
      EXPECT_EQ(got.blend, want.blend) << c.name << ", scene " << seed;
      EXPECT_EQ(got.fog, want.fog) << c.name << ", scene " << seed;
      EXPECT_EQ(got.depthTest, want.depthTest) << c.name << ", scene " << seed;
      EXPECT_EQ(got.alphaTest, want.alphaTest) << c.name << ", scene " << seed;
      EXPECT_EQ(got.colorTest, want.colorTest) << c.name << ", scene " << seed;
      EXPECT_EQ(got.writeMask, want.writeMask) << c.name << ", scene " << seed;
      EXPECT_EQ(fusedPixels, wantFused) << c.name << ", scene " << seed;
      EXPECT_EQ(pixels, wantPixels) << c.name << ", scene " << seed;
    }
  }
}

// A depth buffer whose last drawable depth is VRAM's last two bytes: the
// AVX2 loop gathers depths four bytes at a time only where that stays in
// VRAM, and draws the rest as the scalar shader does.
TEST_F(GeSpanPathsTest, ADepthBufferEndingWithVramIsReadWithinIt) {
  constexpr uint32_t kStride = 480, kEnd = guest::kVramSize - kStride * 272 * 2;
  auto endOfVram = [](ListWriter& w) { w.Cmd(kZbp, kEnd), w.Cmd(kZbw, kStride); };
  // The flag the loop reads: off for the last depth, on one depth before it.
  Regs regs;
  std::memset(&regs, 0, sizeof regs);
  regs.cmd[kPsm] = 3, regs.cmd[kFbw] = 512, regs.cmd[kZbp] = kEnd, regs.cmd[kZbw] = kStride;
  for (uint32_t right : {479u, 478u}) {
    regs.cmd[kScissor1] = right | 271u << 10;
    PixelState ps;
    ASSERT_TRUE(BuildPixelState(regs, false, false, ps));
    FusedSpan f;
    ASSERT_TRUE(BuildFusedSpan(ps, SampleState{}, LevelChoice{}, false, false, false, f));
    EXPECT_EQ(f.zGather, right == 478u) << "scissor right " << right;
  }
  std::vector<SpanPath> paths = {SpanPath::kBaseline};
  SetSpanPath(SpanPath::kAvx2);
  if (ActiveSpanPath() == SpanPath::kAvx2) paths.push_back(SpanPath::kAvx2);
  uint8_t* vram = guest::VramBase();
  auto draw = [&](uint32_t seed, SpanPath path) {
    uint32_t list = Scene(seed, endOfVram);
    std::vector<uint8_t> noise(kStride * 272);
    FillRandom(noise.data(), kStride * 272, seed ^ 0x5EED);
    for (uint32_t i = 0; i < kStride * 272; ++i) vram[kEnd + 2 * i] = noise[i];
    SetSpanPath(path);
    engine.Reset();
    EXPECT_EQ(engine.Run(list).end, RunEnd::kEnd);
    std::vector<uint8_t> out(kColorBytes + kStride * 272 * 2);
    std::memcpy(out.data(), vram, kColorBytes);
    std::memcpy(out.data() + kColorBytes, vram + kEnd, kStride * 272 * 2);
    return out;
  };
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    std::vector<uint8_t> scalar = draw(seed, SpanPath::kScalar);
    for (SpanPath p : paths) EXPECT_TRUE(draw(seed, p) == scalar) << "scene " << seed << ", path " << static_cast<int>(p);
  }
}

// Colours or depths whose last drawable pixel ends VRAM, the other buffer
// starting with it: the AVX2 loop reads and writes back a segment's whole
// window of eight lanes only where the window stays in VRAM (past it is no
// guest memory), and masks the rest. Rows of four pixels: the windows of a
// step's segments overlap, each written back over what the one before
// stored. Small triangles over both corners end rows there in segments of
// every lane, in a figure's state (also with a small indexed texture, whose
// loop of its own reads the decoded quads) and random ones. The figure loop
// reads its windows untested where the last drawable pixel's lies in VRAM:
// targets whose last window ends VRAM, or passes its end by a pixel.
TEST_F(GeSpanPathsTest, TargetsAtEitherEndOfVramAreDrawnWithinIt) {
  constexpr uint32_t kColors = 480 * 272 * 4, kDepths = 480 * 272 * 2;
  const struct Case {
    const char* name;
    uint32_t fb, zb, stride;
  } cases[] = {
      {"colours ending with VRAM", guest::kVramSize - kColors, 0, 480},
      {"depths ending with VRAM", 0, guest::kVramSize - kDepths, 480},
      {"colours whose last window ends VRAM", guest::kVramSize - kColors - 28, 0, 480},
      {"colours whose last window passes VRAM's end by a pixel", guest::kVramSize - kColors - 24, 0, 480},
      {"depths whose last window ends VRAM", 0, guest::kVramSize - kDepths - 14, 480},
      {"depths whose last window passes VRAM's end by a pixel", 0, guest::kVramSize - kDepths - 12, 480},
      {"rows of four pixels", 0, 0x100000, 4},
  };
  std::vector<SpanPath> paths = {SpanPath::kBaseline};
  for (SpanPath wide : {SpanPath::kAvx2, SpanPath::kAvx512}) {
    SetSpanPath(wide);
    if (ActiveSpanPath() == wide) paths.push_back(wide);
  }
  uint8_t* vram = guest::VramBase();
  for (const Case& c : cases) {
    const struct Kind {
      const char* name;
      bool figure, quads;
    } kinds[] = {{"a figure's state", true, false},
                 {"a figure's state with a small indexed texture", true, true},
                 {"random states", false, false}};
    for (const Kind& kind : kinds) {
      auto state = [&](ListWriter& w) {
        if (kind.figure) Figure(w);
        if (kind.quads) {
          auto* texels = mem.Alloc<uint8_t>(256);
          for (uint32_t i = 0; i < 256; ++i) texels[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
          w.Cmd(kTexFormat, 5), TextureLevel(w, 0, texels, 4, 4, 16);
        }
        w.Cmd(kFbp, c.fb), w.Cmd(kFbw, c.stride), w.Cmd(kZbp, c.zb), w.Cmd(kZbw, c.stride);
        // Triangles over the corners, their rows of 1 to 10 pixels clipped
        // at the first or last drawable column.
        constexpr int kPairs = 16;
        auto* v = mem.Alloc<Vertex>(sizeof(Vertex) * 6 * kPairs);
        auto at = [](float sx, float sy, uint32_t color) {
          const float z = 10;
          return Vertex{sx / 480, sy / 272, color, (sx - 240) / 240 * z, (sy - 136) / 136 * z, z};
        };
        for (int k = 0; k < kPairs; ++k) {
          const float a = 1.3f + 0.6f * static_cast<float>(k), h = 3.0f + static_cast<float>(k % 7);
          const uint32_t color = 0x80402010u * static_cast<uint32_t>(k + 1) | 0x80000000u;
          Vertex* t = v + 6 * k;
          t[0] = at(480 - a, 274, color), t[1] = at(482, 272 - h, color), t[2] = at(482, 274, color);
          t[3] = at(a, -2, color), t[4] = at(-2, -2, color), t[5] = at(-2, h, color);
        }
        w.Draw(3, 0x19F, 6 * kPairs, v);
      };
      auto draw = [&](uint32_t seed, SpanPath path) {
        uint32_t list = Scene(seed, state);
        FillRandom(vram, guest::kVramSize, seed ^ 0x5EED);
        SetSpanPath(path);
        engine.Reset();
        EXPECT_EQ(engine.Run(list).end, RunEnd::kEnd);
        return std::vector<uint8_t>(vram, vram + guest::kVramSize);
      };
      tiny = true;
      for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::vector<uint8_t> scalar = draw(seed, SpanPath::kScalar);
        for (SpanPath p : paths)
          ASSERT_TRUE(draw(seed, p) == scalar)
              << c.name << ", " << kind.name << ", scene " << seed << ", path " << static_cast<int>(p);
      }
    }
  }
}

// A sprite without a texture whose unused texture coordinates are not
// numbers: the flat runs refuse it and the sprite loop, which samples, must
// not take it either. Every path fills the rectangle with its colour.
TEST_F(GeSpanPathsTest, AnUntexturedSpriteWithUnusableTextureCoordinatesDrawsItsColour) {
  std::vector<SpanPath> paths = {SpanPath::kScalar, SpanPath::kBaseline};
  for (SpanPath wide : {SpanPath::kAvx2, SpanPath::kAvx512}) {
    SetSpanPath(wide);
    if (ActiveSpanPath() == wide) paths.push_back(wide);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf}) {
    for (SpanPath p : paths) {
      mem.Reset();
      ListWriter w(mem.Alloc<uint32_t>(256));
      Targets(w);
      w.Cmd(kTextureOn, 0), w.Cmd(kBlendOn, 0), w.Cmd(kDepthTestOn, 0), w.Cmd(kShade, 0);
      auto* v = mem.Alloc<Vertex>(2 * sizeof(Vertex));
      v[0] = {bad, bad, 0xFF336699u, 10, 20, 0};
      v[1] = {bad, bad, 0xFF336699u, 30, 24, 0};
      w.Draw(6, 0x19F | 0x800000u, 2, v);
      w.End();
      std::memset(guest::VramBase(), 0, kColorBytes);
      SetSpanPath(p);
      engine.Reset();
      ASSERT_EQ(engine.Run(w.Start()).end, RunEnd::kEnd);
      const auto* px = reinterpret_cast<const uint32_t*>(guest::VramBase());
      int wrong = 0;
      for (int y = 0; y < 272; ++y)
        for (int x = 0; x < 480; ++x) {
          const bool inside = x >= 10 && x < 30 && y >= 20 && y < 24;
          wrong += px[y * 512 + x] != (inside ? 0xFF336699u : 0u);
        }
      EXPECT_EQ(wrong, 0) << "path " << static_cast<int>(p) << ", texture coordinates " << bad;
    }
  }
}

}  // namespace
