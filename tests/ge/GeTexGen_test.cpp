// Texture coordinate generation: environment mapping u = (1 + N.Lu) / 2,
// v = (1 + N.Lv) / 2 with the world normal, and texture projection (map
// mode 1) from position, UV, normalised normal or normal.
#include <gtest/gtest.h>

#include "GePixelCamera.h"

namespace {

using namespace getest;

class GeTexGenTest : public GeStageTest {
 protected:
  // 8 x 8 texels naming themselves: red = 32 x, green = 32 y; nearest, clamped.
  ListWriter BeginTextured() {
    auto* tex = mem.Alloc<uint32_t>(64 * 4);
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x) tex[y * 8 + x] = 0xFF000000u | (y * 32) << 8 | x * 32;
    ListWriter w = Begin();
    PixelCamera(w);
    w.Cmd(kTexMode, 0), w.Cmd(kTexFormat, 3), w.Cmd(kTexFunc, 3 | 1 << 8);
    TextureLevel(w, 0, tex, 3, 3, 8);
    w.Cmd(kTexFilter, 0), w.Cmd(kTexWrap, 1 | 1 << 8), w.Cmd(kTextureOn, 1);
    return w;
  }
  static uint32_t Texel(uint32_t x, uint32_t y) { return 0xFF000000u | (y * 32) << 8 | x * 32; }
};

TEST_F(GeTexGenTest, EnvironmentMapTakesUAndVFromTheChosenLights) {
  struct Case {
    const char* name;
    float n[3];
    bool rotated;  // world turns x into y
    uint32_t tx, ty;
  } cases[] = {
      {"facing the camera: centre", {0, 0, 1}, false, 4, 4},
      {"u = 0.8", {0.6f, 0, 0.8f}, false, 6, 4},
      {"u = 0.2, v = 0.9", {-0.6f, 0.8f, 0}, false, 1, 7},
      {"normal is normalised: v = 0", {0, -2, 0}, false, 4, 0},
      {"world normal, not model normal", {0.6f, 0, 0.8f}, true, 4, 6},
  };
  ListWriter w = BeginTextured();
  w.Cmd(kTexMapMode, 2), w.Cmd(kEnvLights, 2 | 3 << 8);  // u from light 2, v from light 3
  // Light positions are axes and get normalised; the lights need not be on.
  w.Float(kLight0Pos + 6, 5), w.Float(kLight0Pos + 7, 0), w.Float(kLight0Pos + 8, 0);
  w.Float(kLight0Pos + 9, 0), w.Float(kLight0Pos + 10, 0.5f), w.Float(kLight0Pos + 11, 0);
  int x = 10;
  for (const Case& c : cases) {
    const float turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, static_cast<float>(x), 10, 0, 1};
    const float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, static_cast<float>(x), 10, 0, 1};
    w.Matrix43(kWorldSelect, c.rotated ? turn : move);
    w.Draw(0, 0x1E0, 1, Verts<NormalVertex>({{c.n[0], c.n[1], c.n[2], 0, 0, 0}}));
    x += 10;
  }
  Run(w);
  x = 10;
  for (const Case& c : cases) {
    EXPECT_EQ(Pixel(x, 10), Texel(c.tx, c.ty)) << c.name;
    x += 10;
  }
}

TEST_F(GeTexGenTest, ProjectionMapsTheChosenSourceThroughTheTextureMatrix) {
  struct V {  // 0x1E3: float UV, float normal, float position
    float u, v, nx, ny, nz, x, y, z;
  };
  // Third row zero and translation z 1 keep q = 1, so UV = (T src).xy.
  const float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
  const float small[16] = {1.0f / 64, 0, 0, 0, 0, 1.0f / 64, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
  const float shifted[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0.25f, 0.5f, 1, 1};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Case {
    const char* name;
    uint32_t source;
    const float* t;
    V v;
    uint32_t tx, ty;
  } cases[] = {
      {"position", 0, small, {0, 0, 0, 0, 1, 16, 40, 0}, 2, 5},
      {"UV", 1, flat, {0.5f, 0.125f, 0, 0, 1, 20, 10, 0}, 4, 1},
      {"UV, translated", 1, shifted, {0.5f, 0.125f, 0, 0, 1, 30, 10, 0}, 6, 5},
      {"normalised normal", 2, flat, {0, 0, 0.25f, 0.75f, 1, 40, 10, 0}, 1, 4},
      {"normal as it stands", 3, flat, {0, 0, 0.25f, 0.75f, 1, 50, 10, 0}, 2, 6},
      // What the strip drawer relies on: UVs passed as normals (u, v, 1), identity T.
      {"normal (u, v, 1), identity", 3, identity, {0, 0, 0.375f, 0.625f, 1, 60, 10, 0}, 3, 5},
  };
  ListWriter w = BeginTextured();
  for (const Case& c : cases) {
    w.Cmd(kTexMapMode, 1 | c.source << 8);
    w.Matrix43(kTexSelect, c.t);
    w.Draw(0, 0x1E3, 1, Verts<V>({c.v}));
  }
  Run(w);
  for (const Case& c : cases)
    EXPECT_EQ(Pixel(static_cast<int>(c.v.x), static_cast<int>(c.v.y)), Texel(c.tx, c.ty)) << c.name;
}

}  // namespace
