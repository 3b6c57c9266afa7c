// Lines with nothing to shade but colour and depth take a loop of their own
// on the fused span paths, four steps at a time: on every path they must draw
// what the general shader of the scalar path draws, over random pixels and
// depths, for lines of every length and slope, ends off the drawable area,
// through and projected positions, Gouraud and flat colour, and every kind
// of pixel state; lines the loop must not take (textured, fogged, with a
// second colour) draw as the general shader on every path too.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "GePixelCamera.h"
#include "GeSpanPathParams.h"
#include "platform/ge/GeSpan.h"

namespace {

using namespace getest;

constexpr uint32_t kColorBytes = 512 * 272 * 4, kDepthBytes = 512 * 272 * 2, kDepthAt = 0x110000;

struct ThroughVertex {  // 0x80019E: 16-bit UV, 8888 colour, float through position
  uint16_t u, v;
  uint32_t color;
  float x, y, z;
};
struct LitVertex {  // 0x1FE: 16-bit UV, 8888 colour, float normal, float position
  uint16_t u, v;
  uint32_t color;
  float nx, ny, nz, x, y, z;
};

struct Line {
  const char* name;
  float x0, y0, x1, y1;
};

// Through positions in pixels; the projected ones are the same pixels at
// depths from 6 to 300 (perspective-correct colour), and a few cross the
// near plane.
const Line kCases[] = {
    {"across, 25 long", 234, 130, 259, 130},
    {"across leftwards, 25 long", 283, 134, 258, 134},
    {"down, 2 long", 234, 130, 234, 132},
    {"up, 2 long", 283, 134, 283, 132},
    {"one step", 10, 10, 11, 10},
    {"under one pixel long", 10.2f, 20.7f, 10.6f, 20.9f},
    {"no length", 40, 40, 40, 40},
    {"3 steps", 5, 50, 8, 50},
    {"4 steps", 5, 52, 9, 52},
    {"5 steps", 5, 54, 10, 54},
    {"7 steps", 5, 56, 12, 56},
    {"9 steps", 5, 58, 14, 58},
    {"diagonal", 100, 100, 140, 140},
    {"diagonal up and left", 140, 100, 100, 60},
    {"shallow", 20, 200, 97, 213},
    {"steep", 300, 10, 309, 90},
    {"fractional ends, lands twice on a pixel", 0.0f, 1.5f, 2.2f, 1.6f},
    {"64 steps, a full run", 50, 240, 114, 240},
    {"65 steps", 50, 242, 115, 242},
    {"129 steps across three runs", 300, 250, 429, 262},
    {"starts left of the area", -30, 70, 20, 75},
    {"ends past the right", 450, 80, 510, 82},
    {"crosses the top and the bottom", 200, -20, 205, 290},
    {"wholly off the area", -80, -40, -10, -5},
    {"far off, clamped", -9000, 150, 9000, 160},
};

struct State {
  const char* name;
  std::function<void(ListWriter&)> set;
  uint8_t psm = 3;
};

class GeLinePathsTest : public ::testing::TestWithParam<SpanPath> {
 protected:
  void TearDown() override { SetSpanPath(SpanPath::kAuto); }

