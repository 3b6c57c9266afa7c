// The ring part: its three keys, the end, a degenerate ring, the flickering
// radial texture and a ring nobody keys.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/Random.h"
#include "effects/CTEffectRing.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"

namespace {

using Ring = etest2::Effects;

TEST_F(Ring, ShowsTheMiddleKeyExactlyAndTurnsInvisibleAtTheLast) {
  CTEffectRing ring;
  ring.Create(-1, 0);
  ring.SetKey(0, 0, 0, 0, 0, 0, 0, 0, 0);
  ring.SetKey(1, 10, 10, 20, 4, 1, 0.5f, 0, 1);
  ring.SetKey(2, 30, 30, 40, 0, 0, 0, 0, 0);
  ring.SetCentre(100, 50, 0);
  for (int32_t f = 1; f <= 10; ++f) ring.Update();
  const CTSpriteParticle* s = ring.GetSprite();
  // Point 4 lies at a quarter turn: along +x.
  EXPECT_NEAR(s->m_pPositions[8].x, 110.0f, 1e-4f);
  EXPECT_NEAR(s->m_pPositions[8].y, 54.0f, 1e-4f);
  EXPECT_NEAR(s->m_pPositions[9].x, 120.0f, 1e-4f);
  EXPECT_NEAR(s->m_pPositions[9].y, 50.0f, 1e-4f);
  EXPECT_FLOAT_EQ(s->m_pColours[9].y, 0.5f);
  EXPECT_FLOAT_EQ(s->m_pColours[9].w, 1.0f);
  for (int32_t f = 11; f < 30; ++f) ring.Update();
  EXPECT_FALSE(ring.IsEnd());
  ring.Update();
  EXPECT_TRUE(ring.IsEnd());
  for (int32_t i = 0; i < 34; ++i) EXPECT_EQ(s->m_pColours[i].w, 0.0f) << i;
}

TEST_F(Ring, EqualRadiiAndNoHeightGiveACircleLine) {
  CTEffectRing ring;
  ring.Create(-1, 0);
  ring.SetKey(0, 0, 8, 8, 0, 1, 1, 1, 1);
  ring.SetKey(1, 10, 8, 8, 0, 1, 1, 1, 1);
  ring.SetKey(2, 20, 8, 8, 0, 1, 1, 1, 1);
  ring.Update();
  const CTSpriteParticle* s = ring.GetSprite();
  for (int32_t i = 0; i < 17; ++i) {
    EXPECT_FLOAT_EQ(s->m_pPositions[2 * i].x, s->m_pPositions[2 * i + 1].x) << i;
    EXPECT_FLOAT_EQ(s->m_pPositions[2 * i].y, s->m_pPositions[2 * i + 1].y) << i;
    EXPECT_FLOAT_EQ(s->m_pPositions[2 * i].z, s->m_pPositions[2 * i + 1].z) << i;
    EXPECT_NEAR(std::hypot(s->m_pPositions[2 * i].x, s->m_pPositions[2 * i].z), 8.0f, 1e-4f) << i;
  }
  // The 17th point closes the loop on the first.
  EXPECT_NEAR(s->m_pPositions[32].z, s->m_pPositions[0].z, 1e-4f);
}

TEST_F(Ring, TheFlickerTurnsTheRadialTextureBySixteenthsOfATurn) {
  SeedRandom();
  CTEffectRing ring;
  ring.Create(-1, 1);
  ring.SetUvFlicker(1);
  ring.SetKey(2, 1000, 0, 0, 0, 0, 0, 0, 0);
  const CTSpriteParticle* s = ring.GetSprite();
  std::set<int32_t> starts;
  for (int32_t f = 0; f < 200; ++f) {
    ring.Update();
    // The rim point of ring point 0, as an angle in sixteenths.
    const float a = std::atan2(s->m_pTexCoords[0].x * 2 - 1, s->m_pTexCoords[0].y * 2 - 1);
    const float sixteenths = a / (2 * 3.14159265f) * 16;
    ASSERT_NEAR(sixteenths, std::round(sixteenths), 1e-3f) << f;
    starts.insert((int32_t(std::lround(sixteenths)) + 16) % 16);
    // Every rim point follows its neighbour a sixteenth on; the centre is in the middle.
    ASSERT_FLOAT_EQ(s->m_pTexCoords[1].x, 0.5f);
    ASSERT_FLOAT_EQ(s->m_pTexCoords[32].x, s->m_pTexCoords[0].x);
  }
  EXPECT_GT(starts.size(), 8u);
}

TEST_F(Ring, ARingWithoutKeysStaysInvisibleAndEnds) {
  CTEffectRing ring;
  ring.Create(-1, 1);
  ring.Update();
  EXPECT_TRUE(ring.IsEnd());
  const CTSpriteParticle* s = ring.GetSprite();
  for (int32_t i = 0; i < 34; ++i) {
    EXPECT_EQ(s->m_pColours[i].w, 0.0f) << i;
    EXPECT_TRUE(std::isfinite(s->m_pPositions[i].x)) << i;
  }
  // Keys on one frame show the later one instead of dividing by zero.
  CTEffectRing flat;
  flat.Create(-1, 0);
  flat.SetKey(0, 5, 1, 1, 0, 1, 1, 1, 1);
  flat.SetKey(1, 5, 2, 2, 0, 1, 1, 1, 1);
  flat.SetKey(2, 9, 3, 3, 0, 1, 1, 1, 1);
  flat.Update();
  EXPECT_TRUE(std::isfinite(flat.GetSprite()->m_pPositions[0].z));
}

}  // namespace
