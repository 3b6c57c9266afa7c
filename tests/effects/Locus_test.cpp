// The locus trail: growing, the collapsed tail, the fade to its end, a still
// head and the colours Setup derives.
#include <gtest/gtest.h>

#include "effects/CTEffectLocus.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"

namespace {

using Locus = etest2::Effects;

// Feeds a trail two head points per frame and checks the segments it keeps and the strip it writes
// to its sprite. Setup fixes the length and colours first; each Update then pushes the current
// heads in at segment 0 and moves older ones back. After StartFade the trail shortens until it
// reports its end.
TEST_F(Locus, GrowsOneSegmentAFrameAndTheTailSitsOnTheLastVisiblePoint) {
  CTEffectLocus trail;
  VtgVector a{1, 1, 1, 1}, b{1, 1, 1, 1};
  trail.Setup(8, &a, &b);
  for (int32_t f = 1; f <= 3; ++f) {
    trail.SetHeadA(float(f), 0, 0);
    trail.SetHeadB(float(f), 1, 0);
    trail.Update();
  }
  EXPECT_EQ(trail.GetCount(), 3);
  // Segment 0 holds the newest head, segment 2 the first.
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(trail.GetSegment(i).positionA.x, float(3 - i)) << i;
    EXPECT_FLOAT_EQ(trail.GetSegment(i).positionB.y, 1.0f) << i;
  }
  const CTSpriteParticle* s = trail.GetSprite();
  // The unused segments all sit on the oldest point, x = 1, so the rest of the strip has no area
  // and nothing of it shows.
  for (int32_t i = 3; i < 16; ++i) {
    EXPECT_FLOAT_EQ(trail.GetSegment(i).positionA.x, 1.0f) << i;
    EXPECT_FLOAT_EQ(s->m_pPositions[2 * i].x, 1.0f) << i;
    EXPECT_FLOAT_EQ(s->m_pPositions[2 * i + 1].y, 1.0f) << i;
  }
  // Twelve updates in all against a length of 8 show that the count stops at the length.
  for (int32_t f = 4; f <= 12; ++f) trail.Update();
  EXPECT_EQ(trail.GetCount(), 8);
}

TEST_F(Locus, AFadeEndsTheTrailAfterAsManyFramesAsItIsLong) {
  CTEffectLocus trail;
  VtgVector a{1, 0, 0, 1}, b{1, 0, 0, 1};
  trail.Setup(8, &a, &b);
  for (int32_t f = 0; f < 10; ++f) trail.Update();
  ASSERT_EQ(trail.GetCount(), 8);
  trail.StartFade();
  // IsEnd is asked before each update, so the trail must still be alive after seven fading updates
  // and ended after the eighth.
  for (int32_t f = 1; f <= 8; ++f) {
    EXPECT_FALSE(trail.IsEnd()) << f;
    trail.Update();
  }
  EXPECT_TRUE(trail.IsEnd());
  // An update after the end must leave the count at 0 and not take it lower.
  trail.Update();
  EXPECT_EQ(trail.GetCount(), 0);
}

TEST_F(Locus, AStillHeadGivesOneLineThatKeepsTheGradient) {
  CTEffectLocus trail;
  VtgVector a{1, 0, 0, 1}, b{0, 0, 1, 1};
  trail.Setup(16, &a, &b);
  // 20 updates fill all 16 segments, so every one holds the same pair of heads.
  for (int32_t f = 0; f < 20; ++f) {
    trail.SetHeadA(5, 0, 0);
    trail.SetHeadB(5, 2, 0);
    trail.Update();
  }
  const CTSpriteParticle* s = trail.GetSprite();
  for (int32_t i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(s->m_pPositions[2 * i].x, 5.0f) << i;
    EXPECT_FLOAT_EQ(s->m_pPositions[2 * i + 1].y, 2.0f) << i;
  }
  // Alpha falls from the head to the tail.
  for (int32_t i = 1; i < 16; ++i) EXPECT_LT(s->m_pColours[2 * i].w, s->m_pColours[2 * i - 2].w) << i;
  // Each segment has two vertices, so index 30 is the first vertex of segment 15, the tail, which
  // keeps an alpha of 1/15.
  EXPECT_FLOAT_EQ(s->m_pColours[30].w, 1.0f / 15);
}

TEST_F(Locus, SetupInvertsTheCallersColoursInPlace) {
  const struct {
    bool same;
    // Inverting turns {1, 0, 0} into {0, 1, 1} and leaves alpha alone. When both pointers name the
    // same vector it is inverted twice and ends as it began, and segment 1 then gets the opposite
    // colour from the other case.
    VtgVector after, segment1;
  } cases[] = {{false, {0, 1, 1, 1}, {1, 0, 0, 1}}, {true, {1, 0, 0, 1}, {0, 1, 1, 1}}};
  for (const auto& c : cases) {
    CTEffectLocus trail;
    VtgVector a{1, 0, 0, 1}, b{1, 0, 0, 1};
    trail.Setup(16, &a, c.same ? &a : &b);
    const VtgVector* got[] = {&a, &trail.GetSegment(1).colourA, &trail.GetSegment(1).colourB};
    const VtgVector* want[] = {&c.after, &c.segment1, &c.segment1};
    for (int32_t j = 0; j < 3; ++j) {
      EXPECT_FLOAT_EQ(got[j]->x, want[j]->x) << c.same << j;
      EXPECT_FLOAT_EQ(got[j]->y, want[j]->y) << c.same << j;
      EXPECT_FLOAT_EQ(got[j]->z, want[j]->z) << c.same << j;
      EXPECT_FLOAT_EQ(got[j]->w, want[j]->w) << c.same << j;
    }
    if (!c.same) {
      // The second vector is passed only in this case, and it is changed in place like the first.
      EXPECT_FLOAT_EQ(b.y, 1.0f);
    }
  }
}

}  // namespace