  // The target and depths after the lines over random pixels and depths.
  std::vector<uint8_t> Draw(SpanPath path, const State& state, bool through, bool flat, uint32_t seed) {
    mem.Reset();
    std::mt19937 rng(seed);
    ListWriter w(mem.Alloc<uint32_t>(8192));
    Targets(w, state.psm);
    w.Cmd(kShade, flat ? 0 : 1);
    if (!through) StandardCamera(w);
    // A texture for the states that sample one: its texels differ from
    // the line colours.
    auto* texels = mem.Alloc<uint32_t>(16 * 16 * 4);
    for (int i = 0; i < 16 * 16; ++i) texels[i] = static_cast<uint32_t>(rng());
    w.Cmd(kTexFormat, 3), w.Cmd(kTexMode, 0), w.Cmd(kTexFilter, 0), w.Cmd(kTexFunc, 0);
    w.Float(kTexScaleU, 1), w.Float(kTexScaleV, 1), w.Float(kTexOffU, 0), w.Float(kTexOffV, 0);
    TextureLevel(w, 0, texels, 4, 4, 16);
    state.set(w);
    auto colour = [&] { return static_cast<uint32_t>(rng()) | (rng() % 3 == 0 ? 0xFF000000u : 0); };
    for (const Line& l : kCases) {
      const uint16_t u0 = static_cast<uint16_t>(rng() % 16), u1 = static_cast<uint16_t>(rng() % 16);
      if (through) {
        auto* v = mem.Alloc<ThroughVertex>(2 * sizeof(ThroughVertex));
        const float z0 = static_cast<float>(rng() % 65536), z1 = static_cast<float>(rng() % 65536);
        v[0] = {u0, u1, colour(), l.x0, l.y0, z0}, v[1] = {u1, u0, colour(), l.x1, l.y1, z1};
        w.Draw(kLines, 0x80019E, 2, v);
      } else {
        // Pixel (x, y) at depth d in front of the standard camera.
        auto at = [](float x, float y, float d, float out[3]) {
          out[0] = (x - 239.5f) * d * 2.256f / 5.0f / 240.0f, out[1] = (y - 135.5f) * d * 1.36f / 5.0f / 136.0f;
          out[2] = d;
        };
        auto* v = mem.Alloc<LitVertex>(2 * sizeof(LitVertex));
        const float d0 = 6.0f + static_cast<float>(rng() % 300), d1 = 6.0f + static_cast<float>(rng() % 300);
        float p0[3], p1[3];
        at(l.x0, l.y0, d0, p0), at(l.x1, l.y1, d1, p1);
        if (rng() % 8 == 0) p1[2] = -4.0f;  // behind the eye
        v[0] = {u0, u1, colour(), 0, 0, -1, p0[0], p0[1], p0[2]};
        v[1] = {u1, u0, colour(), 0, 0, -1, p1[0], p1[1], p1[2]};
        w.Draw(kLines, 0x1FE, 2, v);
      }
    }
    w.End();
    uint8_t* vram = guest::VramBase();
    for (uint32_t i = 0; i < kColorBytes; i += 4) {
      const uint32_t r = static_cast<uint32_t>(rng());
      std::memcpy(vram + i, &r, 4);
    }
    for (uint32_t i = 0; i < kDepthBytes; i += 2) {
      const auto r = static_cast<uint16_t>(rng());
      std::memcpy(vram + kDepthAt + i, &r, 2);
    }
    SetSpanPath(path);
    Engine e;
    EXPECT_EQ(e.Run(w.Start()).end, RunEnd::kEnd);
    lines = e.stats().lines, pixels = e.stats().pixels;
    std::vector<uint8_t> out(kColorBytes + kDepthBytes);
    std::memcpy(out.data(), vram, kColorBytes);
    std::memcpy(out.data() + kColorBytes, vram + kDepthAt, kDepthBytes);
    return out;
  }

