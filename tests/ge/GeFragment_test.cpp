// Per-pixel rules the 3D library and the UI rely on: CPU writes to texture
// memory reach the next list, alpha test, inclusive scissor, pixel and depth
// write masks, texture wrap and the colour a sprite takes.
#include <gtest/gtest.h>

#include <algorithm>

#include "GePixelCamera.h"

namespace {

using namespace getest;

class GeFragmentTest : public GeStageTest {
 protected:
  // A 4 x 4 8888 texture at ta, drawn 1:1 with UVs 0..u1 onto (x, 0)..(x + u1, 1).
  void TexturedRow(ListWriter& w, uint32_t ta, int x, int u1, uint32_t wrap) {
    w.Cmd(kTexMode, 0), w.Cmd(kTexFormat, 3);
    w.Cmd(kTbp0, ta), w.Cmd(kTbw0, (ta >> 8 & 0x0F0000) | 4), w.Cmd(kTsize0, 2 | 2 << 8);
    w.Cmd(kTexFunc, 3 | 1 << 8), w.Cmd(kTexFilter, 0), w.Cmd(kTexWrap, wrap), w.Cmd(kTextureOn, 1);
    auto* v = mem.Alloc<TexVertex>(2 * sizeof(TexVertex));
    v[0] = {0, 0, static_cast<int16_t>(x), 0, 0};
    v[1] = {static_cast<int16_t>(u1), 1, static_cast<int16_t>(x + u1), 1, 0};
    w.Draw(6, 0x800102, 2, v);
    w.Cmd(kTextureOn, 0);
  }
};

// The glyph cache and palette effects write texels between frames; a decoded
// copy kept by the engine must not hide them, in RAM or in VRAM.
TEST_F(GeFragmentTest, CpuWritesToTexturesReachTheNextList) {
  auto* ram = mem.Alloc<uint32_t>(64);
  auto* vram = reinterpret_cast<uint32_t*>(guest::VramBase() + 0x180000);
  for (int i = 0; i < 16; ++i) ram[i] = vram[i] = 0xFF000000u | static_cast<uint32_t>(i * 10);
  ListWriter w = Begin();
  TexturedRow(w, guest::ToGuest(ram), 0, 4, 0);
  TexturedRow(w, guest::kVramBase + 0x180000, 10, 4, 0);
  Run(w);
  EXPECT_EQ(Pixel(2, 0), 0xFF000014u);
  EXPECT_EQ(Pixel(12, 0), 0xFF000014u);
  ram[2] = 0xFF00FF00u;
  vram[2] = 0xFFFF0000u;
  ASSERT_EQ(engine.Run(w.Start()).end, RunEnd::kEnd);
  EXPECT_EQ(Pixel(2, 0), 0xFF00FF00u);
  EXPECT_EQ(Pixel(12, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(1, 0), 0xFF00000Au);  // the texels around it stay
}

TEST_F(GeFragmentTest, AlphaTestComparesTheFragmentWithTheReference) {
  // Fragment alpha 0x80 against references below, equal to and above it.
  const struct {
    uint32_t func;
    bool below, equal, above;
  } cases[] = {
      {0, false, false, false}, {1, true, true, true},  {2, false, true, false}, {3, true, false, true},
      {4, false, false, true},  {5, false, true, true}, {6, true, false, false}, {7, true, true, false},
  };
  for (const auto& c : cases) {
    mem.Reset();
    ListWriter w = Begin();
    w.Cmd(kAlphaTestOn, 1);
    const uint32_t refs[3] = {0x40, 0x80, 0xC0};
    for (int i = 0; i < 3; ++i) {
      w.Cmd(kAlphaTest, c.func | refs[i] << 8 | 0xFF << 16);
      Rect(w, 10 * i, 0, 10 * i + 4, 4, 0x80FFFFFF);
    }
    Run(w);
    const bool expect[3] = {c.below, c.equal, c.above};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Pixel(10 * i + 1, 1) != 0, expect[i]) << "function " << c.func << " ref " << refs[i];
  }
}

TEST_F(GeFragmentTest, ScissorIsInclusiveOnBothCorners) {
  ListWriter w = Begin();
  w.Cmd(kScissor0, 10 | 20 << 10), w.Cmd(kScissor1, 30 | 40 << 10);
  Rect(w, 0, 0, 480, 272, 0xFFFFFFFF);
  Run(w);
  const struct {
    int x, y;
    bool drawn;
  } cases[] = {{10, 20, true}, {30, 40, true}, {9, 20, false}, {10, 19, false}, {31, 40, false}, {30, 41, false}};
  for (const auto& c : cases) EXPECT_EQ(Pixel(c.x, c.y) != 0, c.drawn) << c.x << "," << c.y;
}

TEST_F(GeFragmentTest, PixelMasksKeepTheMaskedBitsAndDepthMaskKeepsDepth) {
  ListWriter w = Begin();
  w.Cmd(kDepthTestOn, 1), w.Cmd(kDepthFunc, 1);
  Rect(w, 0, 0, 8, 8, 0x40112233, 100);
  w.Cmd(kPixelMaskRgb, 0x0000FF), w.Cmd(kPixelMaskA, 0xFF), w.Cmd(kDepthMask, 1);
  Rect(w, 0, 0, 4, 8, 0xFFAABBCC, 500);
  w.Cmd(kPixelMaskRgb, 0), w.Cmd(kPixelMaskA, 0), w.Cmd(kDepthMask, 0);
  Rect(w, 4, 0, 8, 8, 0xFFAABBCC, 700);
  Run(w);
  EXPECT_EQ(Pixel(1, 1), 0x40AABB33u);  // red and alpha kept from the destination
  EXPECT_EQ(Depth(1, 1), 100);
  EXPECT_EQ(Pixel(5, 1), 0xFFAABBCCu);
  EXPECT_EQ(Depth(5, 1), 700);
}

TEST_F(GeFragmentTest, TextureWrapRepeatsOrClampsEachAxis) {
  auto* tex = mem.Alloc<uint32_t>(64);
  for (int i = 0; i < 16; ++i) tex[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
  ListWriter w = Begin();
  TexturedRow(w, guest::ToGuest(tex), 0, 8, 0);      // repeat
  TexturedRow(w, guest::ToGuest(tex), 20, 8, 1);     // clamp u
  Run(w);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(Pixel(x, 0), 0xFF000000u | static_cast<uint32_t>(x % 4 + 1)) << "repeat " << x;
    EXPECT_EQ(Pixel(20 + x, 0), 0xFF000000u | static_cast<uint32_t>(std::min(x, 3) + 1)) << "clamp " << x;
  }
}

TEST_F(GeFragmentTest, SpriteTakesTheSecondVertexColour) {
  ListWriter w = Begin();
  Rect(w, 0, 0, 8, 8, 0xFF0000FF, 0xFF00FF00);
  Run(w);
  for (int x : {0, 7}) EXPECT_EQ(Pixel(x, 0), 0xFF00FF00u) << x;
}

}  // namespace
