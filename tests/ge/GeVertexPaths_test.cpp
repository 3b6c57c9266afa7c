// The plain vertex path (four, eight or sixteen vertices at a time) gives every bit the
// general fetch, transform, clip test and projection give, on random states
// and vertices, odd values among them: frame hashes must not depend on which
// path a draw took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/GuestMemory.h"
#include "platform/ge/GeClip.h"
#include "platform/ge/GeRegs.h"
#include "platform/ge/GeSpan.h"
#include "platform/ge/GeTransform.h"

namespace {

using namespace ge;

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The first field where two vertices of floats differ, with both bits.
template <typename T>
std::string FirstDifference(const T& want, const T& got) {
  const float* a = &want.x;
  const float* b = &got.x;
  for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i)
    if (Bits(a[i]) != Bits(b[i])) {
      std::ostringstream o;
      o << "field " << i << ": " << std::hex << Bits(a[i]) << " wanted, " << Bits(b[i]) << " given";
      return o.str();
    }
  return "";
}

// Random registers for one draw of the given vertex type; lit draws get
// random lights of every kind and material, skinned ones random bones.
struct RandomDraw {
  explicit RandomDraw(uint32_t seed) : rng(seed) {}
  std::mt19937 rng;
  float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  // Mostly ordinary numbers, sometimes the ones that test the selects.
  float Value(float lo, float hi) {
    switch (rng() % 40) {
      case 0:
        return std::numeric_limits<float>::quiet_NaN();
      case 1:
        return std::numeric_limits<float>::infinity();
      case 2:
        return -0.0f;
      case 3:
        return 0.0f;
      case 4:
        return 1e30f;
      default:
        return Real(lo, hi);
    }
  }
  Regs Make(uint32_t vtype, bool lit) {
    Regs r;
    ResetRegs(r);
    r.cmd[kVtype] = vtype;
    for (float& m : r.world) m = Real(-2.0f, 2.0f);
    for (float& m : r.view) m = Real(-2.0f, 2.0f);
    for (float& m : r.proj) m = Real(-2.0f, 2.0f);
    for (auto& bone : r.bone)
      for (float& m : bone) m = Value(-2.0f, 2.0f);
    auto setFloat = [&](int reg, float f) { r.cmd[reg] = Bits(f) >> 8; };
    setFloat(kViewportSx, Real(100.0f, 300.0f)), setFloat(kViewportSy, Real(-200.0f, -50.0f));
    setFloat(kViewportSz, Real(-40000.0f, 40000.0f));
    setFloat(kViewportPx, 2048.0f), setFloat(kViewportPy, 2048.0f), setFloat(kViewportPz, Real(0.0f, 65535.0f));
    r.cmd[kOffsetX] = (2048 - 240) << 4, r.cmd[kOffsetY] = (2048 - 136) << 4;
    setFloat(kTexScaleU, Real(-3.0f, 3.0f)), setFloat(kTexScaleV, Real(-3.0f, 3.0f));
    setFloat(kTexOffU, Real(-1.0f, 1.0f)), setFloat(kTexOffV, Real(-1.0f, 1.0f));
    r.cmd[kTsize0] = (rng() % 10) | (rng() % 10) << 8;
    r.cmd[kFogOn] = rng() % 2;
    setFloat(kFogEnd, Real(-20.0f, 20.0f)), setFloat(kFogScale, Real(-1.0f, 1.0f));
    r.cmd[kMatAmbient] = rng() & 0xFFFFFF, r.cmd[kMatAlpha] = rng() & 0xFF;
    if (!lit) return r;
    r.cmd[kLightingOn] = 1;
    r.cmd[kLightModel] = rng() % 2, r.cmd[kMatSource] = rng() % 8;
    for (int reg : {kMatEmissive, kMatDiffuse, kMatSpecular, kAmbientColor}) r.cmd[reg] = rng() & 0xFFFFFF;
    r.cmd[kAmbientAlpha] = rng() & 0xFF;
    // The figures' material has no highlight of its own.
    if (rng() % 2) r.cmd[kMatSpecular] = 0;
    // Zero exponents too: the figures' highlights use them.
    setFloat(kSpecPower, rng() % 2 ? 0.0f : Real(0.0f, 20.0f));
    for (int n = 0; n < 4; ++n) {
      r.cmd[kLight0On + n] = rng() % 3 != 0;
      r.cmd[kLight0Type + n] = (rng() % 2) | (rng() % 3) << 8;
      for (int i = 0; i < 3; ++i) {
        setFloat(kLight0Pos + 3 * n + i, Value(-20.0f, 20.0f));
        setFloat(kLight0Dir + 3 * n + i, Real(-1.0f, 1.0f));
        setFloat(kLight0Att + 3 * n + i, Real(-0.1f, 1.0f));
        r.cmd[kLight0Color + 3 * n + i] = rng() & 0xFFFFFF;
      }
      setFloat(kLight0SpotExp + n, rng() % 2 ? 0.0f : Real(0.0f, 8.0f));
      setFloat(kLight0SpotCut + n, Real(-1.0f, 1.0f));
    }
    return r;
  }
};

