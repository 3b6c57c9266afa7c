// Pixel probes through the whole pipeline: camera placement, skinning, CLUT
// sprites, blend presets, depth, swizzling, clear mode, culling and fog.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GePixelCamera.h"
#include "platform/ge/GeInterpreter.h"

namespace {

using namespace getest;

using GePipelineTest = GeStageTest;

TEST_F(GePipelineTest, TriangleUnderTheStandardCameraIsUprightAndNotMirrored) {
  ListWriter w = Begin();
  StandardCamera(w);
  // Window corners at depth 10 are (+-4.512, +-2.72): they map to the screen corners.
  auto* v = mem.Alloc<FloatColorVertex>(3 * sizeof(FloatColorVertex));
  v[0] = {0xFF00FF00, 0.0f, -1.36f, 10.0f};     // apex, green: (239.5, 67.75)
  v[1] = {0xFF0000FF, 2.256f, 1.36f, 10.0f};    // red: (359.25, 203.25)
  v[2] = {0xFFFF0000, -2.256f, 1.36f, 10.0f};   // blue: (119.75, 203.25)
  w.Draw(3, 0x19C, 3, v);
  Run(w);
  EXPECT_EQ(Pixel(239, 60), 0u);                 // above the apex
  EXPECT_NE(Pixel(239, 70), 0u);                 // just below it
  EXPECT_EQ(Pixel(239, 205), 0u);                // below the base
  uint32_t right = Pixel(350, 200), left = Pixel(129, 200);
  EXPECT_GT(Channel(right, 0), 200);             // red corner on the right
  EXPECT_GT(Channel(left, 2), 200);              // blue corner on the left
  EXPECT_GT(Channel(Pixel(239, 72), 1), 200);    // green apex at the top
  // Edge pixels: the base row's last covered pixel is row 202 (centres at .5 < 203.25).
  EXPECT_NE(Pixel(239, 202), 0u);
  EXPECT_EQ(Pixel(239, 203), 0u);
}

TEST_F(GePipelineTest, DepthNearMapsHighAndGequalKeepsTheNearerTriangle) {
  ListWriter w = Begin();
  StandardCamera(w);
  w.Cmd(kDepthTestOn, 1), w.Cmd(kDepthFunc, 7);
  auto tri = [&](float z, uint32_t color) {
    auto* v = mem.Alloc<FloatColorVertex>(3 * sizeof(FloatColorVertex));
    v[0] = {color, -2.0f * z / 10, -1.0f * z / 10, z};
    v[1] = {color, 2.0f * z / 10, -1.0f * z / 10, z};
    v[2] = {color, 0.0f, 1.0f * z / 10, z};
    w.Draw(3, 0x19C, 3, v);
  };
  tri(10.0f, 0xFF0000FF);  // near, drawn first
  tri(20.0f, 0xFF00FF00);  // far, same screen area
  Run(w);
  EXPECT_EQ(Pixel(240, 130) & 0xFFFFFF, 0x0000FFu);
  uint16_t zNear = Depth(240, 130);
  EXPECT_NEAR(zNear, 32766, 8);  // depth 10 is half way in perspective depth (near 5 maps to 65519)

  // Drawn the other way round the near one still wins.
  mem.Reset();
  ListWriter w2 = Begin();
  StandardCamera(w2);
  w2.Cmd(kDepthTestOn, 1), w2.Cmd(kDepthFunc, 7);
  ListWriter* saved = &w2;
  auto tri2 = [&](float z, uint32_t color) {
    auto* v = mem.Alloc<FloatColorVertex>(3 * sizeof(FloatColorVertex));
    v[0] = {color, -2.0f * z / 10, -1.0f * z / 10, z};
    v[1] = {color, 2.0f * z / 10, -1.0f * z / 10, z};
    v[2] = {color, 0.0f, 1.0f * z / 10, z};
    saved->Draw(3, 0x19C, 3, v);
  };
  tri2(20.0f, 0xFF00FF00);
  tri2(10.0f, 0xFF0000FF);
  Run(w2);
  EXPECT_EQ(Pixel(240, 130) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(Depth(240, 130), zNear);
}

TEST_F(GePipelineTest, TwoBonesAtHalfWeightsPlaceTheVertexAtTheMean) {
  // Points with two float weights; bone 0 moves +x by 100 px worth, bone 1 by -20.
  struct V {
    float w0, w1, x, y, z;
  };
  auto* v = mem.Alloc<V>(sizeof(V));
  v[0] = {0.5f, 0.5f, 0.0f, 0.0f, 10.0f};
  ListWriter w = Begin();
  StandardCamera(w);
  // A world x of 1.0 at depth 10 is 240.5 * (2.207 / 10) pixels = 53.08.
  float b0[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.0f, 0, 0, 1};
  float b1[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.0f, 0.5f, 0, 1};
  w.Matrix43(kBoneSelect, b0);  // select 0 then 12 data words
  w.Cmd(kBoneSelect, 12);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) w.Float(kBoneData, b1[c * 4 + r]);
  w.Cmd(kMatAmbient, 0xFFFFFF), w.Cmd(kMatAlpha, 0xFF);
  w.Draw(0, 0x4000 | 0x600 | 0x180, 1, v);  // 2 float weights, float position
  Run(w);
  // Mean offset (0.5, 0.25) at depth 10 -> pixel (239.5 + 26.54, 135.5 + 0.25 * 272/2.72/10*... )
  float px = 239.5f + 0.5f * 240.5f * (5.0f * (958.0f / 481.0f) / 4.512f) / 10.0f;
  float py = 135.5f + 0.25f * 136.5f * (5.0f * (542.0f / 273.0f) / 2.72f) / 10.0f;
  EXPECT_NE(Pixel(static_cast<int>(px), static_cast<int>(py)), 0u);
  EXPECT_EQ(Pixel(static_cast<int>(px) + 2, static_cast<int>(py)), 0u);
  EXPECT_EQ(Pixel(static_cast<int>(px) - 2, static_cast<int>(py)), 0u);
}

// A figure sends its bones before each draw and little else: whatever of
// the bones and the world matrix changed between two draws, the second draw
// stands where both put it.
TEST_F(GePipelineTest, EachSkinnedDrawTakesTheBonesAndTheWorldSentBeforeIt) {
  struct V {
    float w0, x, y, z;
  };
  const struct {
    const char* change;
    float bone, world;  // the second draw's x moves, in world units
  } cases[] = {{"the bone alone", 1.0f, 0.0f}, {"the world alone", 0.0f, 1.0f}, {"both", 1.0f, 0.5f}};
  // One world unit at depth 10, in pixels right of the centre.
  const float unit = 240.5f * (5.0f * (958.0f / 481.0f) / 4.512f) / 10.0f;
  for (const auto& c : cases) {
    std::memset(guest::VramBase(), 0, 512 * 272 * 4);
    auto* v = mem.Alloc<V>(2 * sizeof(V));
    v[0] = {1.0f, 0.0f, 0.0f, 10.0f};
    v[1] = {1.0f, 0.0f, 0.0f, 10.0f};
    ListWriter w = Begin();
    StandardCamera(w);
    w.Cmd(kMatAmbient, 0xFFFFFF), w.Cmd(kMatAlpha, 0xFF);
    float still[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    w.Matrix43(kBoneSelect, still);
    w.Draw(0, 0x600 | 0x180, 1, &v[0]);  // 1 float weight, float position
    float bone[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.bone, 0, 0, 1};
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.world, 0, 0, 1};
    if (c.bone != 0.0f) w.Matrix43(kBoneSelect, bone);
    if (c.world != 0.0f) w.Matrix43(kWorldSelect, world);
    w.Draw(0, 0x600 | 0x180, 1, &v[1]);
    Run(w);
    const int y = 135, centre = 239;
    const int moved = static_cast<int>(239.5f + (c.bone + c.world) * unit);
    EXPECT_NE(Pixel(centre, y), 0u) << c.change;
    EXPECT_NE(Pixel(moved, y), 0u) << c.change;
    EXPECT_EQ(Pixel((centre + moved) / 2, y), 0u) << c.change;
  }
}

TEST_F(GePipelineTest, FourBitClutSpriteShowsTheExactTexelColours) {
  // 8x2 texels, index = x + 8y; the palette maps index i to a distinct colour.
  auto* tex = mem.Alloc<uint8_t>(64);
  for (int i = 0; i < 16; i += 2) tex[i / 2] = static_cast<uint8_t>(i | (i + 1) << 4);
  std::memcpy(tex + 8, tex, 8);  // row 1 (stride 16 texels = 8 bytes): same indices
  for (int i = 0; i < 8; ++i) tex[8 + i] = static_cast<uint8_t>(((2 * i + 8) & 15) | ((2 * i + 9) & 15) << 4);
  auto* pal = mem.Alloc<uint32_t>(64);
  for (uint32_t i = 0; i < 16; ++i) pal[i] = 0xFF000000u | (i * 16) | (255 - i * 16) << 8 | (i * 7) << 16;
  ListWriter w = Begin();
  w.Cmd(kClutMode, 3 | 0xFF00);  // 8888, shift 0, mask 0xFF, start 0
  uint32_t pa = guest::ToGuest(pal);
  w.Cmd(kCbp, pa), w.Cmd(kCbph, pa >> 8), w.Cmd(kClutLoad, 2);
  // Change palette memory after the load: the snapshot must not see it.
  uint32_t ta = guest::ToGuest(tex);
  w.Cmd(kTexMode, 0), w.Cmd(kTexFormat, 4);
  w.Cmd(kTbp0, ta), w.Cmd(kTbw0, (ta >> 8 & 0x0F0000) | 16), w.Cmd(kTsize0, 4 | 1 << 8);  // 16 x 2
  w.Cmd(kTexFunc, 3 | 1 << 8), w.Cmd(kTexFilter, 0), w.Cmd(kTextureOn, 1);
  auto* v = mem.Alloc<TexVertex>(2 * sizeof(TexVertex));
  v[0] = {0, 0, 10, 20, 0};
  v[1] = {8, 2, 18, 22, 0};
  w.Draw(6, 0x800102, 2, v);
  w.End();
  pal[0] = 0xFF123456;  // written after the list was built but before it runs: the load takes it
  engine.Run(w.Start());
  pal[3] = 0xFFFFFFFF;  // after the load: ignored until the next load
  for (int x = 0; x < 8; ++x) {
    uint32_t i0 = static_cast<uint32_t>(x), i1 = static_cast<uint32_t>(x + 8);
    uint32_t e0 = i0 == 0 ? 0xFF123456 : 0xFF000000u | (i0 * 16) | (255 - i0 * 16) << 8 | (i0 * 7) << 16;
    uint32_t e1 = 0xFF000000u | (i1 * 16) | (255 - i1 * 16) << 8 | (i1 * 7) << 16;
    EXPECT_EQ(Pixel(10 + x, 20), e0) << x;
    EXPECT_EQ(Pixel(10 + x, 21), e1) << x;
  }
  EXPECT_EQ(Pixel(18, 20), 0u);  // sprites cover [x0, x1)
  EXPECT_EQ(Pixel(10, 22), 0u);
}

// A sprite at its texture's size, modulated by white, is the texture's own
// rows: with "use alpha" the texels as they are, without it each one opaque.
// Widths on both sides of a step of four texels.
TEST_F(GePipelineTest, WhiteSpriteAtTextureSizeCopiesTexelsWithOrWithoutTheirAlpha) {
  struct Case {
    int width;
    bool useAlpha;
  };
  const Case cases[] = {{3, false}, {4, true}, {7, false}, {7, true}, {13, false}, {16, false}};
  const int H = 2, W = 16;  // texture 16 x 2, texel row stride 16
  std::vector<uint32_t> img(W * H);
  for (int i = 0; i < W * H; ++i) img[i] = static_cast<uint32_t>(i * 0x0A0B0C + 0x01020304) | (i * 7u % 200) << 24;
  auto* tex = mem.Copy(img.data(), img.size());
  for (const Case& c : cases) {
    std::memset(guest::VramBase(), 0, 512 * 4 * 8);
    ListWriter w = Begin();
    uint32_t ta = guest::ToGuest(tex);
    w.Cmd(kTexMode, 0), w.Cmd(kTexFormat, 3), w.Cmd(kTexFilter, 0);
    w.Cmd(kTbp0, ta), w.Cmd(kTbw0, (ta >> 8 & 0x0F0000) | W), w.Cmd(kTsize0, 4 | 1 << 8);
    w.Cmd(kTexFunc, 0 | (c.useAlpha ? 1 << 8 : 0)), w.Cmd(kTextureOn, 1);
    w.Cmd(kMatAmbient, 0xFFFFFF), w.Cmd(kMatAlpha, 0xFF);
    auto* v = mem.Alloc<TexVertex>(2 * sizeof(TexVertex));
    v[0] = {0, 0, 3, 1, 0};
    v[1] = {static_cast<int16_t>(c.width), H, static_cast<int16_t>(3 + c.width), 1 + H, 0};
    w.Draw(6, 0x800102, 2, v);
    Run(w);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const uint32_t t = img[y * W + x];
        EXPECT_EQ(Pixel(3 + x, 1 + y), c.useAlpha ? t : t | 0xFF000000u) << c.width << " " << x << "," << y;
      }
      EXPECT_EQ(Pixel(3 + c.width, 1 + y), 0u) << c.width;  // the row ends at the sprite's edge
    }
  }
}

