// The burst bolt: the fade steps, the delay, and the head's walk.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Random.h"
#include "effects/CTEffectBurstBolt.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"

namespace {

using BurstBolt = etest2::Effects;

// With a life of 4, the first four updates keep the given alpha of 0.7. The bolt reports its end
// on the update that brings alpha to 0, here the tenth.
TEST_F(BurstBolt, HoldsFullColourForItsLifeThenFadesInQuarterSteps) {
  CTEffectBurstBolt bolt;
  const VtgVector start{0, 0, 0, 1}, dir{1, 0, 0, 0}, colour{1, 1, 1, 0.7f};
  bolt.Setup(&start, &dir, &colour, 4, 0);
  // The fade counts down from 1, not from 0.7, in steps of a quarter of the colour's alpha: 0.7 /
  // 4 = 0.175. So frame 5 is brighter than the hold (0.825), and the sixth step, which would give
  // -0.05, is held at 0.
  const float alpha[] = {0.7f, 0.7f, 0.7f, 0.7f, 0.825f, 0.65f, 0.475f, 0.3f, 0.125f, 0.0f};
  const CTSpriteParticle* s = bolt.GetSprite();
  for (int32_t f = 0; f < 10; ++f) {
    bolt.Update();
    EXPECT_NEAR(s->m_pColours[2].w, alpha[f], 1e-5f) << f + 1;
    EXPECT_NEAR(s->m_pColours[5].w, alpha[f], 1e-5f) << f + 1;
    // The ends stay transparent.
    EXPECT_EQ(s->m_pColours[0].w, 0.0f);
    EXPECT_EQ(s->m_pColours[7].w, 0.0f);
    EXPECT_EQ(bolt.IsEnd(), f == 9) << f + 1;
  }
}

TEST_F(BurstBolt, TheDelayHoldsItStill) {
  CTEffectBurstBolt bolt;
  const VtgVector start{3, 4, 5, 1}, dir{0, 1, 0, 0}, colour{1, 1, 1, 1};
  bolt.Setup(&start, &dir, &colour, 4, 9);
  // A delay of 9 swallows nine updates whole: the frame count stays 0 and the head stays at the
  // start's y of 4. The tenth update takes the first step, 4 + 4 = 8.
  for (int32_t f = 0; f < 9; ++f) {
    bolt.Update();
    ASSERT_EQ(bolt.GetFrame(), 0) << f;
    ASSERT_FLOAT_EQ(bolt.GetPoint(0).position.y, 4.0f) << f;
    ASSERT_FLOAT_EQ(bolt.GetSprite()->m_pPositions[0].y, 0.0f) << f;
  }
  bolt.Update();
  EXPECT_EQ(bolt.GetFrame(), 1);
  EXPECT_FLOAT_EQ(bolt.GetPoint(0).position.y, 8.0f);
}

TEST_F(BurstBolt, TheHeadStepsFourAlongAndAtMostFourAsideAndTheTrailFollows) {
  CTEffectBurstBolt bolt;
  SeedRandom();
  float widest = 0;
  // Looking along z, a bolt along x wanders along y.
  const VtgVector start{0, 0, 0, 1}, dir{2, 0, 0, 0}, colour{1, 1, 1, 1};
  // The direction has length 2 but the head still advances 4 a frame, so only its heading counts.
  // The life of 100 keeps the fade out of these 30 frames.
  bolt.Setup(&start, &dir, &colour, 100, 0);
  VtgVector heads[3];
  for (int32_t f = 0; f < 30; ++f) {
    const VtgVector before = bolt.GetPoint(0).position;
    bolt.Update();
    const VtgVector& head = bolt.GetPoint(0).position;
    ASSERT_FLOAT_EQ(head.x - before.x, 4.0f) << f;
    ASSERT_LE(std::fabs(head.y - before.y), 4.0f) << f;
    // The limit of 4 alone would also pass for a straight bolt, so the widest side step is kept
    // and checked after the loop.
    widest = std::fmax(widest, std::fabs(head.y - before.y));
    ASSERT_FLOAT_EQ(head.z, 0.0f) << f;
    // Three earlier heads are needed before the comparison. At f = 3 the head is at x = 16 and
    // points 1 to 3 are at 12, 8 and 4.
    if (f >= 3) {
      for (int32_t j = 1; j < 4; ++j) ASSERT_FLOAT_EQ(bolt.GetPoint(j).position.x, heads[j - 1].x) << f;
    }
    heads[2] = heads[1], heads[1] = heads[0], heads[0] = head;
  }
  EXPECT_GT(widest, 1.0f);  // it does zigzag
}

}  // namespace
