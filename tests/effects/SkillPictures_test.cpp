// The skill effects on screen through the graphics engine: a giant's beam
// between two points, a lightning ball's glow and bolts, and the bend's
// swirling grid between its panels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/skills/CTEffectBeam.h"
#include "effects/skills/CTEffectBend.h"
#include "effects/skills/CTEffectInazumaBall.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SeededRandom.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tests/vtg/VtgTestFrame.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000;

class SkillPictures : public ptest::FrameCameraEye<etest2::Effects> {
 protected:
  static drawtest::RegionProbe Around(drawtest::Frame& frame, VtgVector at, int half = 1) {
    float x = -100, y = -100;
    EXPECT_TRUE(frame.WorldToPixel(at, &x, &y));
    return drawtest::ProbeRegion(int(x) - half, int(y) - half, int(x) + half + 1, int(y) + half + 1);
  }
  // Every effect texture set up to `last` is a white picture.
  void WhiteEffectTextures(int32_t last) {
    CMParticleMng::Destroy();
    particles = MakeWithPictureUpTo(kEffectTextureBase + last, "white", 16, 16, 512, 1);
  }
};

TEST_F(SkillPictures, AGiantsBeamIsYellowAlongItsLineAndNothingBesideIt) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  VtgVector source{-30, 0, 100, 1}, target{30, 0, 100, 1};
  CTEffectBeam beam(&source, &target);
  beam.SetStyle(94);
  for (int32_t f = 0; f < 6; ++f) beam.Update();
  particles->Draw3D(frame.packet, 0);
  frame.Render(kBlack);
  for (float x : {-20.0f, -5.0f, 10.0f, 25.0f}) {
    const drawtest::RegionProbe on = Around(frame, {x, 0, 100, 1});
    EXPECT_GT(on.mean[0], 100.0f) << x;
    EXPECT_GT(on.mean[1], 100.0f) << x;
    EXPECT_LT(on.mean[2], on.mean[0] * 0.5f) << x;
    // The wider strip reaches 2.5 either side; a strip-width beyond that
    // the background shows.
    for (float y : {-5.0f, 5.0f}) EXPECT_EQ(Around(frame, {x, y, 100, 1}).max[0], 0) << x << "," << y;
  }
}

TEST_F(SkillPictures, ALightningBallsGlowBrightensTheCentreAndItsBoltsStayWithinTheirReach) {
  getest::Guest mem;
  WhiteEffectTextures(97);
  VtgVector centre{0, 0, 100, 1};
  etest2::SeedRandomFor(31);
  CTEffectInazumaBall ball(&centre);
  ball.Update();

  drawtest::Frame dark{mem};
  // Bolts only first: the glow turned transparent.
  CTSpriteParticle* glow = ball.GetGlow();
  ASSERT_NE(glow, nullptr);
  const VtgVector lit = glow->m_pColours[0];
  for (int32_t v = 0; v < 4; ++v) glow->m_pColours[v].w = 0;
  particles->Draw3D(dark.packet, 0);
  dark.Render(kBlack);
  float cx = 0, cy = 0, ex = 0, ey = 0;
  ASSERT_TRUE(dark.WorldToPixel(centre, &cx, &cy));
  ASSERT_TRUE(dark.WorldToPixel({1, 0, 100, 1}, &ex, &ey));
  const float scale = ex - cx;  // pixels per unit at the ball
  // The far end of a bolt, its sideways jitter and its half width.
  const float reach = 25.0f / 3.0f + std::sqrt(2.0f) * (25.0f / 3.0f - 2.5f) * 0.25f * 6.0f / 7.0f + 2.0f / 3.0f;
  int32_t boltPixels = 0;
  for (int32_t y = 0; y < 272; ++y)
    for (int32_t x = 0; x < 480; ++x) {
      if ((getest::Pixel(x, y) & 0xFFFFFF) == 0) continue;
      ++boltPixels;
      const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy) / scale;
      ASSERT_LE(d, reach + 1.5f / scale) << x << "," << y;
    }
  EXPECT_GT(boltPixels, 50);
  const float before = Around(dark, centre).mean[0];

  drawtest::Frame bright{mem};
  for (int32_t v = 0; v < 4; ++v) glow->m_pColours[v] = lit;
  particles->Draw3D(bright.packet, 0);
  bright.Render(kBlack);
  EXPECT_GT(Around(bright, centre).mean[0], before + 100.0f);
}

TEST_F(SkillPictures, TheBendsGridTakesFromTheBackgroundAndItsPanelsCoverTheirRectangles) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  WhiteEffectTextures(100);
  constexpr uint32_t kGrey = 0xFF808080;
  // The grid spans 160 x 280 from its corner: centred on the screen.
  const VtgVector at{-80, -140, 600, 1};
  CTEffectBend bend(&at);
  bend.Update();
  particles->Draw3D(frame.packet, 0);
  frame.Render(kGrey);
  // The grid takes its picture away from what lies behind it.
  EXPECT_LT(Around(frame, {0, 0, 600, 1}, 4).mean[0], 64.0f);
  EXPECT_LT(Around(frame, {40, 80, 600, 1}, 4).mean[0], 64.0f);
  // Panels 4 and 5 stand behind the grid's corner, 54 either way by 64,
  // and brighten what they cover.
  EXPECT_GT(Around(frame, {-115, -110, 700, 1}).mean[0], 200.0f);
  EXPECT_LT(Around(frame, {-145, -110, 700, 1}).max[0], 140);
  // Panels 2 and 3, 250 below.
  EXPECT_GT(Around(frame, {-115, 140, 700, 1}).mean[0], 200.0f);
  EXPECT_LT(Around(frame, {-145, 140, 700, 1}).max[0], 140);
}

}  // namespace