TEST_F(GePipelineTest, SwizzledImageSamplesLikeTheLinearOne) {
  // A 32x16 8888 image: 128 bytes per row, 16 rows = 8 x 2 blocks.
  const int W = 32, H = 16;
  std::vector<uint32_t> img(W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) img[y * W + x] = 0xFF000000u | (x * 8) | (y * 16) << 8 | ((x ^ y) * 5) << 16;
  auto* lin = mem.Copy(img.data(), img.size());
  auto* swz = mem.Alloc<uint8_t>(img.size() * 4);
  const int pitch = W * 4;
  for (int y = 0; y < H; ++y)
    for (int xb = 0; xb < pitch; ++xb) {
      int block = (y / 8) * (pitch / 16) + xb / 16;
      swz[block * 128 + (y % 8) * 16 + xb % 16] = reinterpret_cast<const uint8_t*>(img.data())[y * pitch + xb];
    }
  auto draw = [&](const void* data, int swizzled, int at) {
    ListWriter w = Begin();
    uint32_t ta = guest::ToGuest(data);
    w.Cmd(kTexMode, swizzled), w.Cmd(kTexFormat, 3);
    w.Cmd(kTbp0, ta), w.Cmd(kTbw0, (ta >> 8 & 0x0F0000) | W), w.Cmd(kTsize0, 5 | 4 << 8);
    w.Cmd(kTexFunc, 3 | 1 << 8), w.Cmd(kTextureOn, 1);
    auto* v = mem.Alloc<TexVertex>(2 * sizeof(TexVertex));
    v[0] = {0, 0, static_cast<int16_t>(at), 0, 0};
    v[1] = {W, H, static_cast<int16_t>(at + W), H, 0};
    w.Draw(6, 0x800102, 2, v);
    Run(w);
  };
  draw(lin, 0, 0);
  draw(swz, 1, 100);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      ASSERT_EQ(Pixel(x, y), img[y * W + x]);
      ASSERT_EQ(Pixel(100 + x, y), img[y * W + x]);
    }
}

