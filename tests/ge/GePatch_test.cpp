// Bezier and spline patches: surface placement from the control grid,
// division counts, generated UVs, several tiles, the patch primitive and
// spline edge types.
#include <gtest/gtest.h>

#include <vector>

#include "GePixelCamera.h"

namespace {

using namespace getest;

class GePatchTest : public GeStageTest {
 protected:
  // A u x v control grid 12 pixels apart from (20, 20); `lift` raises the
  // two middle points of the top row of a 4 x 4 grid.
  FloatColorVertex* Grid(int u, int v, float lift = 0) {
    auto* p = mem.Alloc<FloatColorVertex>(sizeof(FloatColorVertex) * u * v);
    for (int b = 0; b < v; ++b)
      for (int a = 0; a < u; ++a) {
        float y = 20.0f + 12.0f * b - ((b == 0 && (a == 1 || a == 2)) ? lift : 0.0f);
        p[b * u + a] = {0xFFFFFFFF, 20.0f + 12.0f * a, y, 0};
      }
    return p;
  }
  ListWriter BeginPatch(uint32_t divS, uint32_t divT, uint32_t prim = 0) {
    ListWriter w = Begin();
    PixelCamera(w);
    w.Cmd(kPatchDiv, divS | divT << 8), w.Cmd(kPatchPrim, prim);
    return w;
  }
  void Patch(ListWriter& w, uint8_t op, uint32_t arg, uint32_t vtype, const void* cp) {
    w.Cmd(kVtype, vtype);
    w.Base(guest::ToGuest(cp));
    w.Cmd(kVaddr, guest::ToGuest(cp));
    w.Cmd(op, arg);
  }
  bool Lit(int x, int y) { return Pixel(x, y) != 0; }
};

TEST_F(GePatchTest, EvenlySpacedBezierGridCoversItsCorners) {
  ListWriter w = BeginPatch(4, 4);
  Patch(w, kBezier, 4 | 4 << 8, 0x19C, Grid(4, 4));
  Run(w);
  // Linear control points give a linear surface over [20, 56) x [20, 56).
  const struct {
    int x, y;
    bool lit;
  } probes[] = {{20, 20, true}, {55, 55, true}, {38, 38, true}, {19, 30, false}, {56, 30, false},
                {30, 19, false}, {30, 56, false}};
  for (const auto& p : probes) EXPECT_EQ(Lit(p.x, p.y), p.lit) << p.x << "," << p.y;
}

TEST_F(GePatchTest, CurvedEdgeFollowsTheBernsteinCurveAtTheDivisions) {
  // Top edge y(s) = 20 - 16 x 3 s (1 - s): 8 at s = 1/2 (x = 38). One division
  // along s keeps only the corners, a straight edge at y = 20.
  for (uint32_t divS : {8u, 1u}) {
    mem.Reset();
    ListWriter w = BeginPatch(divS, 4);
    Patch(w, kBezier, 4 | 4 << 8, 0x19C, Grid(4, 4, 16));
    Run(w);
    EXPECT_EQ(Lit(38, 9), divS == 8) << divS;
    EXPECT_FALSE(Lit(38, 7)) << divS;
    EXPECT_EQ(Lit(38, 19), divS == 8) << divS;
    EXPECT_TRUE(Lit(38, 21)) << divS;
    EXPECT_FALSE(Lit(21, 17)) << divS;  // the corners stay at y = 20
  }
}

TEST_F(GePatchTest, PatchWithoutUvsGetsUvsAcrossTheWholeGrid) {
  // Two tiles along u (7 x 4 control points, [20, 92) x [20, 56)); a 2 x 2
  // texture shows which quarter of the 0..1 range each point got.
  auto* tex = mem.Alloc<uint32_t>(16);
  tex[0] = 0xFF0000FF, tex[1] = 0xFF00FF00, tex[2] = 0xFFFF0000, tex[3] = 0xFFFFFFFF;
  ListWriter w = BeginPatch(4, 4);
  w.Cmd(kTexMode, 0), w.Cmd(kTexFormat, 3), w.Cmd(kTexFunc, 3 | 1 << 8);
  TextureLevel(w, 0, tex, 1, 1, 2);
  w.Cmd(kTexFilter, 0), w.Cmd(kTexWrap, 1 | 1 << 8), w.Cmd(kTextureOn, 1);
  w.Float(kTexScaleU, 1), w.Float(kTexScaleV, 1), w.Float(kTexOffU, 0), w.Float(kTexOffV, 0);
  Patch(w, kBezier, 7 | 4 << 8, 0x19C, Grid(7, 4));
  Run(w);
  const struct {
    int x, y;
    uint32_t color;
  } probes[] = {{22, 22, tex[0]}, {54, 22, tex[0]}, {58, 22, tex[1]}, {90, 22, tex[1]},
                {22, 54, tex[2]}, {90, 54, tex[3]}, {92, 30, 0}};
  for (const auto& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.color) << p.x << "," << p.y;
}

TEST_F(GePatchTest, PatchPrimitiveDrawsPointsOrLinesAtTheDivisions) {
  // Four divisions each way: vertices every 9 pixels from 20 to 56.
  for (uint32_t prim : {2u, 1u}) {
    mem.Reset();
    ListWriter w = BeginPatch(4, 4, prim);
    Patch(w, kBezier, 4 | 4 << 8, 0x19C, Grid(4, 4));
    Run(w);
    int lit = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) lit += Lit(x, y);
    if (prim == 2) {
      EXPECT_EQ(lit, 25);
      for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(Lit(20 + 9 * i, 20 + 9 * j)) << i << "," << j;
    } else {
      // Ten lines of 36 pixels, crossing at 25 points; the last pixel of the far edges is left out.
      EXPECT_TRUE(Lit(29, 24));
      EXPECT_TRUE(Lit(24, 29));
      EXPECT_FALSE(Lit(24, 24));
      EXPECT_TRUE(Lit(56, 40));
      EXPECT_TRUE(Lit(40, 56));
      EXPECT_GT(lit, 25);
    }
  }
}

