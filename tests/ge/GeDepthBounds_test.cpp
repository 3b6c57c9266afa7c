// Depth bounds (0xD6/0xD7, either order): pixels of transformed primitives
// whose depth lies outside them are rejected; through-mode ones are not.
#include <gtest/gtest.h>

#include "GePixelCamera.h"

namespace {

using namespace getest;

class GeDepthBoundsTest : public GeStageTest {};

// Each case draws its own 4 x 4 sprite, 8 pixels to the right of the one before, all in one list;
// the second loop must step x in the same way to read them back.
TEST_F(GeDepthBoundsTest, PixelsOutsideTheBoundsAreRejected) {
  struct Case {
    const char* name;
    uint32_t d6, d7;
    bool depthTest;
    int z;
    bool drawn;
  } cases[] = {
      {"inside", 150, 250, false, 200, true},
      {"below the minimum", 150, 250, false, 100, false},
      {"above the maximum", 150, 250, false, 300, false},
      {"on the minimum", 150, 250, false, 150, true},
      {"on the maximum", 150, 250, false, 250, true},
      {"bounds given the other way round", 250, 150, false, 200, true},
      {"the other way round, outside", 250, 150, false, 300, false},
      {"with the depth test on", 150, 250, true, 100, false},
      {"the camera's 1..65535 keeps depth 1", 1, 65535, false, 1, true},
      {"the camera's 1..65535 drops depth 0", 1, 65535, false, 0, false},
  };
  ListWriter w = Begin();
  PixelCamera(w);
  // Function 1 passes at any depth, so the case with the depth test on can lose its sprite only to
  // the bounds.
  w.Cmd(kDepthFunc, 1);
  int x = 0;
  for (const Case& c : cases) {
    w.Cmd(kDepthMin, c.d6), w.Cmd(kDepthMax, c.d7), w.Cmd(kDepthTestOn, c.depthTest);
    float z = static_cast<float>(c.z), x0 = static_cast<float>(x);
    // Both corners have the same depth, so the whole sprite lies on one side of the bounds.
    w.Draw(6, 0x19C, 2, Verts<FloatColorVertex>({{0xFFFFFFFF, x0, 0, z}, {0xFFFFFFFF, x0 + 4, 4, z}}));
    x += 8;
  }
  Run(w);
  x = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(Pixel(x + 1, 1) != 0, c.drawn) << c.name;
    x += 8;
  }
}

TEST_F(GeDepthBoundsTest, BoundsCutATriangleAlongItsDepthRamp) {
  // Depth rises 10 per pixel from 0 at x = 0 to 400 at x = 40; keep 100..200.
  ListWriter w = Begin();
  PixelCamera(w);
  w.Cmd(kDepthMin, 100), w.Cmd(kDepthMax, 200);
  // The third vertex has depth 0 as well, so depth changes with x alone. Row 2 runs inside the
  // triangle to about x = 37, so a blank pixel below 30 is the bounds' doing: pixel 9 at 95 goes,
  // 10 at 105 stays, 19 at 195 stays, 20 at 205 goes.
  w.Draw(3, 0x19C, 3,
         Verts<FloatColorVertex>({{0xFFFFFFFF, 0, 0, 0}, {0xFFFFFFFF, 40, 0, 400}, {0xFFFFFFFF, 0, 40, 0}}));
  Run(w);
  // Pixel x has its centre at depth 10 x + 5.
  for (int x = 0; x < 30; ++x) EXPECT_EQ(Pixel(x, 2) != 0, x >= 10 && x <= 19) << x;
}

TEST_F(GeDepthBoundsTest, ThroughModeIgnoresTheBounds) {
  ListWriter w = Begin();
  w.Cmd(kDepthMin, 150), w.Cmd(kDepthMax, 250);
  // Depth 100 is below the minimum of 150, which rejects a transformed sprite.
  auto* v = Verts<ColorVertex>({{0xFFFFFFFF, 0, 0, 100, 0}, {0xFFFFFFFF, 4, 4, 100, 0}});
  w.Draw(6, 0x80011C, 2, v);
  Run(w);
  EXPECT_EQ(Pixel(1, 1), 0xFFFFFFFFu);
}

}  // namespace
