// Texture filtering: bilinear weights at texel centres across repeat and
// clamp edges, the magnify and minify filters, and which mip level a
// primitive takes under each level mode.
#include <gtest/gtest.h>

#include "GePixelCamera.h"

namespace {

using namespace getest;

class GeTexFilterTest : public GeStageTest {
 protected:
  // A sprite from texel (0, 0) to (tu, tv) onto (x, y)..(x + w, y + h).
  void Sprite(ListWriter& w, int x, int y, int wpx, int hpx, int tu, int tv) {
    w.Draw(6, 0x800102, 2,
           Verts<TexVertex>({{0, 0, static_cast<int16_t>(x), static_cast<int16_t>(y), 0},
                             {static_cast<int16_t>(tu), static_cast<int16_t>(tv), static_cast<int16_t>(x + wpx),
                              static_cast<int16_t>(y + hpx), 0}}));
  }
  // 8 x 8 texels alternating black and red 128 by column, drawn 1:4 or 2:1.
  // Nearest gives texel 0 (black) magnified and texel 3 (red) minified; linear
  // gives 1/8 of texel 7 (wrapped) magnified and half of texels 2 and 3 minified.
  void FilterCase(uint32_t filter, bool minified) {
    auto* tex = mem.Alloc<uint32_t>(64 * 4);
    for (int i = 0; i < 64; ++i) tex[i] = (i & 1) ? 0xFF000080 : 0xFF000000;
    ListWriter w = Begin();
    w.Cmd(kTexMode, 0), w.Cmd(kTexFormat, 3), w.Cmd(kTexFunc, 3 | 1 << 8);
    TextureLevel(w, 0, tex, 3, 3, 8);
    w.Cmd(kTexFilter, filter), w.Cmd(kTexWrap, 0), w.Cmd(kTextureOn, 1);
    int16_t size = minified ? 4 : 32;
    w.Draw(6, 0x800102, 2, Verts<TexVertex>({{0, 0, 0, 0, 0}, {8, 8, size, size, 0}}));
    Run(w);
  }
  // Three levels, each a different colour: 8 x 8 red, 4 x 4 green, 2 x 2 blue.
  static constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;
  ListWriter MipChain() {
    auto* l0 = mem.Alloc<uint32_t>(64 * 4);
    auto* l1 = mem.Alloc<uint32_t>(16 * 4);
    auto* l2 = mem.Alloc<uint32_t>(4 * 4);
    std::fill(l0, l0 + 64, kRed);
    std::fill(l1, l1 + 16, kGreen);
    std::fill(l2, l2 + 4, kBlue);
    ListWriter w = Begin();
    w.Cmd(kTexMode, 2 << 16), w.Cmd(kTexFormat, 3), w.Cmd(kTexFunc, 3 | 1 << 8);
    TextureLevel(w, 0, l0, 3, 3, 8);
    TextureLevel(w, 1, l1, 2, 2, 4);
    TextureLevel(w, 2, l2, 1, 1, 2);
    return w;
  }
};

// A 2 x 2 texture whose first column (or row) is black and second has red
// 128, magnified 4 times. Sample i sits at texel (2i + 1) / 8 - 1/2 from the
// first centre; with weights in 1/256 steps every value below is exact.
TEST_F(GeTexFilterTest, BilinearMagnificationWeighsTheFourNearestTexels) {
  struct Case {
    const char* name;
    bool vertical;
    uint32_t wrap;
    int expect[8];
  } cases[] = {
      {"repeat u", false, 0, {48, 16, 16, 48, 80, 112, 112, 80}},
      {"clamp u", false, 1, {0, 0, 16, 48, 80, 112, 128, 128}},
      {"repeat v", true, 0, {48, 16, 16, 48, 80, 112, 112, 80}},
      {"clamp v", true, 1 << 8, {0, 0, 16, 48, 80, 112, 128, 128}},
  };
  for (const Case& c : cases) {
    mem.Reset();
    auto* tex = mem.Alloc<uint32_t>(16);
    tex[0] = 0xFF000000, tex[1] = c.vertical ? 0xFF000000 : 0xFF000080;
    tex[2] = c.vertical ? 0xFF000080 : 0xFF000000, tex[3] = 0xFF000080;
    ListWriter w = Begin();
    w.Cmd(kTexMode, 0), w.Cmd(kTexFormat, 3), w.Cmd(kTexFunc, 3 | 1 << 8);
    TextureLevel(w, 0, tex, 1, 1, 2);
    w.Cmd(kTexFilter, 1 | 1 << 8), w.Cmd(kTexWrap, c.wrap), w.Cmd(kTextureOn, 1);
    // The other axis spans two identical texels exactly at their midpoint.
    if (c.vertical)
      Sprite(w, 0, 0, 1, 8, 2, 2);
    else
      Sprite(w, 0, 0, 8, 1, 2, 2);
    Run(w);
    for (int i = 0; i < 8; ++i) {
      uint32_t p = c.vertical ? Pixel(0, i) : Pixel(i, 0);
      EXPECT_EQ(p, 0xFF000000u | static_cast<uint32_t>(c.expect[i])) << c.name << " sample " << i;
    }
  }
}

TEST_F(GeTexFilterTest, MagnifiedTheMagnifyBitChoosesTheFilter) {
  struct Case {
    uint32_t filter;
    uint32_t expect;
  } cases[] = {{1, 0xFF000000}, {1 << 8, 0xFF000010}, {7, 0xFF000000}, {7 | 1 << 8, 0xFF000010}};
  for (const Case& c : cases) {
    mem.Reset();
    FilterCase(c.filter, false);
    EXPECT_EQ(Pixel(1, 1), c.expect) << "filter " << std::hex << c.filter;
  }
}

TEST_F(GeTexFilterTest, MinifiedTheMinifyBitsChooseTheFilterWithoutMipLevels) {
  struct Case {
    uint32_t filter;
    uint32_t expect;
  } cases[] = {{1 << 8, 0xFF000080}, {1, 0xFF000040}};
  for (const Case& c : cases) {
    mem.Reset();
    FilterCase(c.filter, true);
    EXPECT_EQ(Pixel(1, 1), c.expect) << "filter " << std::hex << c.filter;
  }
}

TEST_F(GeTexFilterTest, LevelModesPickTheNearestMipLevel) {
  struct Case {
    const char* name;
    uint32_t filter, levelMode;
    float slope;
    int pixels;  // the 8-texel sprite is drawn this many pixels wide and high
    uint32_t expect;
  } cases[] = {
      {"auto 1:1", 4, 0, 0, 8, kRed},
      {"auto magnified", 4, 0, 0, 16, kRed},
      {"auto 2:1 is level 1", 4, 0, 0, 4, kGreen},
      {"auto 4:1 is level 2", 4, 0, 0, 2, kBlue},
      {"auto 8:1 stays on the last level", 4, 0, 0, 1, kBlue},
      {"auto, linear-of-nearest level", 5, 0, 0, 4, kGreen},
      {"auto with bias -1", 4, 0 | 0xF0u << 16, 0, 4, kRed},
      {"auto with bias +1", 4, 0 | 0x10u << 16, 0, 8, kGreen},
      {"no mip filter stays on level 0", 0, 0, 0, 2, kRed},
      {"constant bias 1", 4, 1 | 0x10u << 16, 0, 8, kGreen},
      {"constant bias 1.4375 rounds down", 4, 1 | 0x17u << 16, 0, 8, kGreen},
      {"constant bias 1.5 rounds up", 4, 1 | 0x18u << 16, 0, 8, kBlue},
      {"slope 4 is level 2", 4, 2, 4.0f, 8, kBlue},
      {"slope 2 is level 1", 4, 2, 2.0f, 8, kGreen},
  };
  for (const Case& c : cases) {
    mem.Reset();
    ListWriter w = MipChain();
    w.Cmd(kTexFilter, c.filter), w.Cmd(kTexLevel, c.levelMode), w.Float(kTexSlope, c.slope);
    w.Cmd(kTextureOn, 1);
    Sprite(w, 0, 0, c.pixels, c.pixels, 8, 8);
    Run(w);
    EXPECT_EQ(Pixel(0, 0), c.expect) << c.name;
  }
}

// Each level is addressed by its own base and buffer width, and level
// texels line up with level-0 coordinates (texel x of level 0 is x / 2 of level 1).
TEST_F(GeTexFilterTest, LevelOneTexelsLineUpWithLevelZeroCoordinates) {
  auto* l0 = mem.Alloc<uint32_t>(64 * 4);
  auto* l1 = mem.Alloc<uint32_t>(32 * 4);  // 4 x 4 in a buffer 8 texels wide
  for (int i = 0; i < 64; ++i) l0[i] = 0xFFFFFFFF;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) l1[y * 8 + x] = 0xFF000000u | static_cast<uint32_t>(y * 4 + x) * 8;
  ListWriter w = Begin();
  w.Cmd(kTexMode, 1 << 16), w.Cmd(kTexFormat, 3), w.Cmd(kTexFunc, 3 | 1 << 8);
  TextureLevel(w, 0, l0, 3, 3, 8);
  TextureLevel(w, 1, l1, 2, 2, 8);
  w.Cmd(kTexFilter, 4), w.Cmd(kTexLevel, 1 | 0x10u << 16), w.Cmd(kTextureOn, 1);
  Sprite(w, 0, 0, 8, 8, 8, 8);
  Run(w);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(Pixel(x, y), 0xFF000000u | static_cast<uint32_t>((y / 2) * 4 + x / 2) * 8) << x << "," << y;
}

