// The energy wall: the pulse that runs from the tip to the rim, the shatter's
// pacing and fade, and the ring of faces.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/CTEffectKeyQuad.h"
#include "effects/seals/CTEffectEnergyWall.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SeededRandom.h"

namespace {

class EnergyWall : public etest2::Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    etest2::SeedRandomFor(148);
    Start();
  }
  // The tip is strip 0's first vertex, the rim strip 4's last.
  static VtgVector Tip(const CTEffectEnergyFace& f) { return f.GetStrip(0)->GetSprite()->m_pColours[0]; }
  static VtgVector Rim(const CTEffectEnergyFace& f) { return f.GetStrip(4)->GetSprite()->m_pColours[3]; }
};

TEST_F(EnergyWall, PulseRunsFromTheTipToTheRim) {
  CTEffectEnergyFace face;
  face.Update();  // phase 0, step 1; the rim shows phase 3
  EXPECT_FLOAT_EQ(Tip(face).x, 0.1f);
  EXPECT_FLOAT_EQ(Tip(face).y, 0.0f);
  EXPECT_FLOAT_EQ(Tip(face).w, 0.5f);
  EXPECT_FLOAT_EQ(Rim(face).x, 0.0f);
  EXPECT_FLOAT_EQ(Rim(face).w, 0.5f);
  // Strip 2's vertices take the gradient's steps 2, 2, 3 and 4.
  const VtgVector* mid = face.GetStrip(2)->GetSprite()->m_pColours;
  EXPECT_FLOAT_EQ(mid[0].x, 0.1f * 3 / 5);
  EXPECT_FLOAT_EQ(mid[3].x, 0.1f * 1 / 5);
  for (int32_t f = 2; f < 10; ++f) face.Update();
  for (int32_t f = 10; f < 20; ++f) {
    face.Update();
    EXPECT_FLOAT_EQ(Tip(face).x, 1.0f) << f;
    EXPECT_FLOAT_EQ(Rim(face).x, float(f - 10) / 10.0f) << f;
  }
  face.Update();  // 20: phase 2 falling at the tip, phase 1 at the rim
  EXPECT_FLOAT_EQ(Tip(face).x, 1.0f);
  EXPECT_FLOAT_EQ(Rim(face).x, 1.0f);
  face.Update();
  EXPECT_FLOAT_EQ(Tip(face).x, 0.9f);
}

TEST_F(EnergyWall, ShatterThrowsTheStripsAheadThenFadesAndRestartsOnlyThePacing) {
  CTEffectEnergyFace face;
  face.Shatter();
  for (int32_t f = 1; f <= 3; ++f) face.Update();
  // Five strip updates a frame for the first three frames.
  EXPECT_EQ(face.GetStrip(0)->GetFrame(), 15u);
  EXPECT_FLOAT_EQ(face.GetAlpha(), 0.5f);
  for (int32_t f = 4; f <= 13; ++f) face.Update();
  EXPECT_EQ(face.GetStrip(0)->GetFrame(), 25u);
  const float faded = face.GetAlpha();
  EXPECT_NEAR(faded, 0.4f, 1e-5f);
  face.Shatter();
  EXPECT_EQ(face.GetShatterCount(), 0);
  EXPECT_EQ(face.GetStrip(0)->GetFrame(), 0u);
  face.Update();
  EXPECT_EQ(face.GetStrip(0)->GetFrame(), 5u);
  EXPECT_FLOAT_EQ(face.GetAlpha(), faded);
  // The fade runs on until the alpha is below 0, and stops there.
  for (int32_t f = 0; f < 100; ++f) face.Update();
  EXPECT_LT(face.GetAlpha(), 0.0f);
  EXPECT_GT(face.GetAlpha(), -0.011f);
  EXPECT_FLOAT_EQ(Tip(face).w, face.GetAlpha());
}

TEST_F(EnergyWall, FacesCloseTheRingBelowTheApex) {
  CTEffectEnergyWall wall;
  auto at = [](float deg) {
    const float a = deg / 360.0f * 2.0f * 3.14159265f;
    return VtgVector{25.0f * std::cos(a), 0, 25.0f * std::sin(a), 0};
  };
  for (int32_t i = 0; i < CTEffectEnergyWall::kFaces; ++i) {
    const CTEffectEnergyFace& f = *wall.GetFace(i);
    const VtgVector left = at(22.0f + 45.0f * float(i)), right = at(22.0f + 45.0f * float(i + 1));
    EXPECT_NEAR(f.GetZigzag(5).x, left.x, 1e-3f) << i;
    EXPECT_NEAR(f.GetZigzag(5).z, left.z, 1e-3f) << i;
    EXPECT_NEAR(f.GetZigzag(6).x, right.x, 1e-3f) << i;
    EXPECT_NEAR(f.GetZigzag(6).z, right.z, 1e-3f) << i;
    EXPECT_FLOAT_EQ(f.GetZigzag(0).y, -47.0f) << i;
    // Z2 is two fifths from the apex toward the right corner.
    EXPECT_NEAR(f.GetZigzag(2).y, -47.0f * 3 / 5, 1e-4f) << i;
  }
  // Face 7 closes at 382 degrees, face 0's first corner.
  EXPECT_NEAR(wall.GetFace(7)->GetZigzag(6).x, wall.GetFace(0)->GetZigzag(5).x, 1e-3f);
  EXPECT_NEAR(wall.GetFace(7)->GetZigzag(6).z, wall.GetFace(0)->GetZigzag(5).z, 1e-3f);
}

TEST_F(EnergyWall, MadeByKindItRunsUntilStopped) {
  CTEffect* e = mng->CreateEffect(148, nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  const size_t sprites = particles->Count3D();
  EXPECT_GE(sprites, 40u);
  for (int32_t f = 0; f < 300; ++f) mng->Update();
  EXPECT_EQ(mng->CountEffects(), 1u);
  mng->StopKind(148, 0, 0);
  mng->Update();
  EXPECT_EQ(mng->CountEffects(), 0u);
  particles->Update();
  EXPECT_EQ(particles->Count3D(), sprites - 40);
}

}  // namespace
