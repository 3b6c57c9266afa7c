// The arena barrier: where its strands run, how an unlit strand goes dark,
// the glow's fade, the dome's dissolve, and what it releases when it goes.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/CTEffectKeyQuad.h"
#include "effects/CTEffectModel.h"
#include "effects/seals/CTEffectEnergyWall.h"
#include "effects/seals/CTEffectKekkaiImp.h"
#include "effects/skills/CTEffectInazumaBall.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SealModels.h"
#include "tests/effects/SeededRandom.h"

namespace {

// Takes barrier effect 147 from creation to removal against a small package whose dome model has
// two nodes. SetUp seeds the random numbers before the effect exists, so its flicker repeats from
// run to run. Make creates the barrier through the manager, and Step advances one frame, effects
// first and then the particles that draw the strands. The barrier owns the strands' points and the
// particles read them through a pointer, so the tests check both sides and, at the end, that no
// particle outlives those points.
class Barrier : public etest2::Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    etest2::SeedRandomFor(147);
    Start()->SetPackage(models.package.get());
  }
  CTEffectKekkaiImp* Make() {
    CTEffect* e = mng->CreateEffect(147, nullptr, nullptr);
    // The map's gimmick finds it through its interface.
    auto* barrier = dynamic_cast<CTEffectKekkaiImp*>(dynamic_cast<CTEffectKekkai*>(e));
    EXPECT_NE(barrier, nullptr);
    return barrier;
  }
  void Step() {
    mng->Update();
    particles->Update();
  }
  static void ExpectPoint(const VtgVector& p, float x, float y, float z) {
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
    EXPECT_FLOAT_EQ(p.z, z);
  }
  sealtest::Models models{{{"tf3_baria.vtr", {"dome", "rim"}}}};
};

TEST_F(Barrier, StrandsRunFromTheCentreToTheirEndsAndMoveOnlyWithANewEnd) {
  CTEffectKekkaiImp* b = Make();
  const float ends[5][3] = {{40, -10, 0}, {-40, -10, 0}, {40, -10, 40}, {0, -10, 40}, {0, -10, -40}};
  for (int32_t i = 0; i < 5; ++i) {
    const auto& s = b->GetStrand(i);
    ExpectPoint(s.points[0], 0, -25, 0);
    ExpectPoint(s.points[15], ends[i][0], ends[i][1], ends[i][2]);
    // Sixteen points make fifteen equal steps, so point 5 is a third of the way. For strand 0 that
    // is (13.33, -20, 0).
    ExpectPoint(s.points[5], ends[i][0] / 3, -25 + 15.0f / 3, ends[i][2] / 3);
    ASSERT_NE(s.particle.Get(), nullptr) << i;
    EXPECT_EQ(s.particle.Get()->m_pOwner, s.points) << i;
    EXPECT_FLOAT_EQ(s.particle.Get()->m_vScale.w, 1.0f);
  }
  // Only strand 2 drops the particle's bit 0x20.
  EXPECT_EQ(b->GetStrand(2).particle.Get()->m_nFlags & 0x20u, 0u);
  EXPECT_NE(b->GetStrand(1).particle.Get()->m_nFlags & 0x20u, 0u);

  // Moving the barrier shifts the anchor to -25 - 23 = -48 but leaves the laid strands alone. A
  // strand picks up the new centre when it is next given an end, as strand 0 is below while strand
  // 1 keeps the old one.
  b->SetPosition(0, -23, 0);
  ExpectPoint(b->GetStrand(0).points[0], 0, -25, 0);
  ExpectPoint(b->GetAnchor(), 0, -48, 0);
  b->SetPartPosition(0, 30, -3, 0);
  ExpectPoint(b->GetStrand(0).points[0], 0, -48, 0);
  ExpectPoint(b->GetStrand(0).points[15], 30, -3, 0);
  ExpectPoint(b->GetStrand(1).points[0], 0, -25, 0);
  b->SetPartPosition(9, 1, 1, 1);  // no such gate
  Step();
  // The strand draws through the points it was handed.
  const auto* drawn = reinterpret_cast<const VtgVector*>(b->GetStrand(0).particle.Get()->m_aWork);
  // The tolerance is wide because the drawn points may stray from the ones handed over.
  EXPECT_NEAR(drawn[15].x, 30.0f, 5.0f);
}

