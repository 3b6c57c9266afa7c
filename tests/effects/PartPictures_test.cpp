// The parts on screen through the graphics engine: a key quad halfway
// between a red and a blue key, a textured ring band, and a locus trail
// brighter at its head.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/CTEffectKeyQuad.h"
#include "effects/CTEffectLocus.h"
#include "effects/CTEffectRing.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tests/vtg/VtgTestFrame.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000;

class PartPictures : public ptest::FrameCameraEye<etest2::Effects> {
 protected:
  // Mean of the channels of the 5 x 5 pixels round where the point projects.
  static drawtest::RegionProbe Around(drawtest::Frame& frame, VtgVector at) {
    float x = -100, y = -100;
    EXPECT_TRUE(frame.WorldToPixel(at, &x, &y));
    return drawtest::ProbeRegion(int(x) - 2, int(y) - 2, int(x) + 3, int(y) + 3);
  }
};

TEST_F(PartPictures, AKeyQuadHalfwayShowsTheMeanColourWithinItsInterpolatedCorners) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CTEffectKeyQuad q;
  q.Create(-1);
  q.SetKeyFrame(0, 0);
  q.SetKeyScale(0, 10, 10, 1);
  q.SetKeyColor(0, 1, 0, 0, 1);
  q.SetKeyFrame(1, 20);
  q.SetKeyScale(1, 20, 20, 1);
  q.SetKeyColor(1, 0, 0, 1, 1);
  q.Play(1);
  q.SetQuadPosition(0, 0, 100);
  for (int32_t f = 1; f <= 10; ++f) q.Update();
  particles->Draw3D(frame.packet, 0);
  frame.Render(kBlack);
  const drawtest::RegionProbe centre = Around(frame, {0, 0, 100, 1});
  EXPECT_GT(centre.mean[0], 40.0f);
  EXPECT_NEAR(centre.mean[0], centre.mean[2], 4.0f);  // as much red as blue
  EXPECT_LT(centre.mean[1], 4.0f);
  // Halfway the half side is 15: inside the corners coloured, outside not.
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f}) {
      const drawtest::RegionProbe in = Around(frame, {sx * 13, sy * 13, 100, 1});
      const drawtest::RegionProbe out = Around(frame, {sx * 17, sy * 17, 100, 1});
      EXPECT_GT(in.mean[2], 40.0f) << sx << "," << sy;
      EXPECT_EQ(out.max[2], 0) << sx << "," << sy;
    }
}

TEST_F(PartPictures, ARingShowsItsTextureInTheBandOnly) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMng::Destroy();
  // Effect texture set 0 comes after the particles' own sets.
  particles = MakeWithPictureUpTo(kEffectTextureBase, "ring", 16, 16, 512, 1);
  CTEffectRing ring;
  ring.Create(0, 0);
  ring.SetKey(0, 0, 10, 20, 0, 1, 1, 1, 1);
  ring.SetKey(1, 10, 10, 20, 0, 1, 1, 1, 1);
  ring.SetKey(2, 20, 10, 20, 0, 1, 1, 1, 1);
  ring.SetCentre(0, 0, 0);
  ring.Update();
  // Stand the ring up in front of the camera.
  CTSpriteParticle* s = ring.GetSprite();
  s->m_vPosition = {0, 0, 100, 1};
  s->m_vRotation = {-3.14159265f / 2, 0, 0, 0};
  s->m_nMatrixMode = 1;
  particles->Draw3D(frame.packet, 0);
  frame.Render(kBlack);
  EXPECT_GT(Around(frame, {15, 0, 100, 1}).mean[0], 100.0f);
  EXPECT_GT(Around(frame, {0, 15, 100, 1}).mean[0], 100.0f);
  EXPECT_GT(Around(frame, {-10.6f, -10.6f, 100, 1}).mean[0], 100.0f);
  EXPECT_EQ(Around(frame, {0, 0, 100, 1}).max[0], 0);
  EXPECT_EQ(Around(frame, {25, 0, 100, 1}).max[0], 0);
  EXPECT_EQ(Around(frame, {0, -25, 100, 1}).max[0], 0);
}

TEST_F(PartPictures, ALocusTrailIsBrighterAtItsHead) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CTEffectLocus trail;
  VtgVector a{1, 1, 1, 1}, b{1, 1, 1, 1};
  trail.Setup(16, &a, &b);
  for (int32_t f = 0; f < 16; ++f) {
    const float x = -40 + 5.0f * float(f);
    trail.SetHeadA(x, -8, 100);
    trail.SetHeadB(x, 8, 100);
    trail.Update();
  }
  particles->Draw3D(frame.packet, 0);
  frame.Render(kBlack);
  // The head is at x 35, the tail at -40.
  const drawtest::RegionProbe head = Around(frame, {32, 0, 100, 1});
  const drawtest::RegionProbe tail = Around(frame, {-36, 0, 100, 1});
  EXPECT_GT(head.mean[0], 40.0f);
  EXPECT_GT(head.mean[0], tail.mean[0] + 20);
  EXPECT_EQ(Around(frame, {0, 20, 100, 1}).max[0], 0);
}

}  // namespace
