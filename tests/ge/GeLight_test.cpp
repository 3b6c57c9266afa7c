// Point and spot lights: attenuation 1 / (c + l d + q d^2) capped at 1, the
// spot term (dir . L)^exponent inside the cutoff, and the light's ambient.
#include <gtest/gtest.h>

#include "GePixelCamera.h"

namespace {

using namespace getest;

struct LightCase {
  const char* name;
  float lx, lz;          // light position relative to the lit vertex (y equal)
  float att[3];          // constant, linear, quadratic
  float dir[3];          // written spot direction (points back at the light)
  float exponent, cutoff;
  uint32_t ambient;      // the light's ambient colour
  int expectRed;
};

class GeLightTest : public GeStageTest {
 protected:
  // One lit point per case on row y, ten pixels apart: normal +z, diffuse
  // material red 200, material ambient red 255, white light, no global ambient.
  void Draw(uint32_t type, const LightCase* cases, int n, int y) {
    ListWriter w = Begin();
    PixelCamera(w);
    w.Cmd(kLightingOn, 1), w.Cmd(kLight0On, 1), w.Cmd(kLight0Type, type << 8);
    w.Cmd(kMatDiffuse, 200), w.Cmd(kMatAmbient, 255), w.Cmd(kMatAlpha, 0xFF);
    w.Cmd(kAmbientColor, 0), w.Cmd(kAmbientAlpha, 0xFF);
    w.Cmd(kLight0Color + 1, 0xFFFFFF);
    for (int i = 0; i < n; ++i) {
      const LightCase& c = cases[i];
      float x = static_cast<float>(10 + 10 * i);
      w.Float(kLight0Pos, x + c.lx), w.Float(kLight0Pos + 1, static_cast<float>(y)), w.Float(kLight0Pos + 2, c.lz);
      for (int k = 0; k < 3; ++k) w.Float(static_cast<uint8_t>(kLight0Att + k), c.att[k]);
      for (int k = 0; k < 3; ++k) w.Float(static_cast<uint8_t>(kLight0Dir + k), c.dir[k]);
      w.Float(kLight0SpotExp, c.exponent), w.Float(kLight0SpotCut, c.cutoff);
      w.Cmd(kLight0Color, c.ambient);
      w.Draw(0, 0x1E0, 1, Verts<NormalVertex>({{0, 0, 1, x, static_cast<float>(y), 0}}));
    }
    Run(w);
    for (int i = 0; i < n; ++i) {
      uint32_t p = Pixel(10 + 10 * i, y);
      EXPECT_EQ(Channel(p, 0), cases[i].expectRed) << cases[i].name;
      EXPECT_EQ(Channel(p, 3), 255) << cases[i].name;
    }
  }
};

TEST_F(GeLightTest, PointLightsAttenuateWithDistance) {
  const LightCase cases[] = {
      {"constant 1", 0, 8, {1, 0, 0}, {}, 0, 0, 0, 200},
      {"linear: 1 / (0.25 x 8)", 0, 8, {0, 0.25f, 0}, {}, 0, 0, 0, 100},
      {"quadratic: 1 / (64 / 32)", 0, 8, {0, 0, 1.0f / 32}, {}, 0, 0, 0, 100},
      {"all three: 1 / (1 + 2 + 1)", 0, 8, {1, 0.25f, 1.0f / 64}, {}, 0, 0, 0, 50},
      {"capped at 1 (quadratic)", 0, 8, {0, 0, 1.0f / 128}, {}, 0, 0, 0, 200},
      {"capped at 1 (constant)", 0, 8, {0.5f, 0, 0}, {}, 0, 0, 0, 200},
      {"oblique: N.L 0.6 at distance 10", -8, 6, {0, 0.2f, 0}, {}, 0, 0, 0, 60},
      {"behind the surface", 0, -8, {1, 0, 0}, {}, 0, 0, 0, 0},
      {"behind, light ambient still attenuated", 0, -8, {0, 0.25f, 0}, {}, 0, 0, 200, 100},
  };
  Draw(1, cases, static_cast<int>(std::size(cases)), 10);
}

// The spot sits 12.5 away at L = (0.6, 0, 0.8) unless it is straight above.
TEST_F(GeLightTest, SpotLightsUseExponentAndCutoff) {
  const LightCase cases[] = {
      {"straight below the spot", 0, 10, {1, 0, 0}, {0, 0, 1}, 1, 0.5f, 0, 200},
      {"off axis, exponent 1: 0.8 x 0.8", 7.5f, 10, {1, 0, 0}, {0, 0, 1}, 1, 0.5f, 0, 128},
      {"off axis, exponent 2: 0.64 x 0.8", 7.5f, 10, {1, 0, 0}, {0, 0, 1}, 2, 0.5f, 0, 102},
      {"off axis, exponent 0", 7.5f, 10, {1, 0, 0}, {0, 0, 1}, 0, 0.7f, 0, 160},
      {"outside the cutoff", 7.5f, 10, {1, 0, 0}, {0, 0, 1}, 0, 0.9f, 0, 0},
      {"outside the cutoff, no ambient either", 7.5f, 10, {1, 0, 0}, {0, 0, 1}, 0, 0.9f, 200, 0},
      {"aimed at the vertex", 7.5f, 10, {1, 0, 0}, {0.6f, 0, 0.8f}, 5, 0.9f, 0, 160},
      {"direction is normalised", 7.5f, 10, {1, 0, 0}, {3, 0, 4}, 5, 0.9f, 0, 160},
      {"spot and distance: 1 / (0.25 x 8)", 0, 8, {0, 0.25f, 0}, {0, 0, 1}, 1, 0.5f, 0, 100},
  };
  Draw(2, cases, static_cast<int>(std::size(cases)), 20);
}

}  // namespace
