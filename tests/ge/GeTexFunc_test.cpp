// Texture functions: how a texel and the fragment colour combine, with and
// without texture alpha and with colour doubling.
#include <gtest/gtest.h>

#include "GePixelCamera.h"

namespace {

using namespace getest;

class GeTexFuncTest : public GeStageTest {};

// Texel (255, 102, 0) alpha 51, fragment (51, 102, 204) alpha 153,
// environment colour (0, 255, 102). Each value is round(x / 255) of the
// hardware formula, worked out by hand.
TEST_F(GeTexFuncTest, EachFunctionCombinesTexelAndFragmentAsTheHardwareDoes) {
  struct Case {
    const char* name;
    uint32_t func;
    bool useAlpha, doubled;
    uint32_t expect;  // ABGR
  } cases[] = {
      // modulate: Cf Ct, alpha Af At
      {"modulate", 0, false, false, 0x99002933},
      {"modulate alpha", 0, true, false, 0x1F002933},
      {"modulate x2", 0, false, true, 0x99005266},
      // decal: Cf (1 - At) + Ct At, alpha Af; without texture alpha the texel
      {"decal", 1, false, false, 0x990066FF},
      {"decal alpha", 1, true, false, 0x99A3665C},
      {"decal alpha x2", 1, true, true, 0x99FFCCB8},
      // blend: Cf (1 - Ct) + Cenv Ct, alpha Af At
      {"blend", 2, false, false, 0x99CCA300},
      {"blend alpha", 2, true, false, 0x1FCCA300},
      {"blend x2", 2, false, true, 0x99FFFF00},
      // replace: Ct, alpha At only with texture alpha
      {"replace", 3, false, false, 0x990066FF},
      {"replace alpha", 3, true, false, 0x330066FF},
      {"replace x2", 3, false, true, 0x9900CCFF},
      // add: Cf + Ct saturated, alpha Af At
      {"add", 4, false, false, 0x99CCCCFF},
      {"add alpha", 4, true, false, 0x1FCCCCFF},
      {"add x2", 4, false, true, 0x99FFFFFF},
  };
  auto* tex = mem.Alloc<uint32_t>(16 * 4);
  for (int i = 0; i < 16; ++i) tex[i] = 0x330066FF;
  ListWriter w = Begin();
  w.Cmd(kTexMode, 0), w.Cmd(kTexFormat, 3), w.Cmd(kTexFilter, 0);
  TextureLevel(w, 0, tex, 2, 2, 4);
  w.Cmd(kTexEnv, 0x66FF00), w.Cmd(kTextureOn, 1);
  int x = 0;
  for (const Case& c : cases) {
    w.Cmd(kTexFunc, c.func | (c.useAlpha ? 1u << 8 : 0) | (c.doubled ? 1u << 16 : 0));
    const uint32_t color = 0x99CC6633;
    w.Draw(6, 0x80011E, 2,
           Verts<TexColorVertex>({{0, 0, color, static_cast<int16_t>(x), 0, 0, 0},
                                  {4, 4, color, static_cast<int16_t>(x + 4), 4, 0, 0}}));
    x += 8;
  }
  Run(w);
  x = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(Pixel(x + 1, 1), c.expect) << c.name;
    EXPECT_EQ(Pixel(x + 3, 3), c.expect) << c.name;
    x += 8;
  }
}

// An opaque texel leaves the fragment alpha exactly as it came (no rounding
// drift from multiplying by 255/255); only replace takes the texel's alpha.
TEST_F(GeTexFuncTest, OpaqueTexelsKeepTheFragmentAlphaUnderEveryFunction) {
  auto* tex = mem.Alloc<uint32_t>(16 * 4);
  for (int i = 0; i < 16; ++i) tex[i] = 0xFF808080;
  ListWriter w = Begin();
  w.Cmd(kTexMode, 0), w.Cmd(kTexFormat, 3), w.Cmd(kTexFilter, 0);
  TextureLevel(w, 0, tex, 2, 2, 4);
  w.Cmd(kTextureOn, 1);
  for (uint32_t f = 0; f < 5; ++f) {
    w.Cmd(kTexFunc, f | 1u << 8);
    const uint32_t color = 0x40FFFFFF;
    int16_t x = static_cast<int16_t>(f * 8);
    w.Draw(6, 0x80011E, 2, Verts<TexColorVertex>({{0, 0, color, x, 0, 0, 0}, {4, 4, color, static_cast<int16_t>(x + 4), 4, 0, 0}}));
  }
  Run(w);
  for (uint32_t f = 0; f < 5; ++f) {
    uint32_t alpha = Pixel(static_cast<int>(f * 8) + 1, 1) >> 24;
    EXPECT_EQ(alpha, f == 3 ? 0xFFu : 0x40u) << "function " << f;
  }
}

}  // namespace
