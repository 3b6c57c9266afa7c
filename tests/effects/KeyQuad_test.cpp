// The key quad: its interpolation, end, loop, key inheritance, ease, spin
// and the setters' bounds, read back from the sprite it writes.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/CTEffectKeyQuad.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"

namespace {

constexpr float kPi = 3.14159265f;

class KeyQuad : public etest2::Effects {
 protected:
  // Key 0 red at frame 0, key 1 blue at frame 20, twice the size and moved.
  void RedToBlue(CTEffectKeyQuad& q) {
    q.Create(-1);
    q.SetKeyFrame(0, 0);
    q.SetKeyColor(0, 1, 0, 0, 1);
    q.SetKeyFrame(1, 20);
    q.SetKeyColor(1, 0, 0, 1, 1);
    q.SetKeyScale(1, 2, 2, 1);
    q.SetKeyTranslation(1, 10, 0, 0);
    q.Play(1);
  }
  static void ExpectVertex(const CTSpriteParticle* s, int32_t i, VtgVector pos, VtgVector colour) {
    EXPECT_NEAR(s->m_pPositions[i].x, pos.x, 1e-5f) << i;
    EXPECT_NEAR(s->m_pPositions[i].y, pos.y, 1e-5f) << i;
    EXPECT_NEAR(s->m_pPositions[i].z, pos.z, 1e-5f) << i;
    EXPECT_NEAR(s->m_pColours[i].x, colour.x, 1e-5f) << i;
    EXPECT_NEAR(s->m_pColours[i].y, colour.y, 1e-5f) << i;
    EXPECT_NEAR(s->m_pColours[i].z, colour.z, 1e-5f) << i;
    EXPECT_NEAR(s->m_pColours[i].w, colour.w, 1e-5f) << i;
  }
};

TEST_F(KeyQuad, InterpolatesFromFrameOneShowsKeysExactlyAndHoldsTheLast) {
  CTEffectKeyQuad q;
  RedToBlue(q);
  const CTSpriteParticle* s = q.GetSprite();
  ASSERT_NE(s, nullptr);
  const float base[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  // Frame 1 already moves: t = 1/20.
  q.Update();
  const float t = 1.0f / 20.0f;
  for (int32_t i = 0; i < 4; ++i) {
    const float k = 1.0f + t;  // the scale from 1 to 2
    ExpectVertex(s, i, {base[i][0] * k + 10 * t, base[i][1] * k, 0, 0}, {1 - t, 0, t, 1});
  }
  for (int32_t f = 2; f <= 20; ++f) q.Update();
  for (int32_t i = 0; i < 4; ++i) ExpectVertex(s, i, {base[i][0] * 2 + 10, base[i][1] * 2, 0, 0}, {0, 0, 1, 1});
  EXPECT_FALSE(q.IsEnd());
  // From frame 21 on the last key is held and the end reported every frame.
  for (int32_t f = 21; f <= 25; ++f) {
    q.Update();
    EXPECT_TRUE(q.IsEnd()) << f;
    for (int32_t i = 0; i < 4; ++i) ExpectVertex(s, i, {base[i][0] * 2 + 10, base[i][1] * 2, 0, 0}, {0, 0, 1, 1});
  }
}

TEST_F(KeyQuad, LoopRestartsTheCounterWithoutDrawingThenGoesOnAtFrameOne) {
  CTEffectKeyQuad q;
  q.Create(-1);
  q.SetKeyFrame(0, 0);
  q.SetKeyColor(0, 0, 0, 0, 0);
  q.SetKeyFrame(1, 4);
  q.SetKeyColor(1, 1, 1, 1, 1);
  q.SetLoop(1, 0);
  q.Play(1);
  for (int32_t f = 1; f <= 4; ++f) q.Update();
  const CTSpriteParticle* s = q.GetSprite();
  EXPECT_FLOAT_EQ(s->m_pColours[0].w, 1.0f);
  q.Update();  // past the last key: back to 0, nothing drawn
  EXPECT_EQ(q.GetFrame(), 0u);
  EXPECT_FLOAT_EQ(s->m_pColours[0].w, 1.0f);
  EXPECT_FALSE(q.IsEnd());
  q.Update();
  EXPECT_EQ(q.GetFrame(), 1u);
  EXPECT_FLOAT_EQ(s->m_pColours[0].w, 0.25f);
}

TEST_F(KeyQuad, SettersWriteFromTheirKeyOnAndIgnoreKeysPastTheLast) {
  CTEffectKeyQuad q;
  q.SetKeyColor(0, 0.5f, 0.5f, 0.5f, 0.5f);
  q.SetKeyColor(2, 0.25f, 0, 0, 1);
  for (int32_t k : {0, 1}) EXPECT_FLOAT_EQ(q.GetKey(k).colour.x, 0.5f) << k;
  for (int32_t k : {2, 9, 15}) {
    EXPECT_FLOAT_EQ(q.GetKey(k).colour.x, 0.25f) << k;
    EXPECT_FLOAT_EQ(q.GetKey(k).cornerColours[3].w, 1.0f) << k;
  }
  EXPECT_TRUE(q.GetKey(0).used && q.GetKey(2).used);
  EXPECT_FALSE(q.GetKey(1).used);
  // Degrees are kept as radians.
  q.SetKeyRotation(3, 90, 0, 0);
  EXPECT_FLOAT_EQ(q.GetKey(3).rotation.x, kPi / 2);
  // Past the last key nothing changes, and the setter says so.
  Logged().clear();
  q.SetKeyColor(16, 1, 1, 1, 1);
  q.SetKeyFrame(-1, 5);
  EXPECT_FLOAT_EQ(q.GetKey(15).colour.x, 0.25f);
  EXPECT_EQ(q.GetKey(0).frame, 0);
  EXPECT_EQ(Logged().size(), 2u);
  // The ease touches its key alone and marks nothing.
  q.SetKeyEase(5, 0.1f, 0.2f);
  EXPECT_TRUE(q.GetKey(5).easeOn);
  EXPECT_FALSE(q.GetKey(5).used);
  EXPECT_FALSE(q.GetKey(6).easeOn);
}

TEST_F(KeyQuad, AnEasedKeyOvershootsUntilItsFrame) {
  CTEffectKeyQuad q;
  q.Create(-1);
  q.SetKeyFrame(0, 0);
  q.SetKeyAlpha(0, 0);
  q.SetKeyFrame(1, 4);
  q.SetKeyAlpha(1, 1);
  q.SetKeyEase(1, 0.5f, 0.5f);
  q.Play(1);
  const CTSpriteParticle* s = q.GetSprite();
  // e = 1: the start; then + 0.5 + 0.5 x e each frame, past the key from e = 2.
  const float expected[] = {0.5f, 2.0f, 4.0f, 6.5f};
  for (float a : expected) {
    q.Update();
    EXPECT_FLOAT_EQ(s->m_pColours[2].w, a);
  }
  q.Update();
  EXPECT_FLOAT_EQ(s->m_pColours[2].w, 1.0f);
  EXPECT_TRUE(q.IsEnd());
}

TEST_F(KeyQuad, ASpinWithDirectionZeroTurnsBackwardsAndStaysInOneTurn) {
  CTEffectKeyQuad q;
  q.Create(-1);
  q.SetSpin(1, 0, 1, 1, 1000, 1, 0, 0);
  const float step = -2 * kPi / 1000;
  float expected = 0;
  for (int32_t f = 1; f <= 1200; ++f) {
    q.Update();
    expected += step;
    if (expected < -kPi) expected += 2 * kPi;
    const float a = q.GetSpinAngle().x;
    ASSERT_GE(a, -kPi) << f;
    ASSERT_LE(a, kPi) << f;
    ASSERT_NEAR(a, expected, 1e-3f) << f;
    ASSERT_FLOAT_EQ(q.GetSprite()->m_vRotation.x, a);
  }
  EXPECT_EQ(q.GetSprite()->m_nMatrixMode, 1);
}

TEST_F(KeyQuad, TheVariantMovesTheWholeSpriteAndKeepsItsCorners) {
  CTEffectKeyQuadEx q;
  q.Create(-1);
  q.SetBaseCorner(0, 0, 0, 0);
  q.SetBaseCorner(2, 0, 3, 0);
  q.SetBaseCorner(3, 3, 3, 0);
  q.CentreCorners();  // centre (1, 2, 0)
  const CTSpriteParticle* s = q.GetSprite();
  EXPECT_FLOAT_EQ(s->m_pPositions[3].x, 2.0f);
  EXPECT_FLOAT_EQ(s->m_pPositions[3].y, 1.0f);
  q.SetKeyFrame(0, 0);
  q.SetKeyScale(0, 1, 1, 1);
  q.SetKeyFrame(1, 2);
  q.SetKeyScale(1, 3, 3, 3);
  q.SetKeyTranslation(1, 10, 0, 0);
  q.SetKeyCornerColor(1, 2, 0, 1, 0, 1);
  q.Play(1);
  q.Update();
  // Halfway: scale 2, translation 5, the centre offset scaled by x.
  EXPECT_FLOAT_EQ(s->m_vScale.x, 2.0f);
  EXPECT_FLOAT_EQ(s->m_vPosition.x, 5 + 1 * 2.0f);
  EXPECT_FLOAT_EQ(s->m_vPosition.y, 2 * 2.0f);
  EXPECT_FLOAT_EQ(s->m_pColours[2].x, 0.5f);
  EXPECT_FLOAT_EQ(s->m_pColours[0].x, 1.0f);
  EXPECT_FLOAT_EQ(s->m_pPositions[3].x, 2.0f);
  EXPECT_EQ(s->m_nMatrixMode, 1);
}

TEST_F(KeyQuad, DeletingTheQuadEndsItsSprite) {
  auto* q = new CTEffectKeyQuad;
  q->Create(-1);
  CTSpriteParticle* s = q->GetSprite();
  EXPECT_NE(s->m_nFlags & 0x22, 0u);
  delete q;
  EXPECT_EQ(s->m_nFlags, 0u);
}

}  // namespace
