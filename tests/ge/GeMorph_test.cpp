// Morphing: a vertex is morph-count consecutive copies, blended by the
// morph weights in position, colour and texture coordinates.
#include <gtest/gtest.h>

#include "GePixelCamera.h"
#include "tests/common/GeReplacingTexture.h"

namespace {

using namespace getest;

class GeMorphTest : public GeStageTest {};

struct MorphCopy {  // 0x19C: 8888 colour, float position
  uint32_t color;
  float x, y, z;
};

TEST_F(GeMorphTest, WeightsBlendPositionAndColourOfTheCopies) {
  // Copies at x = 0, 40, 80 (row 10) with red 0, 200, 100.
  const MorphCopy copies[3] = {{0xFF000000, 0, 10, 0}, {0xFF0000C8, 40, 10, 0}, {0xFF000064, 80, 10, 0}};
  struct Case {
    const char* name;
    int count;
    float w[3];
    int x, red;
  } cases[] = {
      {"first copy only", 2, {1, 0}, 0, 0},
      {"second copy only", 2, {0, 1}, 40, 200},
      {"half and half", 2, {0.5f, 0.5f}, 20, 100},
      {"quarter and three quarters", 2, {0.25f, 0.75f}, 30, 150},
      {"three copies", 3, {0.5f, 0.25f, 0.25f}, 30, 75},
      // The 3D library leaves weight 0 at zero and drives the later targets.
      {"weight 0 zero, targets 1 and 2", 3, {0, 0.5f, 0.5f}, 60, 150},
  };
  for (const Case& c : cases) {
    mem.Reset();
    ListWriter w = Begin();
    PixelCamera(w);
    for (int k = 0; k < 8; ++k) w.Float(static_cast<uint8_t>(kMorph0 + k), k < c.count ? c.w[k] : 0.0f);
    auto* v = mem.Copy(copies, static_cast<size_t>(c.count));
    w.Draw(0, 0x19C | static_cast<uint32_t>(c.count - 1) << 18, 1, v);
    Run(w);
    EXPECT_EQ(Pixel(c.x, 10), 0xFF000000u | static_cast<uint32_t>(c.red)) << c.name;
    EXPECT_EQ(Pixel(c.x + 1, 10), 0u) << c.name;
    EXPECT_EQ(Pixel(c.x - 1, 10), 0u) << c.name;
  }
}

// With two vertices of two copies each, the stride is two copies: the second
// vertex starts after both copies of the first.
TEST_F(GeMorphTest, VerticesStepOverAllTheirCopies) {
  struct V {  // 0x800102 with two morphs: 16-bit UV, 16-bit through position
    int16_t u, v, x, y, z;
  };
  auto* tex = mem.Alloc<uint32_t>(64 * 4);
  for (uint32_t i = 0; i < 64; ++i) tex[i] = 0xFF000000u | (i & 7) * 32 | (i / 8 * 32) << 8;
  ListWriter w = Begin();
  ReplacingNearestTexture(w, tex, 3, 3, 8);
  w.Float(kMorph0, 0.5f), w.Float(kMorph0 + 1, 0.5f);
  // Each corner's two copies, UV then position.
  auto* v = Verts<V>({{0, 0, 100, 100, 0}, {4, 4, 108, 108, 0}, {8, 8, 116, 116, 0}, {8, 8, 124, 124, 0}});
  w.Draw(6, 0x800102 | 1 << 18, 2, v);
  Run(w);
  // Corners (2, 2) at (104, 104) and (8, 8) at (120, 120): 6 texels over 16 pixels.
  EXPECT_EQ(Pixel(103, 104), 0u);
  EXPECT_EQ(Pixel(104, 103), 0u);
  EXPECT_NE(Pixel(104, 104), 0u);
  EXPECT_NE(Pixel(119, 119), 0u);
  EXPECT_EQ(Pixel(120, 119), 0u);
  EXPECT_EQ(Pixel(104, 104), 0xFF000000u | 2 * 32 | (2 * 32) << 8);  // u = 2 + 0.5 x 6/16
}

}  // namespace
