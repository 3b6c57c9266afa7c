// The straight beam's stretch and shrink, its still point, and the beam
// destination's ring; the multi-ribbon's targets, centre and countdown.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/CTEffectLocus.h"
#include "effects/CTEffectRing.h"
#include "effects/skills/CTEffectMultiLocus.h"
#include "effects/skills/CTEffectStraightBeam.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SeededRandom.h"

namespace {

using StraightBeam = etest2::Effects;
using MultiLocus = etest2::Effects;

// The length of the matrix's third column, which is its scale along z whatever the rotation.
float ZScale(const VtgMatrix& m) {
  return std::sqrt(m.col[2].x * m.col[2].x + m.col[2].y * m.col[2].y + m.col[2].z * m.col[2].z);
}

TEST_F(StraightBeam, StretchesBehindAMovingPointUpToTwentyAndPointsAlongItsPath) {
  VtgVector at{0, 0, 0, 1};
  CTEffectStraightBeam beam(&at);
  // The point moves 10 between updates, so the length grows by 10 and stops at the cap of 20. The
  // z scale is 0.02 of the length, 0.4 at full stretch. Update 1 is skipped because a single point
  // gives no direction and so no matrix.
  const float want[] = {0, 10, 20, 20, 20, 20};
  for (int32_t f = 0; f < 6; ++f) {
    beam.Update();
    if (f > 0) {
      ASSERT_TRUE(beam.HasMatrix());
      EXPECT_FLOAT_EQ(beam.GetLength(), want[f]) << f + 1;
      EXPECT_NEAR(ZScale(beam.GetMatrix()), want[f] * 0.02f, 1e-5f) << f + 1;
      // Anchored at the newest point.
      EXPECT_FLOAT_EQ(beam.GetMatrix().col[3].x, at.x) << f + 1;
    }
    at.x += 10;
  }
  // Its z axis lies along the path (x here).
  const VtgMatrix& m = beam.GetMatrix();
  // If the x part alone is as long as the whole column, y and z are zero. The absolute value
  // accepts either sense along the path.
  EXPECT_NEAR(std::fabs(m.col[2].x), ZScale(m), 1e-5f);
}

TEST_F(StraightBeam, AfterTheEndRequestTheTailCatchesUpAndItEndsOnTheFifthUpdate) {
  VtgVector at{0, 0, 0, 1};
  CTEffectStraightBeam beam(&at);
  for (int32_t f = 0; f < 6; ++f) beam.Update(), at.x += 1;
  // Six updates sampled x = 0 to 5, and the length spans the newest five points, 5 back to 1.
  // After the end request the head's 5 is repeated while older points drop out, giving 5 - 2 = 3,
  // then 2, then 1. On the fourth update all points coincide, and the fifth returns 1.
  EXPECT_FLOAT_EQ(beam.GetLength(), 4.0f);
  EXPECT_EQ(beam.OnHook6(), 5);
  // Then 0: a still beam keeps the last length.
  const float want[] = {3, 2, 1, 1};
  for (int32_t f = 0; f < 4; ++f) {
    ASSERT_EQ(beam.Update(), 0) << f;
    at.x += 1;
    // The head stays where it was: the point's moves no longer count.
    EXPECT_FLOAT_EQ(beam.GetHistory(0).x, 5.0f) << f;
    EXPECT_FLOAT_EQ(beam.GetLength(), want[f]) << f;
  }
  EXPECT_EQ(beam.Update(), 1);
  EXPECT_TRUE(beam.IsEnd());
}

TEST_F(StraightBeam, AStillPointKeepsTheLastMatrixAndNoneIsMadeBeforeTheFirstMove) {
  VtgVector at{3, 4, 5, 1};
  CTEffectStraightBeam beam(&at);
  beam.Update();
  EXPECT_FALSE(beam.HasMatrix());
  at.z += 8;
  beam.Update();
  ASSERT_TRUE(beam.HasMatrix());
  const VtgMatrix kept = beam.GetMatrix();
  // Eight still updates are enough to fill the whole history with one position. Coinciding points
  // have no direction, and normalising a zero vector would give NaN, so the beam has to keep its
  // earlier matrix instead.
  for (int32_t f = 0; f < 8; ++f) beam.Update();
  const VtgMatrix& m = beam.GetMatrix();
  for (int32_t c = 0; c < 4; ++c) {
    EXPECT_FALSE(std::isnan(m.col[c].x) || std::isnan(m.col[c].y) || std::isnan(m.col[c].z)) << c;
    EXPECT_FLOAT_EQ(m.col[c].x, kept.col[c].x) << c;
    EXPECT_FLOAT_EQ(m.col[c].z, kept.col[c].z) << c;
  }
}

TEST_F(StraightBeam, TheDestinationRingStaysWhiteUntilFrame6000ThenVanishes) {
  VtgVector at{10, 20, 30, 1};
  CTEffectBeamDest dest(&at);
  const CTSpriteParticle* s = dest.GetRing()->GetSprite();
  ASSERT_NE(s, nullptr);
  for (int32_t f = 0; f < 3; ++f) EXPECT_EQ(dest.Update(), 0);
  EXPECT_FLOAT_EQ(s->m_pColours[0].w, 1.0f);
  // Vertex 1 lies at the point's height and vertex 0 five units above it, since up is negative y.
  // After the move to x = 50 a single update puts vertex 0 at radius 4 around the new place, so
  // the ring follows the point without lag.
  EXPECT_FLOAT_EQ(s->m_pPositions[1].y, 20.0f);
  EXPECT_FLOAT_EQ(s->m_pPositions[0].y, 15.0f);
  at.x = 50;
  dest.Update();
  float r = std::hypot(s->m_pPositions[0].x - 50, s->m_pPositions[0].z - 30);
  EXPECT_NEAR(r, 4.0f, 1e-4f);
  // With the four updates above this makes 6010, just past the frame at which the colours drop to
  // alpha 0. The effect itself keeps running.
  for (int32_t f = 4; f < 6010; ++f) dest.Update();
  EXPECT_FALSE(dest.IsEnd()) << "only the manager stops it";
  for (int32_t i = 0; i < 34; ++i) EXPECT_EQ(s->m_pColours[i].w, 0.0f) << i;
}

TEST_F(StraightBeam, TheManagerMakesBothAndTheBeamsModelIsLeftOutWhenMissing) {
  Start();
  const VtgVector at{0, 0, 0, 1};
  auto* beam = dynamic_cast<CTEffectStraightBeam*>(mng->CreateEffect(132, &at, nullptr));
  ASSERT_NE(beam, nullptr);
  EXPECT_EQ(beam->GetModel(), nullptr);
  EXPECT_NE(dynamic_cast<CTEffectBeamDest*>(mng->CreateEffect(133, &at, nullptr)), nullptr);
  beam->OnHook6();
  // Five updates use up the beam's countdown, so the manager removes it and the ring is the one
  // effect left. The beam pointer must not be used after this loop.
  for (int32_t f = 0; f < 5; ++f) mng->Update();
  EXPECT_EQ(mng->CountEffects(), 1u);
}

TEST_F(MultiLocus, BothTargetsOfEveryRibbonAreRandomAfterInit) {
  // A fixed seed makes the draws the same on each run. The sums must be above 0 to catch a target
  // left at its zero start, and the two targets must differ, so a ribbon has somewhere to move
  // from its first update.
  etest2::SeedRandomFor(21);
  const VtgVector at{0, 0, 0, 1};
  CTEffectMultiLocus fx(&at);
  for (int32_t i = 0; i < CTEffectMultiLocus::kRibbons; ++i) {
    const auto& r = fx.GetRibbon(i);
    for (const VtgVector* t : {&r.previousTarget, &r.target}) {
      EXPECT_GT(t->x + t->y + t->z, 0.0f) << i;
      for (float c : {t->x, t->y, t->z}) {
        EXPECT_GE(c, 0.0f);
        EXPECT_LT(c, 0.7f);
      }
    }
    EXPECT_NE(r.previousTarget.x, r.target.x) << i;
    EXPECT_GE(r.period, 2);
    EXPECT_LE(r.period, 4);
  }
}

TEST_F(MultiLocus, TheCentreCirclesTheOriginOnceIn36FramesAndTheFirstFrameIsClean) {
  etest2::SeedRandomFor(22);
  const VtgVector at{0, 0, 0, 1};
  CTEffectMultiLocus fx(&at);
  fx.Update();
  for (int32_t i = 0; i < CTEffectMultiLocus::kRibbons; ++i) {
    const CTSpriteParticle* s = fx.GetRibbon(i).trail.GetSprite();
    ASSERT_NE(s, nullptr);
    for (int32_t v = 0; v < s->m_nVertexCount; ++v) {
      const VtgVector& p = s->m_pPositions[v];
      ASSERT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) << i << " " << v;
    }
    const auto& r = fx.GetRibbon(i);
    // With equal positions the first trail piece has no length, so the ribbon does not streak in
    // from a stale point. That zero length is also why the vertices are checked for NaN.
    EXPECT_EQ(r.previousPosition.x, r.position.x) << "it starts where it first is";
  }
  for (int32_t f = 2; f <= 36; ++f) {
    fx.Update();
    if (f == 9) {
      // The circle has radius 25 and turns 10 degrees per update: after 9 updates the angle is 90
      // and x is 25, and after 36 it is back at x = 0, z = 25.
      EXPECT_NEAR(fx.GetCentre().x, 25.0f, 1e-4f);
    }
    // Every head stays within the 0.7 cube above the centre.
    for (int32_t i = 0; i < CTEffectMultiLocus::kRibbons; ++i) {
      const VtgVector& p = fx.GetRibbon(i).position;
      ASSERT_GE(p.x - fx.GetCentre().x, 0.0f);
      ASSERT_LT(p.y - fx.GetCentre().y, 0.7f);
    }
  }
  EXPECT_NEAR(fx.GetCentre().x, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(fx.GetCentre().z, 25.0f);
}

TEST_F(MultiLocus, EndsSixteenUpdatesAfterTheLastEndRequest) {
  const VtgVector at{0, 0, 0, 1};
  CTEffectMultiLocus fx(&at);
  for (int32_t f = 0; f < 40; ++f) ASSERT_EQ(fx.Update(), 0);
  fx.OnHook6();
  for (int32_t f = 0; f < 5; ++f) fx.Update();
  // A second request during the countdown sets it back to 16 rather than letting the first run
  // out, so the end comes 16 updates after this call, not 11.
  fx.OnHook6();
  EXPECT_EQ(fx.GetEndCountdown(), 16);
  for (int32_t f = 1; f <= 16; ++f) ASSERT_EQ(fx.Update(), f == 16 ? 1 : 0) << f;
  // The ribbons reached their lengths.
  EXPECT_EQ(fx.GetRibbon(0).trail.GetCount(), 16);
  // Ribbons have different maximum lengths, 16 for the first and 3 for the fifth. The 40 updates
  // before the first request are more than enough to fill both.
  EXPECT_EQ(fx.GetRibbon(4).trail.GetCount(), 3);
}

}  // namespace