// The plain path's outputs for n vertices at `at`.
struct PlainOut {
  std::vector<ClipVertex> clip;
  std::vector<ScreenVertex> screen;
  std::vector<uint8_t> inside;
  std::vector<FixedXY> fixed;
};

PlainOut RunPlain(const TransformState& t, const ClipState& cs, const std::vector<const uint8_t*>& at,
                  bool anyOrder = false) {
  const int n = static_cast<int>(at.size());
  PlainOut o{std::vector<ClipVertex>(n), std::vector<ScreenVertex>(n), std::vector<uint8_t>(n),
             std::vector<FixedXY>(n)};
  TransformPlain(t, cs, at.data(), n, o.clip.data(), o.screen.data(), o.inside.data(), o.fixed.data(), anyOrder);
  return o;
}

// Draws n random vertices of r's type through the plain path, four, eight
// and sixteen lanes at a time, and through the general one; with `end`, the vertices are
// placed to end there; `count` of them, or 1 to 19; `weigh` sets vertex
// i's weights where given, then `shape` any of its words.
void ExpectPathsAgree(const Regs& r, RandomDraw& rd, uint32_t seed, uint8_t* end = nullptr, int count = 0,
                      const std::function<void(int, float*)>& weigh = {},
                      const std::function<void(int, float*)>& shape = {}) {
  TransformState t;
  BuildTransformState(r, t);
  ClipState cs;
  BuildClipState(r, false, cs);
  ASSERT_TRUE(PlainVertices(t)) << "seed " << seed;

  int n = count ? count : 1 + static_cast<int>(rd.rng() % 19);
  std::vector<uint8_t> bytes(static_cast<size_t>(n) * t.layout.stride);
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    float f = rd.Value(-20.0f, 20.0f);
    std::memcpy(&bytes[i], &f, 4);
  }
  for (int i = 0; i < n; ++i) {
    uint8_t* v = &bytes[static_cast<size_t>(i) * t.layout.stride];
    if (t.layout.colFmt)
      for (int c = 0; c < 4; ++c) v[t.layout.colOff + c] = static_cast<uint8_t>(rd.rng());
    // Weights as figures have them, some of them zero, besides the odd ones.
    for (int b = 0; t.skinned && b < t.layout.weights; ++b) {
      float w = rd.rng() % 3 == 0 ? 0.0f : rd.Real(0.0f, 1.0f);
      if (rd.rng() % 2) std::memcpy(v + t.layout.wtOff + 4 * b, &w, 4);
    }
    if (weigh && t.skinned) {
      float wt[8];
      std::memcpy(wt, v + t.layout.wtOff, 4u * t.layout.weights);
      weigh(i, wt);
      std::memcpy(v + t.layout.wtOff, wt, 4u * t.layout.weights);
    }
    if (shape) {
      std::vector<float> words(t.layout.stride / 4);
      std::memcpy(words.data(), v, t.layout.stride);
      shape(i, words.data());
      std::memcpy(v, words.data(), t.layout.stride);
    }
  }
  const uint8_t* base = bytes.data();
  if (end) base = static_cast<uint8_t*>(std::memcpy(end - bytes.size(), bytes.data(), bytes.size()));
  std::vector<const uint8_t*> at;
  for (int i = 0; i < n; ++i) at.push_back(base + static_cast<size_t>(i) * t.layout.stride);
  auto outside = [&](int j) {
    ClipVertex cj;
    FetchTransform(t, base, static_cast<uint32_t>(j), cj);
    return !Inside(cs, cj);
  };
  bool anyOutside = false;
  for (int j = 0; j < n; ++j) anyOutside = anyOutside || outside(j);
  // Through indices (any order) a triangle may take any vertex of the draw.
  // Four, eight and sixteen lanes (where the processor has AVX-512).
  for (auto [path, anyOrder] :
       {std::pair{SpanPath::kBaseline, false}, std::pair{SpanPath::kAvx2, false}, std::pair{SpanPath::kAvx512, false},
        std::pair{SpanPath::kBaseline, true}, std::pair{SpanPath::kAvx2, true}, std::pair{SpanPath::kAvx512, true}}) {
    SetSpanPath(path);
    const auto [clip, screen, inside, fixed] = RunPlain(t, cs, at, anyOrder);
    int lanes = static_cast<int>(ActiveSpanPath());
    for (int i = 0; i < n; ++i) {
      ClipVertex c;
      FetchTransform(t, base, static_cast<uint32_t>(i), c);
      ScreenVertex s;
      ToScreen(cs, c, s);
      // In order, clip vertices are kept only near a vertex that is not inside.
      bool near = anyOrder && anyOutside;
      for (int j = std::max(0, i - 2); j <= std::min(n - 1, i + 2); ++j) near = near || outside(j);
      if (near) {
        EXPECT_EQ(FirstDifference(c, clip[i]), "")
            << "seed " << seed << " path " << lanes << " vertex " << i << (anyOrder ? " any order" : "")
            << ": clip vertex";
      }
      EXPECT_EQ(FirstDifference(s, screen[i]), "")
          << "seed " << seed << " path " << lanes << " vertex " << i << ": screen vertex";
      EXPECT_EQ(Inside(cs, c), inside[i] != 0) << "seed " << seed << " path " << lanes << " vertex " << i;
      EXPECT_EQ(ToFixed(s.x), fixed[i].x) << "seed " << seed << " path " << lanes << " vertex " << i << ": x " << s.x;
      EXPECT_EQ(ToFixed(s.y), fixed[i].y) << "seed " << seed << " path " << lanes << " vertex " << i << ": y " << s.y;
    }
  }
  SetSpanPath(SpanPath::kAuto);
}

