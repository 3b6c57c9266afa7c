// The beams: strips switched on one a frame, their lag behind the moving
// ends, the fade, the styles, and the strands that must end with the beam.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/skills/CTEffectBeam.h"
#include "particles/CTParticle.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"

namespace {

using Beam = etest2::Effects;

TEST_F(Beam, AGiantsBeamShowsBothStripsFromFrameTwoEachAimedAFrameFurtherBack) {
  VtgVector source{0, 0, 0, 1}, target{100, 0, 0, 1};
  CTEffectBeam beam(&source, &target);
  beam.SetStyle(94);
  ASSERT_EQ(beam.GetStripCount(), 2);
  float targetX[8];
  for (int32_t f = 1; f <= 6; ++f) {
    target.y = float(10 * f);  // the target walks sideways
    targetX[f] = target.y;
    beam.Update();
    EXPECT_EQ(beam.GetStrip(0).IsVisible(), true) << f;
    EXPECT_EQ(beam.GetStrip(1).IsVisible(), f >= 2) << f;
    EXPECT_EQ(beam.GetStrip(1).GetHalf(0)->m_pColours[0].w > 0.0f, f >= 2) << f;
    if (f < 3) continue;
    for (int32_t k = 0; k < 2; ++k) {
      const CTSpriteParticle* h = beam.GetStrip(k).GetHalf(0);
      // A two-point ribbon from the source as it is ...
      EXPECT_FLOAT_EQ(h->m_pPositions[0].x, 0.0f) << f << " " << k;
      // ... to the target of one (strip 0) or two (strip 1) frames before.
      EXPECT_FLOAT_EQ(h->m_pPositions[2].x, 100.0f) << f << " " << k;
      EXPECT_FLOAT_EQ(h->m_pPositions[2].y, targetX[f - 1 - k]) << f << " " << k;
      // The rest repeat the far end.
      EXPECT_FLOAT_EQ(h->m_pPositions[30].y, targetX[f - 1 - k]) << f << " " << k;
    }
  }
  // Soft edges: the centre line has the colour, the edge none; strip 1 is
  // half as opaque and 2.5 wide.
  const CTSpriteParticle* h1 = beam.GetStrip(1).GetHalf(1);
  EXPECT_FLOAT_EQ(h1->m_pColours[0].w, 0.5f);
  EXPECT_FLOAT_EQ(h1->m_pColours[0].z, 0.2f);
  EXPECT_EQ(h1->m_pColours[1].w, 0.0f);
  const float dx = h1->m_pPositions[1].x - h1->m_pPositions[0].x, dy = h1->m_pPositions[1].y - h1->m_pPositions[0].y;
  EXPECT_NEAR(std::hypot(dx, dy), 2.5f, 1e-4f);
}

TEST_F(Beam, ASeiryuuBeamBendsWhenItsTargetJumps) {
  VtgVector source{0, 0, 0, 1}, target{150, 0, 0, 1};
  CTEffectBeam beam(&source, &target);  // style 108 from construction
  EXPECT_EQ(beam.GetStripCount(), 6);
  for (int32_t f = 0; f < 20; ++f) beam.Update();
  target.y = 30;
  // k frames after the jump the points up to k - 1 have seen it.
  for (int32_t k = 1; k <= 16; ++k) {
    beam.Update();
    const CTEffectBeamStrip& s = beam.GetStrip(0);
    for (int32_t i = 1; i < 16; ++i) {
      const float f = float(i) / 15.0f;
      const float want = i < k ? 30.0f * f : 0.0f;
      ASSERT_NEAR(s.GetHalf(0)->m_pPositions[2 * i].y, want, 1e-4f) << k << " " << i;
    }
  }
  // The follow points lie along the last strip.
  EXPECT_NEAR(beam.GetFollowPoint(15).x, 150.0f, 1e-3f);
}

TEST_F(Beam, AfterStartFadeSixStripsGoOutOneAFrame) {
  VtgVector source{0, 0, 0, 1}, target{0, 0, 50, 1};
  CTEffectBeam beam(&source, &target);
  for (int32_t f = 0; f < 8; ++f) beam.Update();
  ASSERT_EQ(beam.GetActive(), 6);
  beam.OnHook6();
  for (int32_t f = 1; f <= 6; ++f) {
    const int32_t r = beam.Update();
    EXPECT_EQ(beam.GetActive(), 6 - f);
    EXPECT_EQ(beam.GetStrip(6 - f).IsVisible(), false) << f;
    EXPECT_EQ(beam.IsEnd(), f == 6) << f;
    EXPECT_EQ(r, f == 6 ? 1 : 0) << f;
  }
}

TEST_F(Beam, TheStylesSetTheirStripsWidthsAndColours) {
  const struct {
    int32_t kind, strips, length;
    float r, g, b, widthStart1, widthEnd1;
  } cases[] = {
      {94, 2, 2, 1, 1, 0.2f, 2.5f, 2.5f},         {95, 2, 2, 1, 0.2f, 0.2f, 2.5f, 2.5f},
      {96, 2, 2, 0.2f, 0.2f, 1, 2.5f, 2.5f},      {108, 6, 16, 0.2f, 0.2f, 1, 2.0f, 2.0f},
      {111, 6, 10, 0.2f, 1, 0.2f, 1.0f, 7.0f},
  };
  VtgVector source{0, 0, 0, 1}, target{0, 0, 50, 1};
  for (const auto& c : cases) {
    CTEffectBeam beam(&source, &target);
    beam.SetStyle(c.kind);
    EXPECT_EQ(beam.GetStripCount(), c.strips) << c.kind;
    const CTEffectBeamStrip& s = beam.GetStrip(1);
    EXPECT_EQ(s.GetMaxLength(), c.length) << c.kind;
    EXPECT_FLOAT_EQ(s.GetColour().x, c.r) << c.kind;
    EXPECT_FLOAT_EQ(s.GetColour().y, c.g) << c.kind;
    EXPECT_FLOAT_EQ(s.GetColour().z, c.b) << c.kind;
    EXPECT_FLOAT_EQ(s.GetColour().w, 1.0f - 1.0f / float(c.strips)) << c.kind;
    EXPECT_FLOAT_EQ(s.GetWidthStart(), c.widthStart1) << c.kind;
    EXPECT_FLOAT_EQ(s.GetWidthEnd(), c.widthEnd1) << c.kind;
    // Every style keeps the strands of the construction's style.
    for (int32_t i = 0; i < CTEffectBeam::kStrands; ++i) EXPECT_NE(beam.GetStrand(i), nullptr) << c.kind;
  }
  // An unknown kind changes nothing.
  CTEffectBeam beam(&source, &target);
  beam.SetStyle(122);
  EXPECT_EQ(beam.GetStripCount(), 6);
}

TEST_F(Beam, DeletingTheBeamEndsItsStrandsInThatFrame) {
  VtgVector source{0, 0, 0, 1}, target{0, 0, 50, 1};
  auto* beam = new CTEffectBeam(&source, &target);
  // A second Seiryuu style makes no second set of strands.
  beam->SetStyle(108);
  CTParticle* strands[CTEffectBeam::kStrands];
  for (int32_t i = 0; i < CTEffectBeam::kStrands; ++i) {
    strands[i] = beam->GetStrand(i);
    ASSERT_NE(strands[i], nullptr);
    EXPECT_EQ(strands[i]->m_nKind, 54);
    EXPECT_EQ(strands[i]->m_vScale.w, 1.0f);
  }
  const uint32_t before = particles->Count3D();
  for (int32_t f = 0; f < 5; ++f) beam->Update(), particles->Update();
  EXPECT_EQ(particles->Count3D(), before);
  delete beam;
  for (CTParticle* p : strands) EXPECT_FALSE(p->IsAlive());
  // The particles run on without the beam's points (the sanitizer build
  // catches a read of them).
  for (int32_t f = 0; f < 30; ++f) particles->Update();
  // Strands and strip halves alike are gone.
  EXPECT_EQ(particles->Count3D(), 0u);
}

TEST_F(Beam, TheManagerTakesSourceAndTargetAndStylesTheKinds) {
  Start();
  const VtgVector source{0, 0, 0, 1}, target{0, 0, 50, 1};
  const struct {
    int32_t kind, strips;
  } cases[] = {{94, 2}, {108, 6}, {111, 6}, {122, 6}};
  for (const auto& c : cases) {
    auto* beam = dynamic_cast<CTEffectBeam*>(mng->CreateEffect(c.kind, &source, &target));
    ASSERT_NE(beam, nullptr) << c.kind;
    EXPECT_EQ(beam->GetStripCount(), c.strips) << c.kind;
    beam->Update();
    EXPECT_FLOAT_EQ(beam->GetRecord(0).target.z, 50.0f) << c.kind;
  }
}

}  // namespace