TEST_F(GePipelineTest, BlendPresetsGiveTheirArithmeticOnAKnownDestination) {
  // Destination (200, 100, 50) with alpha (stencil) 128; source (40, 80, 160) alpha 64.
  struct Case {
    const char* name;
    uint32_t words[3];
    int expect[3];
  };
  const int d[3] = {200, 100, 50}, s[3] = {40, 80, 160}, sa = 64, da = 128;
  Case cases[] = {
      {"1 keep", {0xDF0000AA, 0xE0000000, 0xE1FFFFFF}, {200, 100, 50}},
      {"2 replace", {0xDF0000AA, 0xE0FFFFFF, 0xE1000000}, {40, 80, 160}},
      {"17 additive", {0xDF0000A2, 0xE0000000, 0xE1FFFFFF}, {}},
      {"18 subtractive", {0xDF0002A2, 0xE0000000, 0xE1FFFFFF}, {}},
      {"32 by destination alpha", {0xDF000054, 0xE0000000, 0xE1000000}, {}},
      {"33 additive by destination alpha", {0xDF0000A4, 0xE0000000, 0xE1FFFFFF}, {}},
      {"34 subtractive by destination alpha", {0xDF0002A4, 0xE0000000, 0xE1FFFFFF}, {}},
      {"16 alpha blending", {0xDF000032, 0xE0000000, 0xE1000000}, {}},
  };
  for (int i = 0; i < 3; ++i) {
    cases[2].expect[i] = std::min(255, (s[i] * sa + d[i] * 255 + 127) / 255);
    cases[3].expect[i] = std::max(0, (d[i] * 255 - s[i] * sa + 127) / 255);
    cases[4].expect[i] = (s[i] * da + d[i] * (255 - da) + 127) / 255;
    cases[5].expect[i] = std::min(255, (s[i] * da + d[i] * 255 + 127) / 255);
    cases[6].expect[i] = std::max(0, (d[i] * 255 - s[i] * da + 127) / 255);
    cases[7].expect[i] = (s[i] * sa + d[i] * (255 - sa) + 127) / 255;
  }
  for (const Case& c : cases) {
    mem.Reset();
    ListWriter w = Begin();
    w.Cmd(kBlendOn, 0);
    Rect(w, 0, 0, 8, 8, 0x803264C8);  // destination (ABGR: a=128 b=50 g=100 r=200)
    w.Cmd(kBlendOn, 1);
    for (uint32_t word : c.words) w.Word(word);
    Rect(w, 0, 0, 8, 8, 0x40A05028);  // source a=64 b=160 g=80 r=40
    Run(w);
    uint32_t p = Pixel(4, 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Channel(p, i), c.expect[i]) << c.name << " channel " << i;
  }
}