  Guest mem;
  uint64_t lines = 0, pixels = 0;
};

// The source-alpha blend over a depth test without writes is the state the
// battle's lock-on marks are drawn in.
std::vector<State> States() {
  return {
      {"source alpha over a depth test without writes",
       [](ListWriter& w) {
         w.Cmd(kBlendOn, 1), w.Cmd(kBlendMode, 0x32), w.Cmd(kDepthTestOn, 1), w.Cmd(kDepthFunc, 7);
         w.Cmd(kDepthMask, 1), w.Cmd(kAlphaTestOn, 1), w.Cmd(kAlphaTest, 0xFF0007);
       }},
      {"no blend, depth writes where less or equal",
       [](ListWriter& w) { w.Cmd(kDepthTestOn, 1), w.Cmd(kDepthFunc, 5), w.Cmd(kDepthMask, 0); }},
      {"additive with fixed factors",
       [](ListWriter& w) {
         w.Cmd(kBlendOn, 1), w.Cmd(kBlendMode, 0x0AA), w.Cmd(kBlendFixA, 0x808080), w.Cmd(kBlendFixB, 0x404040);
       }},
      {"reverse subtract, alpha test, depth bounds",
       [](ListWriter& w) {
         w.Cmd(kBlendOn, 1), w.Cmd(kBlendMode, 0x232), w.Cmd(kAlphaTestOn, 1), w.Cmd(kAlphaTest, 0xFF8006);
         w.Cmd(kDepthMin, 4000), w.Cmd(kDepthMax, 60000);
       }},
      {"stencil, colour test and a logic operation",
       [](ListWriter& w) {
         w.Cmd(kStencilTestOn, 1), w.Cmd(kStencilTest, 0xFF8004), w.Cmd(kStencilOp, 0x040502);
         w.Cmd(kColorTestOn, 1), w.Cmd(kColorTest, 3), w.Cmd(kColorRef, 0x102030), w.Cmd(kColorMask, 0xF0F0F0);
         w.Cmd(kLogicOpOn, 1), w.Cmd(kLogicOp, 6);
       }},
      {"pixel masks", [](ListWriter& w) { w.Cmd(kPixelMaskRgb, 0x0F00F0), w.Cmd(kPixelMaskA, 0xF0); }},
      {"source alpha with no test", [](ListWriter& w) { w.Cmd(kBlendOn, 1), w.Cmd(kBlendMode, 0x32); }},
      {"no blend on a 16-bit target", [](ListWriter&) {}, 2},
      {"dithered on a 16-bit target",
       [](ListWriter& w) {
         w.Cmd(kDitherOn, 1), w.Cmd(kDither0, 0x1F2E), w.Cmd(kDither0 + 1, 0x3D4C), w.Cmd(kBlendOn, 1);
         w.Cmd(kBlendMode, 0x32);
       },
       1},
      {"clear mode", [](ListWriter& w) { w.Cmd(kClearMode, 0x701); }},
      // Not for the loop: shading with more than colour and depth.
      {"textured", [](ListWriter& w) { w.Cmd(kTextureOn, 1); }},
      {"fogged",
       [](ListWriter& w) {
         w.Cmd(kFogOn, 1), w.Cmd(kFogColor, 0x2080F0), w.Float(kFogEnd, 200.0f), w.Float(kFogScale, 1.0f / 150);
       }},
      {"a second colour from lighting",
       [](ListWriter& w) {
         // A directional light with a highlight, straight at the lines.
         w.Cmd(kLightingOn, 1), w.Cmd(kLightModel, 1), w.Cmd(kLight0On, 1), w.Cmd(kLight0Type, 1);
         w.Float(kLight0Pos, 0), w.Float(kLight0Pos + 1, 0), w.Float(kLight0Pos + 2, -1);
         w.Cmd(kLight0Color + 1, 0x404040), w.Cmd(kLight0Color + 2, 0xFFFFFF);
         w.Cmd(kMatDiffuse, 0x808080), w.Cmd(kMatSpecular, 0xC08040), w.Float(kSpecPower, 1.0f);
         w.Cmd(kMatSource, 0);
       }},
  };
}

TEST_P(GeLinePathsTest, LinesDrawWhatTheGeneralShaderDraws) {
  uint32_t seed = 1;
  for (const State& s : States())
    for (bool through : {true, false})
      for (bool flat : {false, true}) {
        SCOPED_TRACE(std::string(s.name) + (through ? ", through" : ", projected") + (flat ? ", flat" : ", Gouraud"));
        ++seed;
        const std::vector<uint8_t> general = Draw(SpanPath::kScalar, s, through, flat, seed);
        const uint64_t generalPixels = pixels;
        ASSERT_EQ(lines, std::size(kCases));
        EXPECT_GT(pixels, 500u);
        EXPECT_TRUE(Draw(GetParam(), s, through, flat, seed) == general);
        EXPECT_EQ(pixels, generalPixels);
      }
}

INSTANTIATE_TEST_SUITE_P(Paths, GeLinePathsTest, EverySpanPath(), SpanPathName);

}  // namespace