TEST(GeVertexPaths, ThePlainPathMatchesTheGeneralOneBitForBit) {
  const uint32_t kTypes[] = {0x19F, 0x183, 0x19C, 0x180};  // uv + 8888 colour, uv only, colour only, position only
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    RandomDraw rd(seed);
    ExpectPathsAgree(rd.Make(kTypes[rd.rng() % 4], false), rd, seed);
  }
}

TEST(GeVertexPaths, SkinnedAndLitVerticesMatchTheGeneralPathBitForBit) {
  for (uint32_t seed = 1; seed <= 600; ++seed) {
    RandomDraw rd(seed);
    // Float weights (1 to 8), normal and position; texture coordinates and
    // an 8888 colour or not; skinned, lit or both.
    uint32_t kind = 1 + rd.rng() % 3;
    uint32_t vtype = 0x1E0 | (rd.rng() % 2 ? 3u : 0u) | (rd.rng() % 2 ? 7u << 2 : 0u);
    if (kind & 1) vtype |= 3u << 9 | (rd.rng() % 8) << 14;
    ExpectPathsAgree(rd.Make(vtype, kind & 2), rd, seed);
  }
}

// A figure's vertex follows one bone or two: most bones of a step are used
// by no lane, a few by one lane alone, any of them the first or the last,
// and a zero weight of either sign is no use; a NaN weight is. With fewer
// than eight weights, the words after them are no weights, even where
// they are zero as unused weights are.
TEST(GeVertexPaths, BonesFewLanesUseMatchTheGeneralPath) {
  const struct {
    const char* name;
    int weights;
    std::function<void(int, float*)> weigh;
    std::function<void(int, float*)> shape = {};
  } kCases[] = {
      {"one lane the last bone", 8, [](int i, float* w) { std::fill(w, w + 8, 0.0f), w[i % 8 == 7 ? 7 : 1] = 0.75f; }},
      {"one lane the first bone", 8, [](int i, float* w) { std::fill(w, w + 8, 0.0f), w[i % 8 == 3 ? 0 : 6] = 1.0f; }},
      {"a high lane alone a bone of each four", 8,
       [](int i, float* w) {
         std::fill(w, w + 8, 0.0f), w[1] = 0.5f;
         if (i % 8 == 5) w[2] = w[6] = 0.25f;
       }},
      {"five weights, a high lane alone the last", 5,
       [](int i, float* w) { std::fill(w, w + 8, 0.0f), w[i % 8 == 6 ? 4 : 0] = 1.0f; }},
      {"three weights, the middle one", 3, [](int, float* w) { std::fill(w, w + 8, 0.0f), w[1] = 1.0f; }},
      {"five weights, the fifth unused, the words after it zero", 5,
       [](int i, float* w) { std::fill(w, w + 8, 0.0f), w[i % 4] = 1.0f; },
       [](int i, float* words) {
         // The second step's alone, so that its words differ from the first's.
         if (i / 8 == 1) std::fill(words + 5, words + 8, 0.0f);
       }},
      {"two bones, gaps between", 8,
       [](int i, float* w) {
         std::fill(w, w + 8, 0.0f);
         w[(i % 3) * 3] = 0.5f, w[7 - i % 2] = 0.25f;
       }},
      {"negative zeros and no bone", 8,
       [](int i, float* w) {
         std::fill(w, w + 8, -0.0f);
         if (i % 4) w[i % 8] = 0.5f;
       }},
      {"a NaN weight", 8, [](int i, float* w) {
         std::fill(w, w + 8, 0.0f), w[2] = 1.0f;
         if (i % 5 == 4) w[5] = std::numeric_limits<float>::quiet_NaN();
       }},
  };
  for (const auto& c : kCases)
    for (uint32_t seed = 1; seed <= 20; ++seed)
      for (bool lit : {false, true}) {
        RandomDraw rd(seed);
        // Float weights, uv, normal and position.
        Regs r = rd.Make(0x1E3 | 3u << 9 | static_cast<uint32_t>(c.weights - 1) << 14, lit);
        for (auto& bone : r.bone)
          for (float& m : bone) m = rd.Real(-2.0f, 2.0f);
        SCOPED_TRACE(std::string(c.name) + (lit ? ", lit" : ""));
        ExpectPathsAgree(r, rd, seed, nullptr, 19, c.weigh, c.shape);
      }
}