TEST_F(GePipelineTest, ClearModeFillsWithThePackedColourAndIgnoresTests) {
  ListWriter w = Begin();
  w.Cmd(kDepthTestOn, 1), w.Cmd(kDepthFunc, 0);  // "never" would reject every normal pixel
  w.Cmd(kAlphaTestOn, 1), w.Cmd(kAlphaTest, 0);
  w.Cmd(kBlendOn, 1);
  w.Cmd(kClearMode, 1 | 7 << 8);
  Rect(w, 0, 0, 480, 272, 0x7F332211, 1234);
  w.Cmd(kClearMode, 0);
  Run(w);
  for (int y : {0, 100, 271})
    for (int x : {0, 250, 479}) {
      EXPECT_EQ(Pixel(x, y), 0x7F332211u);
      EXPECT_EQ(Depth(x, y), 1234);
    }
  EXPECT_EQ(Pixel(480, 0), 0u);  // outside the scissor

  // Depth-only clear (as ClearDepth writes it) leaves colour alone.
  ListWriter w2 = Begin();
  w2.Cmd(kClearMode, 0x401);
  Rect(w2, 0, 0, 480, 272, 0xFF000000, 0);
  w2.Cmd(kClearMode, 0x700);
  Run(w2);
  EXPECT_EQ(Pixel(10, 10), 0x7F332211u);
  EXPECT_EQ(Depth(10, 10), 0);
}