// Rows of a spline patch, one row of 4 (or 5) control points 12 apart from
// x = 20 repeated 4 times down: closed edges start the curve at
// (P0 + 4 P1 + P2) / 6 = P1, open ones at the end control point.
TEST_F(GePatchTest, SplineEdgeTypesDecideWhereTheCurveStartsAndEnds) {
  struct Case {
    const char* name;
    int u;
    uint32_t uEdges, vEdges;
    int x0, x1;  // covered pixels along the middle row: [x0, x1)
    int y0, y1;  // covered pixels down column 44
  } cases[] = {
      {"closed both ends", 4, 0, 0, 32, 44, 32, 44},
      {"open both ends", 4, 3, 3, 20, 56, 20, 56},
      {"open start", 5, 1, 0, 20, 56, 32, 44},
      {"open end", 5, 2, 0, 32, 68, 32, 44},
      {"closed, two segments", 5, 0, 0, 32, 56, 32, 44},
      {"v edges open", 4, 0, 3, 32, 44, 20, 56},
  };
  for (const Case& c : cases) {
    mem.Reset();
    ListWriter w = BeginPatch(4, 4);
    Patch(w, kSpline, static_cast<uint32_t>(c.u) | 4 << 8 | c.uEdges << 16 | c.vEdges << 18, 0x19C, Grid(c.u, 4));
    Run(w);
    int row = (c.y0 + c.y1) / 2;
    for (int x = 10; x < 80; ++x) EXPECT_EQ(Lit(x, row), x >= c.x0 && x < c.x1) << c.name << " x " << x;
    int col = (c.x0 + c.x1) / 2;
    for (int y = 10; y < 70; ++y) EXPECT_EQ(Lit(col, y), y >= c.y0 && y < c.y1) << c.name << " y " << y;
  }
}

}  // namespace
