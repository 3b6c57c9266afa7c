// The scenery on screen through the graphics engine: a banner cloth over its
// rectangle with a free edge that moves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/scenery/CTCloth.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SeededRandom.h"
#include "tests/vtg/VtgDrawFixture.h"

namespace etest2 {
namespace {

constexpr uint32_t kBlack = 0xFF000000;

class SceneryPictures : public Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    eye = {0, 0, 0, 1};  // the frame camera's
    SeedRandomFor(9);
  }
  // A particle manager whose effect set `set` is the named w x h picture.
  void Pictures(int32_t set, const char* name, uint16_t w, uint16_t h, uint32_t (*texel)(int32_t, int32_t)) {
    CMParticleMng::Destroy();
    AddTexture(name, w, h, texel);
    std::vector<const char*> names(size_t(kEffectTextureBase + set) + 1, "none");
    names[size_t(kEffectTextureBase + set)] = name;
    particles = Make(512, Names(names, 1), int32_t(names.size()));
  }
  static drawtest::RegionProbe Around(drawtest::Frame& frame, VtgVector at, int r = 2) {
    float x = -100, y = -100;
    EXPECT_TRUE(frame.WorldToPixel(at, &x, &y));
    return drawtest::ProbeRegion(int(x) - r, int(y) - r, int(x) + r + 1, int(y) + r + 1);
  }
  std::vector<uint8_t> Shot(getest::Guest& mem, std::vector<drawtest::RegionProbe>* probes,
                            const std::vector<VtgVector>& at, int32_t pass = 0) {
    drawtest::Frame frame{mem};
    particles->Draw3D(frame.packet, pass);
    const ge::Image image = frame.Render(kBlack);
    for (const VtgVector& p : at) probes->push_back(Around(frame, p));
    return image.rgba;
  }
};

TEST_F(SceneryPictures, ABannerCoversItsRectangleAndItsFreeEdgeMoves) {
  getest::Guest mem;
  Pictures(13, "shn_hatac_01a", 64, 32, nullptr);
  CTCloth cloth(13);
  ASSERT_NE(cloth.sprite, nullptr);
  // The pole at x = -32: the banner spans -32..32 and -16..16 at z 150.
  cloth.sprite->m_vPosition = {-32.0f, 0.0f, 150.0f, 1.0f};
  const std::vector<VtgVector> at = {{-24, 0, 150, 1}, {0, 0, 150, 1},   {24, 0, 150, 1},
                                     {0, -24, 150, 1}, {-44, 0, 150, 1}, {0, 24, 150, 1}};
  std::vector<drawtest::RegionProbe> rest;
  const std::vector<uint8_t> before = Shot(mem, &rest, at);
  for (int i = 0; i < 3; ++i) EXPECT_GT(rest[size_t(i)].mean[0], 100.0f) << "inside, probe " << i;
  for (int i = 3; i < 6; ++i) EXPECT_EQ(rest[size_t(i)].max[0], 0) << "outside, probe " << i;
  for (int f = 0; f < 20; ++f) cloth.Update();
  std::vector<drawtest::RegionProbe> later;
  const std::vector<uint8_t> after = Shot(mem, &later, {{-31, 0, 150, 1}});
  EXPECT_GT(later[0].mean[0], 100.0f) << "the pole edge stays";
  // Count the changed pixels in the pole's and the free edge's columns.
  float px = 0, py = 0;
  drawtest::Frame probe{mem};
  ASSERT_TRUE(probe.WorldToPixel({-32, 0, 150, 1}, &px, &py));
  float fx = 0;
  ASSERT_TRUE(probe.WorldToPixel({32, 0, 150, 1}, &fx, &py));
  int poleChanged = 0, edgeChanged = 0;
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 480; ++x) {
      const size_t i = (size_t(y) * 480 + size_t(x)) * 4;
      if (before[i] == after[i]) continue;
      if (std::abs(x - int(px)) <= 2) ++poleChanged;
      if (x > int(px + 0.75f * (fx - px))) ++edgeChanged;
    }
  EXPECT_LT(poleChanged * 10, edgeChanged) << "the pole's column barely changes";
  EXPECT_GT(edgeChanged, 20) << "the free edge moved";
}

}  // namespace
}  // namespace etest2