TEST_F(GePipelineTest, CullingKeepsClockwiseWithFrontFaceZero) {
  struct Case {
    uint32_t frontFace;
    bool clockwiseDrawn, counterDrawn;
  };
  for (Case c : {Case{0, true, false}, Case{1, false, true}}) {
    mem.Reset();
    ListWriter w = Begin();
    StandardCamera(w);
    w.Cmd(kCullOn, 1), w.Cmd(kFrontFace, c.frontFace);
    auto* v = mem.Alloc<FloatColorVertex>(6 * sizeof(FloatColorVertex));
    // Clockwise on screen (y down): top-left, top-right, bottom-left.
    v[0] = {0xFFFFFFFF, -4.0f, -2.0f, 10}, v[1] = {0xFFFFFFFF, -1.0f, -2.0f, 10}, v[2] = {0xFFFFFFFF, -4.0f, 0.0f, 10};
    v[3] = {0xFFFFFFFF, 1.0f, -2.0f, 10}, v[4] = {0xFFFFFFFF, 1.0f, 0.0f, 10}, v[5] = {0xFFFFFFFF, 4.0f, -2.0f, 10};
    w.Draw(3, 0x19C, 6, v);
    Run(w);
    EXPECT_EQ(Pixel(60, 50) != 0, c.clockwiseDrawn) << c.frontFace;
    EXPECT_EQ(Pixel(300, 50) != 0, c.counterDrawn) << c.frontFace;
  }
}