// What is the same in every lane is found once a draw: the sum up to the
// first light's ambient term where that light is directional and the
// ambient material is not the vertex's colour; alpha where it comes from the
// material alone; a secondary colour of +0 without a separate highlight.
// A figure's one directional light without a highlight, under the
// registers' material, is lit without the light loop.
// Each case beside the ones that must not take it, a whole step and short ones.
TEST(GeVertexPaths, LaneInvariantLightingTermsMatchTheGeneralPath) {
  const uint32_t kColour = 7u << 2, kFigure = 0x1E3 | 3u << 9 | 7u << 14;  // 8 weights, uv, normal, position
  const struct {
    const char* name;
    bool lit;
    uint32_t vtype;
    int firstType;  // -1: no light on
    uint32_t matSource, model;
    int secondType = -2;  // -1: off, -2: as drawn at random
    int shines = -1;      // the lights' highlight switch: -1 as drawn at random
  } kCases[] = {
      {"one directional light, no highlight", true, kFigure, 0, 0, 0, -1, 0},
      {"one directional light, highlight", true, kFigure, 0, 0, 0, -1, 1},
      {"one directional light, no highlight, separate highlight", true, kFigure, 0, 0, 1, -1, 0},
      {"one directional light, no highlight, vertex diffuse", true, kFigure | kColour, 0, 2, 0, -1, 0},
      {"one directional light, no highlight, vertex highlight", true, kFigure | kColour, 0, 4, 0, -1, 0},
      {"two directional lights, no highlight", true, kFigure, 0, 0, 0, 0, 0},
      {"a directional light and a point light, no highlight", true, kFigure, 0, 0, 0, 1, 0},
      {"one point light, no highlight", true, kFigure, 1, 0, 0, -1, 0},
      {"directional, material ambient", true, kFigure, 0, 0, 0},
      {"directional, material ambient, separate highlight", true, kFigure, 0, 2, 1},
      {"directional, vertex ambient", true, kFigure | kColour, 0, 1, 0},
      {"directional, vertex ambient, separate highlight", true, kFigure | kColour, 0, 7, 1},
      {"point first, material ambient", true, kFigure, 1, 0, 0},
      {"spot first, material ambient", true, kFigure | kColour, 2, 6, 1},
      {"no light on", true, kFigure, -1, 0, 1},
      {"unlit, no colour", false, 0x1E3, 0, 0, 0},
      {"unlit, vertex colour", false, 0x1E3 | kColour, 0, 0, 0},
  };
  for (const auto& c : kCases)
    for (uint32_t seed = 1; seed <= 12; ++seed)
      for (int n : {1, 5, 16, 19}) {
        RandomDraw rd(seed);
        Regs r = rd.Make(c.vtype, c.lit);
        // Finite bones, and colours dim enough that the sums are not all
        // clamped alike.
        for (auto& bone : r.bone)
          for (float& m : bone) m = rd.Real(-2.0f, 2.0f);
        if (c.lit) {
          r.cmd[kMatSource] = c.matSource, r.cmd[kLightModel] = c.model;
          for (int reg : {kMatEmissive, kAmbientColor}) r.cmd[reg] &= 0x3F3F3F;
          r.cmd[kLight0On] = c.firstType >= 0, r.cmd[kLight0On + 2] = r.cmd[kLight0On + 3] = 0;
          if (c.firstType < 0) r.cmd[kLight0On + 1] = 0;
          r.cmd[kLight0Type] = (r.cmd[kLight0Type] & 1) | static_cast<uint32_t>(std::max(c.firstType, 0)) << 8;
          if (c.secondType != -2) {
            r.cmd[kLight0On + 1] = c.secondType >= 0;
            r.cmd[kLight0Type + 1] = static_cast<uint32_t>(std::max(c.secondType, 0)) << 8;
          }
          if (c.shines >= 0)
            for (int i = 0; i < 2; ++i)
              r.cmd[kLight0Type + i] = (r.cmd[kLight0Type + i] & ~1u) | static_cast<uint32_t>(c.shines);
          for (int i = 0; i < 6; ++i) r.cmd[kLight0Color + i] &= 0x3F3F3F;
        }
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(n) + " vertices");
        ExpectPathsAgree(r, rd, seed, nullptr, n);
      }
}