// A draw whose level of detail picks the level, after one whose did not:
// each of its triangles takes the level its own size gives, not the one
// its first triangle found (the shade cache is kept across the draw).
TEST_F(GeTexFilterTest, EachTriangleOfAMipDrawTakesItsOwnLevelAfterADrawWithout) {
  ListWriter w = MipChain();
  w.Cmd(kTexFilter, 0), w.Cmd(kTexLevel, 0), w.Cmd(kTextureOn, 1);
  // Without mip levels: two triangles, both level 0.
  w.Draw(3, 0x800102, 6,
         Verts<TexVertex>({{0, 0, 40, 0, 0}, {8, 0, 42, 0, 0}, {0, 8, 40, 2, 0},
                           {0, 0, 50, 0, 0}, {8, 0, 58, 0, 0}, {0, 8, 50, 8, 0}}));
  w.Cmd(kTexFilter, 4);
  // Then 1:1 (level 0) and 4:1 (level 2) in one draw, each way round.
  w.Draw(3, 0x800102, 6,
         Verts<TexVertex>({{0, 0, 0, 0, 0}, {8, 0, 8, 0, 0}, {0, 8, 0, 8, 0},
                           {0, 0, 20, 0, 0}, {8, 0, 22, 0, 0}, {0, 8, 20, 2, 0}}));
  w.Draw(3, 0x800102, 6,
         Verts<TexVertex>({{0, 0, 30, 0, 0}, {8, 0, 32, 0, 0}, {0, 8, 30, 2, 0},
                           {0, 0, 0, 20, 0}, {8, 0, 8, 20, 0}, {0, 8, 0, 28, 0}}));
  Run(w);
  EXPECT_EQ(Pixel(40, 0), kRed);
  EXPECT_EQ(Pixel(51, 1), kRed);
  EXPECT_EQ(Pixel(1, 1), kRed);
  EXPECT_EQ(Pixel(20, 0), kBlue);
  EXPECT_EQ(Pixel(30, 0), kBlue);
  EXPECT_EQ(Pixel(1, 21), kRed);
}

}  // namespace