// A mesh's triangles share vertices through indices, across the blocks a
// long draw is cut into too: every pixel and depth is what the same
// triangles give with each vertex written out for each of them.
TEST_F(GePipelineTest, AnIndexedMeshDrawsAsItsTrianglesWrittenOutOneByOne) {
  constexpr int kCols = 41, kRows = 21, kTris = (kCols - 1) * (kRows - 1) * 2;
  auto* grid = mem.Alloc<FloatColorVertex>(kCols * kRows * sizeof(FloatColorVertex));
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const auto k = static_cast<uint32_t>(r * kCols + c);
      grid[k] = {0xFF000000u | (k * 0x9E3779B1u >> 8), -5.0f + 0.25f * c + 0.1f * (r % 3), -3.0f + 0.3f * r,
                 10.0f + static_cast<float>((c * 7 + r * 3) % 11)};
    }
  // Quads as two triangles, the last rows' indices pointing back at the first block's vertices.
  auto* index = mem.Alloc<uint16_t>(3 * kTris * sizeof(uint16_t));
  auto* listed = mem.Alloc<FloatColorVertex>(3 * kTris * sizeof(FloatColorVertex));
  int n = 0;
  for (int r = 0; r + 1 < kRows; ++r)
    for (int c = 0; c + 1 < kCols; ++c) {
      const int rr = r == kRows - 2 ? 0 : r;
      const int k = rr * kCols + c;
      for (int corner : {k, k + 1, k + kCols, k + 1, k + kCols + 1, k + kCols}) {
        index[n] = static_cast<uint16_t>(corner), listed[n] = grid[corner];
        ++n;
      }
    }
  std::vector<uint8_t> drawn[2];
  for (int indexed = 0; indexed < 2; ++indexed) {
    std::memset(guest::VramBase(), 0, guest::kVramSize);
    ListWriter w = Begin();
    StandardCamera(w);
    w.Cmd(kDepthTestOn, 1), w.Cmd(kDepthFunc, 7);
    if (indexed)
      w.Draw(3, 0x19C | 2 << 11, static_cast<uint32_t>(n), grid, index);
    else
      w.Draw(3, 0x19C, static_cast<uint32_t>(n), listed);
    Run(w);
    drawn[indexed].assign(guest::VramBase(), guest::VramBase() + guest::kVramSize);
  }
  EXPECT_TRUE(drawn[1] == drawn[0]);
  EXPECT_NE(Pixel(240, 136), 0u);
}