// A vertex is read a row of words at a time: a draw's last vertex may end
// where memory does (here the end of video memory, with nothing mapped after
// it), so no row reads past the vertex, whatever the layout's size.
TEST(GeVertexPaths, TheLastVertexEndingWhereMemoryEndsIsReadAsAnyOther) {
  const uint32_t kWeights = 3u << 9, kNormal = 3u << 5, kPosition = 3u << 7, kUv = 3u, kColour = 7u << 2;
  const struct {
    uint32_t vtype;
    bool lit;
  } kLayouts[] = {
      {kPosition, false},                                                 // 3 words
      {kColour | kPosition, false},                                       // 4
      {kUv | kColour | kPosition, false},                                 // 6
      {kNormal | kPosition, true},                                        // 6
      {kUv | kNormal | kPosition, true},                                  // 8
      {kWeights | kNormal | kPosition, true},                             // 7
      {kWeights | 2u << 14 | kUv | kNormal | kPosition, false},           // 11
      {kWeights | 4u << 14 | kNormal | kPosition, true},                  // 11
      {kWeights | 7u << 14 | kUv | kNormal | kPosition, true},            // 16
      {kWeights | 7u << 14 | kUv | kColour | kNormal | kPosition, true},  // 17
  };
  uint8_t* vramEnd = guest::VramBase() + guest::kVramSize;
  for (uint32_t seed = 1; seed <= 40; ++seed)
    for (const auto& layout : kLayouts) {
      RandomDraw rd(seed);
      ExpectPathsAgree(rd.Make(layout.vtype, layout.lit), rd, seed, vramEnd);
    }
}

