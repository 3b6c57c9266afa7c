// Whole pictures drawn through the graphics-utility layer, compared with
// the references in fixtures/ with a small tolerance. Pass --update-golden
// to rewrite the references; the actual pictures are kept in the build tree.
#include "platform/ge/GeUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "GeTestKit.h"
#include "platform/ge/GeDump.h"

namespace {

using namespace getest;

// Looks for an exact match in the arguments GoogleTest kept, so the tests need no main of their
// own.
bool UpdateGolden() {
  for (const std::string& a : ::testing::internal::GetArgvs())
    if (a == "--update-golden") return true;
  return false;
}

// Without the environment variable, fixtures/ is looked for under the current directory.
std::string SourceDir() {
  const char* s = std::getenv("VOSK_TEST_SOURCE");
  return s ? s : ".";
}

// Common frame set-up as the display manager does it.
void BeginFrame(uint32_t clear) {
  GeuDrawBuffer(kGeuPsm8888, 0, 512);
  // The three buffers lie end to end: 512 x 272 pixels of 4 bytes are 0x88000 bytes, so the
  // display buffer starts there and the depth buffer at twice that, 0x110000.
  GeuDispBuffer(480, 272, 0x88000, 512);
  GeuDepthBuffer(0x110000, 512);
  // The viewport is centred on 2048, and taking off the offset of 2048 - 240 puts that centre at
  // screen x = 240; likewise y = 136.
  GeuOffset(2048 - 240, 2048 - 136);
  GeuViewport(2048, 2048, 480, 272);
  // Depth runs backwards, 65535 near and 0 far. The greater-or-equal test (7) and the clear to 0
  // below depend on this; change one and the others must follow.
  GeuDepthRange(65535, 0);
  GeuScissor(0, 0, 480, 272);
  GeuDepthFunc(7);
  GeuEnable(kGeuDepthTest);
  GeuShadeModel(kGeuSmooth);
  GeuClearColor(clear);
  GeuClearDepth(0);
  GeuClear(kGeuClearColor | kGeuClearDepth | kGeuClearStencil);
}

// Nine 4-byte members without padding, 36 bytes a vertex, in the order the vertex format reads
// them.
struct TexColorNormalVertex {  // 0x1FF: float uv, 8888 colour, float normal, float position
  float u, v;
  uint32_t color;
  float nx, ny, nz, x, y, z;
};

void LitTexturedCube(Guest& mem) {
  auto* tex = mem.Alloc<uint32_t>(16 * 16 * 4);
  // Squares of 4 texels: x / 4 + y / 4 is odd for the white ones.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) tex[y * 16 + x] = ((x / 4 + y / 4) & 1) ? 0xFFFFFFFF : 0xFF2060C0;
  static const float kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  auto* v = mem.Alloc<TexColorNormalVertex>(36 * sizeof(TexColorNormalVertex));
  int n = 0;
  for (const auto& f : kFaces) {
    // Two axes spanning the face, chosen so that a x b = f (counter-clockwise from outside).
    float a[3] = {f[1], f[2], f[0]};
    // b is f x a. For f = (1, 0, 0), a is (0, 0, 1) and b is (0, -1, 0), and a x b gives f back.
    float b[3] = {f[1] * a[2] - f[2] * a[1], f[2] * a[0] - f[0] * a[2], f[0] * a[1] - f[1] * a[0]};
    // Two triangles sharing the diagonal from (-1, -1) to (1, 1), both wound the same way; six
    // faces of six corners fill the 36 vertices.
    const float corner[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corner) {
      TexColorNormalVertex& o = v[n++];
      // Corners of -1 and 1 become texture coordinates 0 and 1, and the position is the face
      // centre f moved along a and b, so the cube has sides of 2.
      o = {(c[0] + 1) / 2, (c[1] + 1) / 2, 0xFFFFFFFF, f[0], f[1], f[2],
           f[0] + a[0] * c[0] + b[0] * c[1], f[1] + a[1] * c[0] + b[1] * c[1], f[2] + a[2] * c[0] + b[2] * c[1]};
    }
  }
  GeuMatrixMode(kGeuProjection), GeuLoadIdentity(), GeuPerspective(60.0f, 480.0f / 272.0f, 1.0f, 100.0f);
  // The cube's corners are at most 1.74 from its centre, so at a distance of 5 no rotation brings
  // it to the near plane at 1.
  GeuMatrixMode(kGeuView), GeuLoadIdentity(), GeuTranslate(0, 0, -5);
  GeuMatrixMode(kGeuModel), GeuLoadIdentity(), GeuRotateX(0.5f), GeuRotateY(0.7f);
  GeuMatrixUpdate();
  // Faces wind counter-clockwise seen from outside, and so on screen.
  GeuEnable(kGeuCullFace), GeuFrontFace(kGeuCcw);
  GeuEnable(kGeuLighting), GeuEnable(kGeuLight0);
  GeuSendFloat(kLight0Pos, 0.4f), GeuSendFloat(kLight0Pos + 1, 0.6f), GeuSendFloat(kLight0Pos + 2, 1.0f);
  GeuSendCommand(kLight0Type, 0);
  GeuSendCommand(kLight0Color + 1, 0xFFFFFF);
  GeuAmbientColor(0xFF404040);
  GeuSendCommand(kMatSource, 3);  // ambient and diffuse from the vertex colour
  GeuTexMode(3, 0, 0, 0), GeuTexImage(0, 16, 16, 16, tex);
  GeuTexFunc(0, 1), GeuTexFilter(1, 1), GeuTexWrap(0, 0), GeuTexScale(1, 1), GeuTexOffset(0, 0);
  GeuEnable(kGeuTexture2D);
  GeuDrawArray(3, 0x1FF, 36, nullptr, v);
}

void FoggedStrip(Guest& mem) {
  struct V {
    uint32_t color;
    float x, y, z;
  };
  auto* v = mem.Alloc<V>(40 * sizeof(V));
  for (int i = 0; i < 20; ++i) {
    // The pairs run from z = -2 to z = -40, from in front of the fog to well past its end.
    float z = -2.0f - i * 2.0f;
    // Green climbs to 19 * 12 = 228, so it stays within its byte.
    uint32_t c = 0xFF000000u | static_cast<uint32_t>(i * 12) << 8 | 0xFF;
    v[2 * i] = {c, -2.0f, -1.0f, z};
    v[2 * i + 1] = {c, 2.0f, -1.0f, z};
  }
  GeuMatrixMode(kGeuProjection), GeuLoadIdentity(), GeuPerspective(70.0f, 480.0f / 272.0f, 1.0f, 100.0f);
  GeuMatrixMode(kGeuView), GeuLoadIdentity();
  GeuMatrixMode(kGeuModel), GeuLoadIdentity();
  GeuMatrixUpdate();
  // The same colour as this scene's clear colour, so the far end of the strip fades into the
  // background.
  GeuSendCommand(kFogColor, 0x806040);
  // The fog factor is (30 - distance) / 25: no fog up to 5, half at 17.5 and full from 30 on.
  GeuSendFloat(kFogEnd, 30.0f), GeuSendFloat(kFogScale, 1.0f / 25.0f);
  GeuEnable(kGeuFog);
  GeuDrawArray(4, 0x19C, 40, nullptr, v);
  GeuDisable(kGeuFog);
}

void BlendedSpriteStack(Guest& mem) {
  auto* v = mem.Alloc<ColorVertex>(2 * 6 * sizeof(ColorVertex));
  const uint32_t colors[6] = {0x80FF0000, 0x8000FF00, 0x800000FF, 0xC0FFFF00, 0x4000FFFF, 0xA0FFFFFF};
  // All the sprites have depth 0 and blending depends on order, so the order of drawing alone
  // decides the result.
  GeuDisable(kGeuDepthTest);
  GeuEnable(kGeuBlend);
  for (int i = 0; i < 6; ++i) {
    // Each sprite overlaps the next, and the last ends at (440, 265), still inside the 480 x 272
    // screen.
    int x = 40 + i * 50, y = 30 + i * 25;
    v[2 * i] = {colors[i], static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0};
    v[2 * i + 1] = {colors[i], static_cast<int16_t>(x + 150), static_cast<int16_t>(y + 110), 0, 0};
    // Alternate ordinary and additive blending.
    if (i & 1)
      GeuBlendFunc(0, 2, 10, 0, 0xFFFFFF);
    else
      GeuBlendFunc(0, 2, 3, 0, 0);
    // One draw for each sprite, because the blend function changes between them.
    GeuDrawArray(6, 0x80011C, 2, nullptr, &v[2 * i]);
  }
}

// The name serves as test name and as file name of the pictures, so it must be unique and fit for
// both.
struct Scene {
  const char* name;
  uint32_t clear;
  void (*draw)(Guest&);
};

class GeGoldenTest : public ::testing::TestWithParam<Scene> {};

TEST_P(GeGoldenTest, MatchesTheReferencePicture) {
  const Scene& scene = GetParam();
  Guest mem;
  GeuInit();
  auto* list = mem.Alloc<uint32_t>(64 * 1024);
  GeuStart(kGeuDirect, list);
  BeginFrame(scene.clear);
  scene.draw(mem);
  GeuFinish();
  // The list has to be finished and drawn before the swap puts the buffer on display, where the
  // next step reads it.
  GeuSync();
  GeuSwapBuffers();
  Image actual;
  ASSERT_TRUE(GeuGetDisplayFrame(actual));
  std::string err;
  // Written before the reference is read, so the picture is there to look at even when the
  // reference is missing.
  ASSERT_TRUE(WritePng(std::string(scene.name) + ".actual.png", actual, &err)) << err;
  std::string ref = SourceDir() + "/fixtures/" + scene.name + ".png";
  // Rewriting the reference ends the test here, without the comparison or the check for an empty
  // picture.
  if (UpdateGolden()) {
    ASSERT_TRUE(WritePng(ref, actual, &err)) << err;
    return;
  }
  Image expected;
  ASSERT_TRUE(ReadPng(ref, expected, &err)) << err << " (run with --update-golden to create it)";
  // The loop indexes both pictures by the size of the actual one, so a difference in size must
  // stop the test.
  ASSERT_EQ(expected.width, actual.width);
  ASSERT_EQ(expected.height, actual.height);
  size_t off = 0;
  Image diff = actual;
  for (size_t i = 0; i < actual.rgba.size(); i += 4) {
    int worst = 0;
    // Only red, green and blue count, and the worst of them decides: 100 against 103 passes,
    // against 104 does not.
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(actual.rgba[i + c] - expected.rgba[i + c]));
    bool bad = worst > 3;
    off += bad;
    // Differing pixels turn pure red over the picture dimmed to a quarter.
    for (int c = 0; c < 3; ++c) diff.rgba[i + c] = bad ? (c == 0 ? 255 : 0) : actual.rgba[i + c] / 4;
  }
  if (off) WritePng(std::string(scene.name) + ".diff.png", diff, &err);
  // One pixel in a thousand may differ: 130 of the 130560 in a 480 x 272 frame.
  EXPECT_LE(off, actual.rgba.size() / 4 / 1000) << scene.name << ": " << off << " pixels differ";
  // The picture must not be empty: some pixel differs from the clear colour.
  bool drawn = false;
  // Needed because a reference made from an empty frame would match another empty frame.
  for (size_t i = 0; i < actual.rgba.size() && !drawn; i += 4)
    drawn = static_cast<uint32_t>(actual.rgba[i] | actual.rgba[i + 1] << 8 | actual.rgba[i + 2] << 16) !=
            (scene.clear & 0xFFFFFF);
  EXPECT_TRUE(drawn);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GeGoldenTest,
                         ::testing::Values(Scene{"lit_textured_cube", 0xFF201010, LitTexturedCube},
                                           Scene{"fogged_strip", 0xFF806040, FoggedStrip},
                                           Scene{"blended_sprite_stack", 0xFF303030, BlendedSpriteStack}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