TEST_F(GePipelineTest, TopLeftFillRuleCoversSharedEdgesOnce) {
  // Two through-mode triangles sharing a diagonal, additive: no pixel twice.
  ListWriter w = Begin();
  w.Cmd(kBlendOn, 1), w.Word(0xDF0000AA), w.Word(0xE0FFFFFF), w.Word(0xE1FFFFFF);
  auto* v = mem.Alloc<ColorVertex>(6 * sizeof(ColorVertex));
  const uint32_t c = 0xFF202020;
  v[0] = {c, 0, 0, 0, 0}, v[1] = {c, 16, 0, 0, 0}, v[2] = {c, 0, 16, 0, 0};
  v[3] = {c, 16, 0, 0, 0}, v[4] = {c, 16, 16, 0, 0}, v[5] = {c, 0, 16, 0, 0};
  w.Draw(3, 0x80011C, 6, v);
  Run(w);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(Pixel(x, y) & 0xFFFFFF, 0x202020u) << x << "," << y;
  EXPECT_EQ(Pixel(16, 5), 0u);
  EXPECT_EQ(Pixel(5, 16), 0u);
}

TEST_F(GePipelineTest, NearPlaneClipsTrianglesCrossingIt) {
  ListWriter w = Begin();
  StandardCamera(w);
  auto* v = mem.Alloc<FloatColorVertex>(3 * sizeof(FloatColorVertex));
  // One vertex behind the camera; the visible part must still be drawn.
  v[0] = {0xFFFFFFFF, -3.0f, 1.0f, 10.0f}, v[1] = {0xFFFFFFFF, 3.0f, 1.0f, 10.0f}, v[2] = {0xFFFFFFFF, 0.0f, 1.0f, -10.0f};
  w.Draw(3, 0x19C, 3, v);
  Run(w);
  // A floor at y = 1: its far edge (depth 10) projects to row 185, the near
  // plane (depth 5) to row 235; what lies nearer than that is cut away.
  EXPECT_EQ(Pixel(240, 180), 0u);
  EXPECT_NE(Pixel(240, 190), 0u);
  EXPECT_NE(Pixel(240, 232), 0u);
  EXPECT_EQ(Pixel(240, 238), 0u);
  EXPECT_EQ(Pixel(240, 100), 0u);  // nothing from behind the camera folds over the top
}

TEST_F(GePipelineTest, FogFadesToTheFogColourWithDistance) {
  ListWriter w = Begin();
  StandardCamera(w);
  w.Cmd(kFogOn, 1), w.Cmd(kFogColor, 0x0000FF);  // red fog
  w.Float(kFogEnd, 100.0f), w.Float(kFogScale, 1.0f / 90.0f);  // start 10, end 100
  auto quad = [&](float z, float x0, float x1) {
    auto* v = mem.Alloc<FloatColorVertex>(4 * sizeof(FloatColorVertex));
    float s = z / 10;
    v[0] = {0xFFFF0000, x0 * s, -1 * s, z}, v[1] = {0xFFFF0000, x1 * s, -1 * s, z};
    v[2] = {0xFFFF0000, x0 * s, 1 * s, z}, v[3] = {0xFFFF0000, x1 * s, 1 * s, z};
    w.Draw(4, 0x19C, 4, v);
  };
  quad(10.0f, -4, -2);   // at the fog start: pure blue
  quad(55.0f, -1, 1);    // half way
  quad(100.0f, 2, 4);    // at the end: pure fog colour
  Run(w);
  uint32_t a = Pixel(80, 135), b = Pixel(240, 135), c = Pixel(400, 135);
  EXPECT_EQ(a & 0xFFFFFF, 0xFF0000u);
  EXPECT_NEAR(Channel(b, 0), 128, 2);
  EXPECT_NEAR(Channel(b, 2), 128, 2);
  EXPECT_EQ(c & 0xFFFFFF, 0x0000FFu);
}