// Sprites and lines come in through mode with 16-bit positions: x and y
// signed, the depth and the texels unsigned, all read as stored; a colour is
// its bytes over 255, or the material's where the layout has none.
TEST(GeVertexPaths, ThroughModeVerticesAreReadAsStored) {
  const struct {
    const char* name;
    uint32_t vtype;
  } kLayouts[] = {
      {"position", 0x800100},
      {"colour and position", 0x80011C},
      {"texels and position", 0x800102},
      {"texels, colour and position", 0x80011E},
  };
  const struct {
    int16_t x, y;
    uint16_t z, u, v;
    uint8_t colour[4];
  } kVertices[] = {
      {-32768, 1234, 65000, 65535, 40000, {0x11, 0x80, 0xFF, 0x00}},
      {32767, -1, 0, 0, 1, {0x00, 0x6B, 0x01, 0xFE}},
  };
  Regs r;
  ResetRegs(r);
  r.cmd[kMatAmbient] = 0x6B2040, r.cmd[kMatAlpha] = 0x80;
  const uint8_t material[4] = {0x40, 0x20, 0x6B, 0x80};
  for (const auto& layout : kLayouts) {
    r.cmd[kVtype] = layout.vtype;
    TransformState t;
    BuildTransformState(r, t);
    const VertexLayout& l = t.layout;
    std::vector<uint8_t> bytes(sizeof kVertices / sizeof kVertices[0] * l.stride);
    for (size_t i = 0; i < std::size(kVertices); ++i) {
      uint8_t* at = &bytes[i * l.stride];
      const auto& in = kVertices[i];
      const uint16_t uv[2] = {in.u, in.v};
      if (l.tcFmt) std::memcpy(at + l.tcOff, uv, 4);
      if (l.colFmt) std::memcpy(at + l.colOff, in.colour, 4);
      const uint16_t pos[3] = {static_cast<uint16_t>(in.x), static_cast<uint16_t>(in.y), in.z};
      std::memcpy(at + l.posOff, pos, 6);
    }
    for (size_t i = 0; i < std::size(kVertices); ++i) {
      const auto& in = kVertices[i];
      ModelVertex m;
      FetchVertex(t, bytes.data(), static_cast<uint32_t>(i), m);
      ClipVertex c;
      FetchTransform(t, bytes.data(), static_cast<uint32_t>(i), c);
      const std::string where = std::string(layout.name) + ", vertex " + std::to_string(i);
      EXPECT_EQ(m.hasColor, l.colFmt != 0) << where;
      EXPECT_EQ(Bits(m.pos[0]), Bits(static_cast<float>(in.x))) << where;
      EXPECT_EQ(Bits(m.pos[1]), Bits(static_cast<float>(in.y))) << where;
      EXPECT_EQ(Bits(m.pos[2]), Bits(static_cast<float>(in.z))) << where;
      EXPECT_EQ(Bits(m.uv[0]), Bits(l.tcFmt ? static_cast<float>(in.u) : 0.0f)) << where;
      EXPECT_EQ(Bits(m.uv[1]), Bits(l.tcFmt ? static_cast<float>(in.v) : 0.0f)) << where;
      for (int k = 0; k < 4; ++k) {
        const float want = static_cast<float>(l.colFmt ? in.colour[k] : material[k]) / 255.0f;
        EXPECT_EQ(Bits(m.col[k]), Bits(want)) << where << ", channel " << k;
        EXPECT_EQ(Bits((&c.r)[k]), Bits(want * 255.0f)) << where << ", channel " << k;
      }
      for (int k = 0; k < 3; ++k) EXPECT_EQ(Bits(m.nrm[k]), 0u) << where;
      for (float w : m.wt) EXPECT_EQ(Bits(w), 0u) << where;
      EXPECT_EQ(FirstDifference(ClipVertex{m.pos[0], m.pos[1], m.pos[2], 1.0f, m.uv[0], m.uv[1], c.r, c.g, c.b, c.a,
                                           0.0f, 0.0f, 0.0f, 1.0f},
                                c),
                "")
          << where;
    }
  }
}

