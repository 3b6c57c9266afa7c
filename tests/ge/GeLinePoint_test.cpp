// Lines and points: which pixels they cover, Gouraud and flat colour along
// a line, strips sharing vertices, and points taking their vertex's texel.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "GePixelCamera.h"
#include "tests/common/GeReplacingTexture.h"

namespace {

using namespace getest;

class GeLinePointTest : public GeStageTest {
 protected:
  std::set<std::pair<int, int>> Covered(int w, int h) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Pixel(x, y)) s.insert({x, y});
    return s;
  }
};

// A line covers one pixel per step along its major axis, from its first
// vertex up to but not including its last (strips then meet without overlap).
TEST_F(GeLinePointTest, LinesCoverTheirMajorAxisFromFirstToLastVertex) {
  struct Case {
    const char* name;
    int16_t x0, y0, x1, y1;
    std::set<std::pair<int, int>> expect;
  } cases[] = {
      {"horizontal", 2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
      {"vertical, upwards", 4, 6, 4, 2, {{4, 6}, {4, 5}, {4, 4}, {4, 3}}},
      {"diagonal", 1, 1, 5, 5, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"shallow: y rounds at the half", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
      {"one vertex twice draws nothing", 3, 3, 3, 3, {}},
  };
  for (const Case& c : cases) {
    mem.Reset();
    ListWriter w = Begin();
    w.Draw(1, 0x80011C, 2, Verts<ColorVertex>({{0xFFFFFFFF, c.x0, c.y0, 0, 0}, {0xFFFFFFFF, c.x1, c.y1, 0, 0}}));
    Run(w);
    EXPECT_EQ(Covered(16, 16), c.expect) << c.name;
  }
}

TEST_F(GeLinePointTest, LineStripsShareVerticesAndLineListsPairThem) {
  const ColorVertex v[4] = {{0xFF202020, 0, 0, 0, 0}, {0xFF202020, 4, 0, 0, 0}, {0xFF202020, 4, 4, 0, 0},
                            {0xFF202020, 0, 4, 0, 0}};
  for (uint8_t prim : {1, 2}) {
    mem.Reset();
    ListWriter w = Begin();
    // Additive: a pixel drawn twice would show 0x40.
    w.Cmd(kBlendOn, 1), w.Word(0xDF0000AA), w.Word(0xE0FFFFFF), w.Word(0xE1FFFFFF);
    w.Draw(prim, 0x80011C, 4, mem.Copy(v, 4));
    Run(w);
    auto covered = Covered(8, 8);
    // List: (0,0)-(4,0) and (4,4)-(0,4). Strip adds (4,0)-(4,4) between them.
    EXPECT_EQ(covered.size(), prim == 1 ? 8u : 12u) << int{prim};
    EXPECT_EQ(covered.count({4, 2}), prim == 1 ? 0u : 1u) << int{prim};
    for (auto [x, y] : covered) EXPECT_EQ(Pixel(x, y) & 0xFFFFFF, 0x202020u) << x << "," << y;
  }
}

TEST_F(GeLinePointTest, LineColourIsGouraudOrTheLastVertexWhenFlat) {
  for (uint32_t smooth : {1u, 0u}) {
    mem.Reset();
    ListWriter w = Begin();
    w.Cmd(kShade, smooth);
    w.Draw(1, 0x80011C, 2, Verts<ColorVertex>({{0xFF000000, 10, 5, 0, 0}, {0xFF0000C8, 20, 5, 0, 0}}));
    Run(w);
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(Pixel(10 + i, 5), 0xFF000000u | static_cast<uint32_t>(smooth ? 20 * i : 200)) << smooth << " " << i;
  }
}

// A line whose length is not whole takes more steps than pixels along its
// major axis, and may land twice on one pixel: blended, the pixel shows both
// visits. Long lines are shaded in several runs; none loses a step, and the
// pixel visited twice may lie in any of them.
TEST_F(GeLinePointTest, EveryStepOfALineIsBlendedIntoItsPixelOnce) {
  struct FloatThroughVertex {  // 0x80019C: 8888 colour, float through position
    uint32_t color;
    float x, y, z;
  };
  const struct Case {
    const char* name;
    float x0, y0, x1, y1;
    int steps, twice;  // pixels visited twice
  } cases[] = {
      {"short, lands twice on its second pixel", 0.0f, 1.5f, 2.2f, 1.6f, 3, 1},
      {"a whole length lands once each", 0.0f, 1.5f, 130.0f, 1.5f, 130, 0},
      {"long, lands twice past its first run", 0.0f, 1.5f, 140.3f, 1.6f, 141, 1},
      {"steep and long, lands twice past its first run", 3.5f, 0.0f, 3.6f, 100.3f, 101, 1},
      {"diagonal, upwards", 120.0f, 100.0f, 20.0f, 30.0f, 100, 0},
  };
  for (const Case& c : cases) {
    mem.Reset();
    std::memset(guest::VramBase(), 0, 512 * 272 * 4);
    ListWriter w = Begin();
    // Additive: each visit adds 8 to every channel.
    w.Cmd(kBlendOn, 1), w.Word(0xDF0000AA), w.Word(0xE0FFFFFF), w.Word(0xE1FFFFFF);
    auto* v = mem.Alloc<FloatThroughVertex>(2 * sizeof(FloatThroughVertex));
    v[0] = {0xFF080808u, c.x0, c.y0, 0}, v[1] = {0xFF080808u, c.x1, c.y1, 0};
    w.Draw(1, 0x80019C, 2, v);
    Run(w);
    int visits = 0, twice = 0, odd = 0;
    for (int y = 0; y < 272; ++y)
      for (int x = 0; x < 480; ++x) {
        const uint32_t r = Pixel(x, y) & 0xFF;
        odd += r % 8 != 0 || (Pixel(x, y) & 0xFFFFFF) != r * 0x010101u;
        visits += static_cast<int>(r / 8), twice += r == 16;
      }
    EXPECT_EQ(odd, 0) << c.name;
    EXPECT_EQ(visits, c.steps) << c.name;
    EXPECT_EQ(twice, c.twice) << c.name;
  }
}

TEST_F(GeLinePointTest, PointsFillTheirPixelWithTheirColourAndTexel) {
  ListWriter w = Begin();
  w.Draw(0, 0x80011C, 3,
         Verts<ColorVertex>({{0xFF112233, 3, 4, 0, 0}, {0xFF445566, 10, 2, 0, 0}, {0xFF778899, 0, 0, 0, 0}}));
  // Transformed: the pixel holding the projected position (floor), clipped points dropped.
  PixelCamera(w);
  w.Draw(0, 0x19C, 3,
         Verts<FloatColorVertex>({{0xFF0000FF, 6.75f, 8.25f, 0}, {0xFF00FF00, 12, 9, -2}, {0xFFFF0000, 1, 9, 3}}));
  auto* tex = mem.Alloc<uint32_t>(16 * 4);
  for (uint32_t i = 0; i < 16; ++i) tex[i] = 0xFF000000u | i * 16;
  ReplacingNearestTexture(w, tex, 2, 2, 4);
  w.Draw(0, 0x800102, 1, Verts<TexVertex>({{2, 3, 14, 14, 0}}));  // texel (2, 3) = index 14
  Run(w);
  EXPECT_EQ(Pixel(3, 4), 0xFF112233u);
  EXPECT_EQ(Pixel(10, 2), 0xFF445566u);
  EXPECT_EQ(Pixel(0, 0), 0xFF778899u);
  EXPECT_EQ(Pixel(6, 8), 0xFF0000FFu);
  EXPECT_EQ(Pixel(1, 9), 0xFFFF0000u);
  EXPECT_EQ(Pixel(14, 14), 0xFF0000E0u);
  EXPECT_EQ(Covered(16, 16).size(), 6u);  // the point behind the near plane is not drawn
}

// Positions floor to their pixel: one just left of or above the target is
// off it, where truncating toward zero would put it on column or row 0.
TEST_F(GeLinePointTest, PositionsJustLeftOfOrAboveTheTargetFloorOffIt) {
  struct Case {
    const char* name;
    uint8_t prim;
    std::vector<FloatColorVertex> v;
    std::set<std::pair<int, int>> expect;
  } cases[] = {
      {"a point left of column 0", 0, {{0xFFFFFFFF, -0.5f, 5.5f, 0}}, {}},
      {"a point above row 0", 0, {{0xFFFFFFFF, 4.25f, -0.75f, 0}}, {}},
      {"a point on the target", 0, {{0xFFFFFFFF, 0.25f, 0.75f, 0}}, {{0, 0}}},
      // Steps at x + 0.5 = -2.2, -1.2, -0.2.
      {"a line ending left of column 0", 1, {{0xFFFFFFFF, -2.7f, 3.25f, 0}, {0xFFFFFFFF, 0.3f, 3.25f, 0}}, {}},
      {"a line ending on column 0", 1, {{0xFFFFFFFF, -2.2f, 3.25f, 0}, {0xFFFFFFFF, 0.8f, 3.25f, 0}}, {{0, 3}}},
  };
  for (const Case& c : cases) {
    mem.Reset();
    ListWriter w = Begin();
    PixelCamera(w);
    w.Draw(c.prim, 0x19C, static_cast<uint32_t>(c.v.size()), mem.Copy(c.v.data(), c.v.size()));
    Run(w);
    EXPECT_EQ(Covered(16, 16), c.expect) << c.name;
  }
}

}  // namespace