TEST_F(Barrier, UnlitStrandFadesOutAndStaysDarkWhileALitOneFlickers) {
  CTEffectKekkaiImp* b = Make();
  b->SetPartVisible(3, 0);
  float dark = 0, lit = 0;
  for (int32_t f = 0; f < 120; ++f) {
    Step();
    const float a = b->GetStrand(3).particle.Get()->m_vColor.w;
    if (f == 0) {
      EXPECT_GT(a, 0.0f);  // it shows for a frame or two
    }
    // The first 20 frames are left out to let the strand fade. After that the maximum is kept, so
    // a single later flicker would fail the test.
    if (f >= 20) dark = std::max(dark, a);
    lit = std::max(lit, b->GetStrand(0).particle.Get()->m_vColor.w);
  }
  EXPECT_LT(dark, 0.01f);
  EXPECT_FLOAT_EQ(lit, 1.3f);
  EXPECT_EQ(b->GetStrand(3).visible, 0);
}

TEST_F(Barrier, FadeOutRemovesTheBallAndASecondOneRestartsTheGlowsFade) {
  CTEffectKekkaiImp* b = Make();
  ASSERT_NE(b->GetBall(), nullptr);
  EXPECT_FLOAT_EQ(b->GetBall()->GetRadius(), 5.0f);
  b->FadeOut();
  EXPECT_EQ(b->GetBall(), nullptr);
  for (int32_t f = 0; f < 20; ++f) Step();
  EXPECT_EQ(b->GetGlow()->GetFrame(), 20u);
  // The ball is already gone by now, so a second call has to cope with a null ball; it sets the
  // glow's frame back from 20 to 0.
  b->FadeOut();
  EXPECT_EQ(b->GetGlow()->GetFrame(), 0u);
  for (int32_t f = 0; f < 31; ++f) Step();
  EXPECT_FLOAT_EQ(b->GetGlow()->GetKey(1).colour.w, 0.0f);
  // The disc still turns while it fades.
  const float turn = b->GetGlow()->GetSpinAngle().y;
  Step();
  EXPECT_NE(b->GetGlow()->GetSpinAngle().y, turn);
}

TEST_F(Barrier, DomeNodeAlphasStopAtZeroWhileTheObjectAlphaFallsOn) {
  CTEffectKekkaiImp* b = Make();
  CTEffectModel* dome = b->GetDome();
  ASSERT_NE(dome, nullptr);
  for (int32_t f = 0; f < 5; ++f) Step();
  EXPECT_FLOAT_EQ(dome->alpha, 1.0f);
  b->ReleaseStrands();
  EXPECT_TRUE(b->IsDissolving());
  EXPECT_EQ(b->GetWall()->GetFace(0)->GetShatterCount(), 0);
  // Ten frames at 0.1 each bring the node alphas to about 0, give or take float rounding, hence
  // the loose comparison. Five more show the clamp at exactly 0.
  for (int32_t f = 0; f < 10; ++f) Step();
  EXPECT_NEAR(dome->nodeColour[0].a, 0.0f, 1e-5f);
  for (int32_t f = 0; f < 5; ++f) Step();
  EXPECT_FLOAT_EQ(dome->nodeColour[0].a, 0.0f);
  EXPECT_FLOAT_EQ(dome->nodeColour[1].a, 0.0f);
  // The object's alpha has no such floor: 1 - 15 x 0.1 = -0.5.
  EXPECT_NEAR(dome->alpha, -0.5f, 1e-5f);
  // The wall face shatters once a frame while dissolving, 15 times in 15 frames.
  EXPECT_EQ(b->GetWall()->GetFace(0)->GetShatterCount(), 15);
}

TEST_F(Barrier, StoppedBarrierKillsItsStrandsAndReleasesTheDome) {
  CTEffectKekkaiImp* b = Make();
  for (int32_t f = 0; f < 3; ++f) Step();
  EXPECT_EQ(mng->CountModels(2), 1u);
  CTParticleBase* strands[5];
  // The pointers are saved now because the strands go away with the barrier.
  for (int32_t i = 0; i < 5; ++i) strands[i] = b->GetStrand(i).particle.Get();
  mng->StopEffect(b);
  // The manager alone is updated, not Step: the strands must already be dead before the particle
  // system runs again, as it would otherwise read points that no longer exist.
  mng->Update();
  EXPECT_EQ(mng->CountEffects(), 0u);
  for (CTParticleBase* p : strands) EXPECT_FALSE(p->IsAlive());
  // The particles never read the freed points again.
  for (int32_t f = 0; f < 3; ++f) Step();
  EXPECT_EQ(mng->CountModels(2), 0u);
}

}  // namespace