TEST_F(GePipelineTest, DirectionalLightPositionPointsTowardsTheLight) {
  // A quad facing the camera (normal towards -z in library view space, +z in
  // GE view space); lit when the light vector points back at the camera.
  for (float sign : {1.0f, -1.0f}) {
    mem.Reset();
    ListWriter w = Begin();
    StandardCamera(w);
    struct V {
      float nx, ny, nz, x, y, z;
    };
    auto* v = mem.Alloc<V>(4 * sizeof(V));
    // World = identity, view = K: world normal (0, 0, 1) faces the GE camera (which looks down -z).
    v[0] = {0, 0, 1, -2, -1, 10}, v[1] = {0, 0, 1, 2, -1, 10}, v[2] = {0, 0, 1, -2, 1, 10}, v[3] = {0, 0, 1, 2, 1, 10};
    w.Cmd(kLightingOn, 1), w.Cmd(kLight0On, 1), w.Cmd(kLight0Type, 0);
    w.Float(kLight0Pos, 0), w.Float(kLight0Pos + 1, 0), w.Float(kLight0Pos + 2, sign);
    w.Cmd(kLight0Color + 1, 0xFFFFFF);
    w.Cmd(kMatDiffuse, 0x00FF00), w.Cmd(kMatAmbient, 0), w.Cmd(kMatAlpha, 0xFF), w.Cmd(kAmbientAlpha, 0xFF);
    w.Draw(4, 0x1E0, 4, v);
    Run(w);
    EXPECT_EQ(Channel(Pixel(240, 135), 1), sign > 0 ? 255 : 0) << sign;
  }
}

TEST_F(GePipelineTest, RenderTargetIn565IsDrawnAndSampledBack) {
  // Draw into the scratch area (565, 256 wide), then sample it as a texture.
  ListWriter w(mem.Alloc<uint32_t>(512));
  Targets(w, 0, 0x154000, 256);
  Rect(w, 0, 0, 16, 16, 0xFF0000FF);  // red
  Targets(w, 3, 0, 512);
  w.Cmd(kTexMode, 0), w.Cmd(kTexFormat, 0);
  uint32_t ta = guest::kVramBase + 0x154000;
  w.Cmd(kTbp0, ta), w.Cmd(kTbw0, (ta >> 8 & 0x0F0000) | 256), w.Cmd(kTsize0, 8 | 8 << 8);
  w.Cmd(kTexFunc, 3), w.Cmd(kTextureOn, 1);
  auto* v = mem.Alloc<TexVertex>(2 * sizeof(TexVertex));
  v[0] = {0, 0, 100, 100, 0}, v[1] = {16, 16, 116, 116, 0};
  w.Draw(6, 0x800102, 2, v);
  Run(w);
  EXPECT_EQ(Pixel(105, 105) & 0xFFFFFF, 0x0000FFu);
  uint16_t h;
  std::memcpy(&h, guest::VramBase() + 0x154000, 2);
  EXPECT_EQ(h, 0x001F);
}

TEST_F(GePipelineTest, StencilInDestinationAlphaMasksLaterDraws) {
  ListWriter w = Begin();
  // Write stencil 1 in the left half through the stencil ops (test always passes).
  w.Cmd(kStencilTestOn, 1), w.Cmd(kStencilTest, 1 | 1 << 8 | 0xFF << 16), w.Cmd(kStencilOp, 0 | 0 << 8 | 2 << 16);
  Rect(w, 0, 0, 8, 8, 0xFF000000);
  // Draw only where stencil == 1.
  w.Cmd(kStencilTest, 2 | 1 << 8 | 0xFF << 16), w.Cmd(kStencilOp, 0);
  Rect(w, 0, 0, 16, 8, 0xFF00FF00);
  Run(w);
  EXPECT_EQ(Pixel(4, 4), 0x0100FF00u);
  EXPECT_EQ(Pixel(12, 4), 0u);
}

}  // namespace
