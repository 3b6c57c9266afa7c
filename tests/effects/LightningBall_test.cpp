// The lightning ball: the bolts' reach and widths, the angle wrap, the
// jitter's bounds, the glow, the anchor and the order of the draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/Random.h"
#include "effects/skills/CTEffectInazumaBall.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SeededRandom.h"

namespace {

using LightningBall = etest2::Effects;

// Checks a ball of lightning bolts around a centre, from the single bolt's geometry up to the
// whole effect. The ball keeps an animation per bolt and turns it into angles, distances and a
// width; the bolt builds jittered points from these and writes them to a sprite strip. Random
// draws feed both the aiming and the jitter, so tests that depend on them seed the generator
// first. The centre is read through the creator's pointer on each update, so that vector has to
// outlive the ball.
float Length(const VtgVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST_F(LightningBall, BoltsReachAQuarterToFiveSixthsOfTheRadiusWithWidthsFromAThirtieth) {
  // For radius 10 the bolts run from 10 / 4 = 2.5 to 10 x 5 / 6 = 8.33, and the half width lies
  // between 10 / 30 and 10 / 15. Radius 5 halves all four.
  const struct {
    float radius, start, end, widthLo, widthHi;
  } cases[] = {{10, 2.5f, 25.0f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f}, {5, 1.25f, 25.0f / 6.0f, 1.0f / 6.0f, 1.0f / 3.0f}};
  for (const auto& c : cases) {
    etest2::SeedRandomFor(7);
    VtgVector centre{0, 0, 0, 0};
    CTEffectInazumaBall ball(&centre);
    // The constructor has already drawn widths for radius 10, from 1/3 to 2/3. With radius 5 these
    // must be replaced by the first update, since the upper limit is then 1/3.
    ball.SetRadius(c.radius);
    // 70 updates exceed the longest period of 59, so every bolt is aimed again at least once and
    // its new values are checked too.
    for (int32_t f = 0; f < 70; ++f) {
      ball.Update();
      for (int32_t k = 0; k < CTEffectInazumaBall::kBolts; ++k) {
        const CTEffectInazumaBall::BoltAnim& a = ball.GetAnim(k);
        ASSERT_FLOAT_EQ(a.startDist, c.start) << c.radius;
        ASSERT_FLOAT_EQ(a.endDist, c.end) << c.radius;
        ASSERT_GE(a.width, c.widthLo) << c.radius;
        ASSERT_LT(a.width, c.widthHi) << c.radius;
        ASSERT_GE(a.period, 30);
        ASSERT_LE(a.period, 59);
        ASSERT_LT(a.frame, a.period);
        CTEffectInazumaBolt& b = ball.GetBolt(k);
        ASSERT_NEAR(Length(b.GetStart()), c.start, 1e-4f) << c.radius;
        ASSERT_NEAR(Length(b.GetEnd()), c.end, 1e-4f) << c.radius;
        // The strip is as wide as the animation's half width on both sides
        // (seen along z, every segment has a side).
        const CTSpriteParticle* s = b.GetSprite();
        // Vertices 0 and 1 are the two edges of the strip at its first point, so their distance is
        // the full width, twice the half width.
        const VtgVector d{s->m_pPositions[0].x - s->m_pPositions[1].x, s->m_pPositions[0].y - s->m_pPositions[1].y,
                          s->m_pPositions[0].z - s->m_pPositions[1].z, 0};
        // A first segment running almost along z has no usable direction in x and y, so its width
        // is not checked.
        if (std::hypot(b.GetPoint(1).x - b.GetPoint(0).x, b.GetPoint(1).y - b.GetPoint(0).y) > 1e-3f) {
          ASSERT_NEAR(Length(d), 2.0f * a.width, 1e-4f);
        }
      }
    }
  }
}

TEST_F(LightningBall, AnglesAreKeptWithinHalfATurn) {
  // A full turn is taken off or added only beyond the limits: 403 becomes 43 and -181 becomes 179,
  // while 180 and -180 both stay as they are.
  const struct {
    float in, kept;
  } cases[] = {{181, -179}, {-181, 179}, {180, 180}, {-180, -180}, {359, -1}, {403, 43}, {-45, -45}};
  CTEffectInazumaBolt bolt;
  for (const auto& c : cases) {
    bolt.SetParams(c.in, c.in, c.in, 1, 2, 0.5f);
    for (int32_t axis = 0; axis < 3; ++axis) EXPECT_FLOAT_EQ(bolt.GetAngles()[axis], c.kept) << c.in;
  }
  // 181 and -179 are the same bolt.
  bolt.SetParams(181, 20, 30, 2, 8, 0.5f);
  // The generator is seeded once for two builds, so their jitter differs. The ends still agree,
  // because GetEnd gives the aimed end without jitter.
  etest2::SeedRandomFor(3);
  bolt.BuildPoints();
  const VtgVector a = bolt.GetEnd();
  bolt.SetParams(-179, 20, 30, 2, 8, 0.5f);
  bolt.BuildPoints();
  EXPECT_FLOAT_EQ(a.x, bolt.GetEnd().x);
  EXPECT_FLOAT_EQ(a.y, bolt.GetEnd().y);
  EXPECT_FLOAT_EQ(a.z, bolt.GetEnd().z);
}

TEST_F(LightningBall, TheFirstPointSitsOnTheStartAndTheJitterGrowsOutwardsWithinItsBound) {
  CTEffectInazumaBolt bolt;
  const float startDist = 2, endDist = 9;
  // A quarter of the length 7 is 1.75, and the last of the points 0 to 6 gets 6/7 of that, so the
  // bound is 1.5. Point 0 gets none.
  const float bound = (endDist - startDist) * 0.25f * 6.0f / 7.0f;
  float widest = 0;
  etest2::SeedRandomFor(11);
  for (int32_t round = 0; round < 200; ++round) {
    // The multipliers scatter the directions over the rounds; round 5, for instance, gives ax =
    // 185 - 180 = 5.
    const float ax = float(round * 37 % 360) - 180, ay = float(round * 53 % 360) - 180, az = float(round * 11 % 360);
    bolt.SetParams(ax, ay, az, startDist, endDist, 0.4f);
    bolt.SetAnchor(3, -4, 5);
    bolt.BuildPoints();
    const VtgVector &s = bolt.GetStart(), &e = bolt.GetEnd(), &p0 = bolt.GetPoint(0), &p6 = bolt.GetPoint(6);
    // Exact equality is meant here: the first point is the start plus the anchor, with no jitter
    // added. GetStart itself leaves the anchor out.
    ASSERT_EQ(p0.x, s.x + 3.0f) << round;
    ASSERT_EQ(p0.y, s.y - 4.0f) << round;
    ASSERT_EQ(p0.z, s.z + 5.0f) << round;
    // The jitter lies in the bolt's own x-z plane: none along the bolt.
    const VtgVector d{p6.x - e.x - 3.0f, p6.y - e.y + 4.0f, p6.z - e.z - 5.0f, 0};
    // The end lies endDist away from the origin, so this division gives a vector of length one and
    // the dot product below measures the jitter along the bolt.
    const VtgVector along{e.x / endDist, e.y / endDist, e.z / endDist, 0};
    ASSERT_NEAR(d.x * along.x + d.y * along.y + d.z * along.z, 0.0f, 1e-4f) << round;
    // Per axis of that plane at most the bound, so the whole offset at most
    // bound x sqrt 2.
    ASSERT_LE(Length(d), bound * std::sqrt(2.0f) + 1e-4f) << round;
    widest = std::fmax(widest, Length(d));
  }
  // Guards against a jitter that stays within its bound only because it is far too small.
  EXPECT_GT(widest, bound * 0.9f);
}

TEST_F(LightningBall, TheGlowComesOnTheFirstUpdateAndOnlySetStyleMakesAnother) {
  VtgVector centre{1, 2, 3, 0};
  // Made on the heap so that the test can delete it and then look at the flags of its sprites.
  auto* ball = new CTEffectInazumaBall(&centre);
  EXPECT_EQ(ball->GetGlow(), nullptr);
  ball->Update();
  CTSpriteParticle* glow = ball->GetGlow();
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->m_nMatrixMode, CTSpriteParticle::kMatrixBillboard);
  EXPECT_TRUE(glow->m_nFlags & 0x20);
  for (int32_t f = 0; f < 5; ++f) {
    ball->Update();
    ASSERT_EQ(ball->GetGlow(), glow);
    // Trembles by at most 0.15 about a square of the radius.
    ASSERT_NEAR(glow->m_pPositions[0].x, -10.0f, 0.15f);
    ASSERT_NEAR(glow->m_pPositions[3].y, 10.0f, 0.15f);
    // Both corners tremble by the same amount, so the square shifts but stays 20 wide, twice the
    // default radius of 10.
    ASSERT_FLOAT_EQ(glow->m_pPositions[3].x - glow->m_pPositions[0].x, 20.0f);
  }
  ball->SetStyle(112);
  CTSpriteParticle* second = ball->GetGlow();
  EXPECT_NE(second, glow);
  // The glow it replaced does not linger on screen.
  EXPECT_EQ(glow->m_nFlags, 0u);
  // The pointer has to be fetched now, as the bolt cannot be asked for it once the ball is
  // deleted.
  CTSpriteParticle* strip = ball->GetBolt(15).GetSprite();
  delete ball;
  EXPECT_EQ(second->m_nFlags, 0u);
  EXPECT_EQ(strip->m_nFlags, 0u);
}

TEST_F(LightningBall, TheCreatorsVectorMovesEverythingOnTheNextUpdateAndSetAnchorWritesIntoIt) {
  VtgVector centre{0, 0, 0, 0};
  CTEffectInazumaBall ball(&centre);
  ball.Update();
  // The ball is not told of this change; it sees it because it kept the vector's address.
  centre = {100, -50, 20, 0};
  ball.Update();
  EXPECT_FLOAT_EQ(ball.GetGlow()->m_vPosition.x, 100.0f);
  for (int32_t k = 0; k < CTEffectInazumaBall::kBolts; ++k) {
    CTEffectInazumaBolt& b = ball.GetBolt(k);
    ASSERT_FLOAT_EQ(b.GetPoint(0).x, b.GetStart().x + 100.0f);
    ASSERT_FLOAT_EQ(b.GetPoint(0).y, b.GetStart().y - 50.0f);
  }
  // The ball was given a vector it may write to, so the new anchor goes straight into centre,
  // before any update.
  ball.SetAnchor(7, 8, 9);
  EXPECT_FLOAT_EQ(centre.x, 7.0f);
  EXPECT_FLOAT_EQ(centre.z, 9.0f);
  ball.Update();
  EXPECT_FLOAT_EQ(ball.GetGlow()->m_vPosition.y, 8.0f);

  // A vector it may only read is never written: the ball moves to its own.
  const VtgVector fixed{1, 1, 1, 0};
  CTEffectInazumaBall reader(&fixed);
  reader.SetAnchor(5, 5, 5);
  reader.Update();
  EXPECT_FLOAT_EQ(fixed.x, 1.0f);
  EXPECT_FLOAT_EQ(reader.GetGlow()->m_vPosition.x, 5.0f);
}

TEST_F(LightningBall, EachBoltIsReaimedAfterItsPeriodAndSweepsBetweenItsAngles) {
  etest2::SeedRandomFor(5);
  VtgVector centre{0, 0, 0, 0};
  CTEffectInazumaBall ball(&centre);
  // A copy, not a reference, because the update that aims the bolt again overwrites the animation.
  const CTEffectInazumaBall::BoltAnim first = ball.GetAnim(0);
  for (int32_t f = 1; f < first.period; ++f) {
    ball.Update();
    ASSERT_EQ(ball.GetAnim(0).frame, f);
    const float t = float(f) / float(first.period);
    for (int32_t axis = 0; axis < 3; ++axis) {
      float want = float(first.angleTo[axis]) * t + float(first.angleFrom[axis]) * (1 - t);
      // One subtraction is enough: the start angle is 0 to 359 and the sweep adds at most 44, so
      // the largest value is 403. The smallest is -45, which needs no wrap.
      if (want > 180) want -= 360;
      ASSERT_NEAR(ball.GetBolt(0).GetAngles()[axis], want, 1e-3f) << f;
    }
  }
  // This is update number first.period, the one that starts a new sweep with its frame back at 0.
  ball.Update();
  const CTEffectInazumaBall::BoltAnim& next = ball.GetAnim(0);
  EXPECT_EQ(next.frame, 0);
  for (int32_t axis = 0; axis < 3; ++axis) {
    EXPECT_GE(next.angleTo[axis] - next.angleFrom[axis], -45);
    EXPECT_LE(next.angleTo[axis] - next.angleFrom[axis], 44);
  }
}

TEST_F(LightningBall, DrawsInTheOrderOfConstructionTwiceOverThenThePointsThenTheGlow) {
  etest2::SeedRandomFor(9);
  VtgVector centre{0, 0, 0, 0};
  CTEffectInazumaBall ball(&centre);
  const RandomState after = SaveRandomState();

  // The same draws by hand: every bolt aimed twice over, each a period,
  // three angle pairs and a width.
  etest2::SeedRandomFor(9);
  CTEffectInazumaBall::BoltAnim want[CTEffectInazumaBall::kBolts];
  // The second round overwrites the first, so only its values are compared. The first still
  // matters, because it moves the generator on.
  for (int32_t round = 0; round < 2; ++round)
    for (auto& a : want) {
      // The order of the calls must match the constructor's, or every later value shifts. The sum
      // gives periods of 30 to 59.
      a.period = int32_t(GetRandom(30)) + 30;
      for (int32_t axis = 0; axis < 3; ++axis) {
        a.angleFrom[axis] = int32_t(GetRandom(360));
        a.angleTo[axis] = a.angleFrom[axis] + int32_t(GetRandom(90)) - 45;
      }
      a.width = GetRandomFloat(10.0f / 30.0f) + 10.0f / 30.0f;
    }
  for (int32_t k = 0; k < CTEffectInazumaBall::kBolts; ++k) {
    const auto& got = ball.GetAnim(k);
    EXPECT_EQ(got.period, want[k].period) << k;
    EXPECT_EQ(got.angleFrom[2], want[k].angleFrom[2]) << k;
    EXPECT_EQ(got.angleTo[1], want[k].angleTo[1]) << k;
    EXPECT_EQ(got.width, want[k].width) << k;
  }
  const RandomState mine = SaveRandomState();
  // Equal generator states show that the constructor made no draws beyond these, which the
  // compared values alone would not reveal.
  EXPECT_EQ(std::memcmp(&after, &mine, sizeof after), 0);

  // An update with no bolt re-aimed: two draws per point, then two for the
  // glow's tremble.
  ball.Update();
  const RandomState updated = SaveRandomState();
  RestoreRandomState(after);
  // Each of a bolt's seven points takes two draws, even the first, whose jitter comes out as zero.
  // Only the number of calls matters here, so their results are dropped.
  for (int32_t i = 0; i < CTEffectInazumaBall::kBolts * 7 * 2 + 2; ++i) GetRandomFloat(1.0f);
  const RandomState byHand = SaveRandomState();
  EXPECT_EQ(std::memcmp(&updated, &byHand, sizeof updated), 0);
}

TEST_F(LightningBall, TheManagerMakesItAndAStopEndsIt) {
  Start();
  const VtgVector at{0, 0, 0, 1};
  CTEffect* e = mng->CreateEffect(127, &at, nullptr);
  ASSERT_NE(dynamic_cast<CTEffectInazumaBall*>(e), nullptr);
  // 100 updates go well past the longest period of 59, so aiming the bolts again does not count as
  // an end.
  for (int32_t f = 0; f < 100; ++f) ASSERT_EQ(e->Update(), 0);
  EXPECT_FALSE(e->IsEnd());
  e->Stop();
  // The end shows at once after Stop, without another update.
  EXPECT_TRUE(e->IsEnd());
}

}  // namespace