// A step stores its vertices whole rows at a time, each row running into
// the next vertex: the last vertex of a draw, in whichever lane, stops at
// its own end. Here the clip or the screen vertices end where video memory
// does; the first vertex is behind the eye, so every clip vertex is stored.
TEST(GeVertexPaths, TheLastVertexStoredEndsWhereItsArrayDoes) {
  Regs r;
  ResetRegs(r);
  r.cmd[kVtype] = 0x180;
  const float I43[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const float I44[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(r.world, I43, sizeof I43), std::memcpy(r.view, I43, sizeof I43), std::memcpy(r.proj, I44, sizeof I44);
  auto setFloat = [&](int reg, float f) { r.cmd[reg] = Bits(f) >> 8; };
  setFloat(kViewportSx, 240.0f), setFloat(kViewportSy, -136.0f), setFloat(kViewportSz, 1.0f);
  setFloat(kViewportPx, 2048.0f), setFloat(kViewportPy, 2048.0f), setFloat(kViewportPz, 0.0f);
  TransformState t;
  BuildTransformState(r, t);
  ClipState cs;
  BuildClipState(r, false, cs);
  constexpr int kMost = 17;
  float pos[kMost][3];
  for (int i = 0; i < kMost; ++i)
    pos[i][0] = 0.01f * static_cast<float>(i), pos[i][1] = -0.02f * static_cast<float>(i), pos[i][2] = 0.5f;
  pos[0][2] = -5.0f;
  uint8_t* vramEnd = guest::VramBase() + guest::kVramSize;
  for (SpanPath path : {SpanPath::kBaseline, SpanPath::kAvx2, SpanPath::kAvx512})
    for (int n = 1; n <= kMost; ++n)
      for (bool screenAtEnd : {false, true}) {
        SetSpanPath(path);
        std::vector<const uint8_t*> at;
        for (int i = 0; i < n; ++i) at.push_back(reinterpret_cast<const uint8_t*>(pos[i]));
        std::vector<ClipVertex> clipKept(kMost);
        std::vector<ScreenVertex> screenKept(kMost);
        std::vector<uint8_t> inside(kMost);
        std::vector<FixedXY> fixed(kMost);
        ClipVertex* clip = screenAtEnd ? clipKept.data() : reinterpret_cast<ClipVertex*>(vramEnd) - n;
        ScreenVertex* screen = screenAtEnd ? reinterpret_cast<ScreenVertex*>(vramEnd) - n : screenKept.data();
        TransformPlain(t, cs, at.data(), n, clip, screen, inside.data(), fixed.data(), true);
        for (int i = 0; i < n; ++i) {
          ClipVertex c;
          FetchTransform(t, at[static_cast<size_t>(i)], 0, c);
          ScreenVertex sv;
          ToScreen(cs, c, sv);
          const std::string where = "path " + std::to_string(static_cast<int>(ActiveSpanPath())) + ", " +
                                    std::to_string(n) + " vertices, vertex " + std::to_string(i);
          EXPECT_EQ(FirstDifference(c, clip[i]), "") << where << ": clip vertex";
          EXPECT_EQ(FirstDifference(sv, screen[i]), "") << where << ": screen vertex";
        }
      }
  SetSpanPath(SpanPath::kAuto);
}

// A plane's zero coefficients drop out of its distance only while the
// position is finite: times a NaN or an infinity they make the distance
// NaN, and a NaN distance is no plane's outside. Depths far out of range
// overflow to an infinity or to a NaN (infinities of both signs) while x,
// y and w stay finite; each such vertex beside finite ones in its step.
TEST(GeVertexPaths, OddDepthsMeetThePlanesAsTheGeneralPathDoes) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    float pos[3];
  } kCases[] = {
      {"infinite depth, past the left edge", {-1e6f, 0.0f, 1e10f}},
      {"infinite depth, past the bottom edge", {0.0f, -1e6f, 1e10f}},
      {"NaN depth, past the top edge", {0.0f, 1e10f, -1e10f}},
      {"NaN depth, past the right edge", {1e6f, -1e10f, 1e10f}},
      {"NaN x, in front of the near plane", {kNaN, 0.0f, -5.0f}},
      {"past the top edge", {0.0f, 1e6f, 0.5f}},
      {"in front of the near plane", {0.0f, 0.0f, -1.5f}},
      {"inside", {0.25f, -0.5f, 0.5f}},
  };
  Regs r;
  ResetRegs(r);
  r.cmd[kVtype] = 0x180;
  const float I43[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  // Depth is 1e30 (y + z).
  const float kDeep[16] = {1, 0, 0, 0, 0, 1, 1e30f, 0, 0, 0, 1e30f, 0, 0, 0, 0, 1};
  std::memcpy(r.world, I43, sizeof I43), std::memcpy(r.view, I43, sizeof I43), std::memcpy(r.proj, kDeep, sizeof kDeep);
  auto setFloat = [&](int reg, float f) { r.cmd[reg] = Bits(f) >> 8; };
  setFloat(kViewportSx, 240.0f), setFloat(kViewportSy, -136.0f), setFloat(kViewportSz, 1.0f);
  setFloat(kViewportPx, 2048.0f), setFloat(kViewportPy, 2048.0f), setFloat(kViewportPz, 0.0f);
  r.cmd[kOffsetX] = (2048 - 240) << 4, r.cmd[kOffsetY] = (2048 - 136) << 4;
  TransformState t;
  BuildTransformState(r, t);
  ClipState cs;
  BuildClipState(r, false, cs);
  for (const auto& c : kCases)
    for (int place : {0, 5, 11, 18}) {
      // Finite positions past each edge and inside around the odd one.
      constexpr int n = 19;
      float pos[n][3];
      for (int i = 0; i < n; ++i) pos[i][0] = (i % 3 - 1) * 1e6f, pos[i][1] = (i % 5 == 0) * 2e5f, pos[i][2] = 1e-29f;
      std::memcpy(pos[place], c.pos, sizeof c.pos);
      std::vector<const uint8_t*> at;
      for (int i = 0; i < n; ++i) at.push_back(reinterpret_cast<const uint8_t*>(pos[i]));
      for (SpanPath path : {SpanPath::kBaseline, SpanPath::kAvx2, SpanPath::kAvx512}) {
        SetSpanPath(path);
        const PlainOut o = RunPlain(t, cs, at);
        for (int i = 0; i < n; ++i) {
          ClipVertex cv;
          FetchTransform(t, at[static_cast<size_t>(i)], 0, cv);
          EXPECT_EQ(Inside(cs, cv), o.inside[static_cast<size_t>(i)] != 0)
              << c.name << ", at " << place << ", path " << static_cast<int>(ActiveSpanPath()) << ", vertex " << i;
        }
      }
    }
  SetSpanPath(SpanPath::kAuto);
}

TEST(GeVertexPaths, FixedPointPositionsRoundHalvesAwayFromZero) {
  Regs r;
  ResetRegs(r);
  r.cmd[kVtype] = 0x180;
  const float I43[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const float I44[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(r.world, I43, sizeof I43), std::memcpy(r.view, I43, sizeof I43), std::memcpy(r.proj, I44, sizeof I44);
  auto setFloat = [&](int reg, float f) { r.cmd[reg] = Bits(f) >> 8; };
  setFloat(kViewportSx, 1.0f), setFloat(kViewportSy, 1.0f), setFloat(kViewportSz, 1.0f);
  setFloat(kViewportPx, 2048.0f), setFloat(kViewportPy, 2048.0f), setFloat(kViewportPz, 0.0f);
  r.cmd[kOffsetX] = 2048 << 4, r.cmd[kOffsetY] = 2048 << 4;
  TransformState t;
  BuildTransformState(r, t);
  ClipState cs;
  BuildClipState(r, false, cs);
  // Screen x is the vertex's x less the rounding of adding 2048: halves of
  // a sixteenth either side of zero, and values a little off them.
  const float xs[] = {0.03125f, -0.03125f, 0.09375f,   -0.09375f,   1.96875f, -1.96875f, 0.0f,  -0.0f,
                      0.031f,   -0.032f,   100.53125f, -300.46875f, 7.0f,     0.9999f,   -0.5f, 2047.96875f};
  constexpr int n = 16;
  float pos[n][3];
  std::vector<const uint8_t*> at;
  for (int i = 0; i < n; ++i) {
    pos[i][0] = xs[i], pos[i][1] = -xs[n - 1 - i], pos[i][2] = 0.0f;
    at.push_back(reinterpret_cast<const uint8_t*>(pos[i]));
  }
  for (SpanPath path : {SpanPath::kBaseline, SpanPath::kAvx2, SpanPath::kAvx512}) {
    SetSpanPath(path);
    const auto [clip, screen, inside, fixed] = RunPlain(t, cs, at);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(ToFixed(screen[i].x), fixed[i].x) << "x " << screen[i].x;
      EXPECT_EQ(ToFixed(screen[i].y), fixed[i].y) << "y " << screen[i].y;
    }
    EXPECT_EQ(screen[0].x, 0.03125f);
    EXPECT_EQ(fixed[0].x, 1);
    EXPECT_EQ(fixed[1].x, -1);
    EXPECT_EQ(fixed[2].x, 2);
    EXPECT_EQ(fixed[3].x, -2);
  }
  SetSpanPath(SpanPath::kAuto);
}

}  // namespace
