// The effects built from the parts: the square and the landing, the shock
// wave, the boost, the fly ball and the hover rings, made by kind through
// the manager.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/CTEffectFootHover.h"
#include "effects/CTEffectKeyQuad.h"
#include "effects/CTEffectRing.h"
#include "effects/CTEffectSquare.h"
#include "effects/CTEffectZBoost.h"
#include "particles/CTEffectEmitter.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"

namespace {

// Makes effects by kind number through the manager, steps them one frame per Update, and reads
// their sprites, emitters and the manager's effect count. A test passes Start an endless emitter
// record when the effect should have an emitter, and none when it should not. That choice decides
// the lifetime of the landing and the boost: without a record they end with their quads, with one
// they outlast them. Plain squares are updated directly, without being made by the manager.
class PartEffects : public etest2::Effects {
 protected:
  // The half side and alpha the square's sprite shows.
  static void ExpectSquare(const CTSpriteParticle* s, VtgVector centre, float half, float alpha) {
    // Each corner is checked on one axis, and opposite corners bound the square from both sides,
    // so a shifted centre fails as well as a wrong size.
    EXPECT_NEAR(s->m_pPositions[0].x, centre.x + half, 1e-4f);
    EXPECT_NEAR(s->m_pPositions[3].x, centre.x - half, 1e-4f);
    EXPECT_NEAR(s->m_pPositions[1].z, centre.z + half, 1e-4f);
    EXPECT_NEAR(s->m_pPositions[2].z, centre.z - half, 1e-4f);
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(s->m_pPositions[i].y, centre.y, 1e-4f) << i;
      EXPECT_NEAR(s->m_pColours[i].w, alpha, 1e-5f) << i;
    }
  }
  // A member because effects are given its address and an emitter may follow it, so it must
  // outlive the frames a test runs.
  VtgVector at{10, 20, 30, 1};
};

TEST_F(PartEffects, TheSquaresDefaultsGrowAndFadeFromTheFirstFrame) {
  Start();
  CTEffectSquare square;
  square.Update();
  // One of eight fade steps is taken by the first update: 0.8 * 7 / 8 = 0.7.
  ExpectSquare(square.GetSprite(), {0, -10, 0, 0}, 51.25f, 0.8f * 7 / 8);
  for (int32_t f = 2; f <= 7; ++f) square.Update();
  EXPECT_FALSE(square.IsEnd());
  // The eighth update takes the last step, so the square ends and reaches alpha 0 in the same
  // frame.
  square.Update();
  EXPECT_TRUE(square.IsEnd());
  EXPECT_EQ(square.GetSprite()->m_pColours[0].w, 0.0f);
}

TEST_F(PartEffects, ADelayedSquareStaysTransparentUntilItStarts) {
  Start();
  CTEffectSquare square;
  square.SetTiming(3, 4, 0, 10, 4);
  for (int32_t f = 1; f <= 2; ++f) {
    square.Update();
    EXPECT_EQ(square.GetSprite()->m_pColours[0].w, 0.0f) << f;
  }
  // The third update is the first to show the square, at half side 10 and with none of the 0.8
  // faded yet.
  square.Update();
  ExpectSquare(square.GetSprite(), {0, 0, 0, 0}, 10, 0.8f);
}

TEST_F(PartEffects, TheLandingGrowsBelowThePositionAndEndsWithoutARecordByFrameEleven) {
  Start();
  CTEffect* e = mng->CreateEffect(125, &at, nullptr);
  ASSERT_NE(e, nullptr);
  auto* landing = static_cast<CTEffectLanding*>(e);
  EXPECT_EQ(landing->GetOwnEmitter(), nullptr);
  const CTSpriteParticle* s = landing->GetSquare()->GetSprite();
  for (int32_t f = 1; f <= 9; ++f) {
    mng->Update();
    ASSERT_EQ(mng->CountEffects(), 1u) << f;
    // The centre lies 1 below the position, 20 - 1 = 19. At frame 9 the half side is 5 + 27 = 32
    // and the alpha 0.1.
    ExpectSquare(s, {10, 19, 30, 0}, 5 + 30 * float(f) / 10, 1 - float(f) / 10);
  }
  // Frame 10 turns it transparent, and with no emitter it ends there.
  bool transparent = false;
  // The colour has to be read in this callback, because the update that turns the square
  // transparent also removes the effect, and its sprite cannot be relied on afterwards.
  mng->onEnd = [&](CTEffect* ended) {
    if (ended == e) transparent = s->m_pColours[0].w == 0.0f;
  };
  mng->Update();
  EXPECT_EQ(mng->CountEffects(), 0u);
  EXPECT_TRUE(transparent);
}

TEST_F(PartEffects, TheLandingWaitsForItsEmitter) {
  Start({Endless(103)});
  auto* landing = static_cast<CTEffectLanding*>(mng->CreateEffect(125, &at, nullptr));
  ASSERT_NE(landing, nullptr);
  ASSERT_NE(landing->GetOwnEmitter(), nullptr);
  // CreateEffect passes the caller's pointer on, so the emitter follows the very point it was
  // given, unlike CreateEffectAt, which works from a copy.
  EXPECT_EQ(landing->GetOwnEmitter()->m_pFollow, &at);
  for (int32_t f = 1; f <= 20; ++f) mng->Update();
  EXPECT_TRUE(landing->GetSquare()->IsEnd());
  // The square is finished by now, and the endless emitter alone keeps the landing counted.
  EXPECT_EQ(mng->CountEffects(), 1u);
}

TEST_F(PartEffects, TheShockWavesUnkeyedRingStaysInvisibleAndTheWaveGoesOn) {
  Start();
  CTEffect* e = mng->CreateEffectEx(123, nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  for (int32_t f = 1; f <= 50; ++f) mng->Update();
  EXPECT_EQ(mng->CountEffects(), 1u);
  auto* wave = static_cast<CTEffectShockWave*>(e);
  EXPECT_TRUE(wave->GetRing()->IsEnd());
  EXPECT_TRUE(wave->GetSquare()->IsEnd());
  // All 34 ring vertices are checked, as one with alpha left would show part of a ring that was
  // given no keys.
  for (int32_t i = 0; i < 34; ++i) EXPECT_EQ(wave->GetRing()->GetSprite()->m_pColours[i].w, 0.0f) << i;
}

TEST_F(PartEffects, TheBoostsQuadsFlashFromFrameFiftyAndItLastsWhileItsEmitterRuns) {
  Start({Endless(22)});
  auto* boost = static_cast<CTEffectZBoost*>(mng->CreateEffect(124, &at, nullptr));
  ASSERT_NE(boost, nullptr);
  EXPECT_EQ(boost->GetOwnEmitter(), nullptr);  // made on the first update
  mng->Update();
  ASSERT_NE(boost->GetOwnEmitter(), nullptr);
  const CTSpriteParticle* burst = boost->GetQuad(0)->GetSprite();
  // Starts at 2 because the update above was frame 1; after frame 50 the quads are still
  // transparent.
  for (int32_t f = 2; f <= 50; ++f) mng->Update();
  for (int32_t q = 0; q < 3; ++q) EXPECT_EQ(boost->GetQuad(q)->GetSprite()->m_pColours[0].w, 0.0f) << q;
  mng->Update();  // 51: quad 0 at full alpha, growing from 10 to 18
  EXPECT_FLOAT_EQ(burst->m_pColours[0].w, 1.0f);
  EXPECT_FLOAT_EQ(burst->m_pColours[0].z, 0.7f);
  // A third of the way from 10 to 18 after one step: 10 + 8 / 3 is about 12.67.
  EXPECT_NEAR(burst->m_pPositions[3].x, 10 + 8.0f / 3, 1e-4f);
  EXPECT_EQ(burst->m_nMatrixMode, 2);
  EXPECT_FLOAT_EQ(burst->m_vPosition.x, 10.0f);
  // A stop does not cut it short: the emitter still runs after frame 64.
  boost->Stop();
  for (int32_t f = 52; f <= 80; ++f) mng->Update();
  for (int32_t q = 0; q < 3; ++q) EXPECT_TRUE(boost->GetQuad(q)->IsEnd()) << q;
  EXPECT_EQ(mng->CountEffects(), 1u);
  // Once the emitter has run out, it ends.
  boost->GetOwnEmitter()->m_bActive = 0;
  mng->Update();
  EXPECT_EQ(mng->CountEffects(), 0u);
}

TEST_F(PartEffects, TheBoostWithoutARecordEndsWithItsQuads) {
  Start();
  ASSERT_NE(mng->CreateEffect(124, &at, nullptr), nullptr);
  // The limit of 100 makes a boost that does not end fail the test instead of hanging it.
  int32_t frames = 0;
  while (mng->CountEffects() && frames < 100) mng->Update(), ++frames;
  EXPECT_EQ(frames, 64);  // quad 2's last key is frame 63
}

TEST_F(PartEffects, TheFlyBallRunsUntilItIsStopped) {
  for (bool record : {true, false}) {
    if (record)
      Start({Endless(85)});
    else
      Start();
    auto* ball = static_cast<CTEffectFlyBall*>(mng->CreateEffect(126, &at, nullptr));
    ASSERT_NE(ball, nullptr);
    // The ball has an emitter exactly when the record was given, yet both cases must run on until
    // stopped.
    EXPECT_EQ(ball->GetOwnEmitter() != nullptr, record);
    for (int32_t f = 1; f <= 600; ++f) mng->Update();
    EXPECT_EQ(mng->CountEffects(), 1u) << record;
    EXPECT_EQ(ball->GetFrame(), 600);
    mng->StopEffect(ball);
    mng->Update();
    EXPECT_EQ(mng->CountEffects(), 0u) << record;
    // The manager is destroyed in each pass, so the run without a record does not find the one
    // from the run before.
    DestroyEffectMngImp();
  }
}

TEST_F(PartEffects, MadeAtATemporaryPointTheyFollowTheirOwnCopy) {
  Start({Endless(22), Endless(85), Endless(103)});
  for (int32_t kind : {124, 125, 126, 134}) {
    CTEffect* e;
    {
      VtgVector temporary{7, 8, 9, 1};
      e = mng->CreateEffectAt(kind, temporary);
      ASSERT_NE(e, nullptr) << kind;
      // Overwritten before it goes out of scope, so an effect that kept the pointer would be
      // likely to show -1000 instead of 7.
      temporary = {-1000, -1000, -1000, 1};
    }
    // One update is needed before looking, since the boost makes its emitter then.
    mng->Update();
    CTSpriteParticle* s = nullptr;
    CTEffectEmitter* emitter = nullptr;
    if (kind == 124) s = static_cast<CTEffectZBoost*>(e)->GetQuad(1)->GetSprite();
    if (kind == 124) emitter = static_cast<CTEffectZBoost*>(e)->GetOwnEmitter();
    if (kind == 125) emitter = static_cast<CTEffectLanding*>(e)->GetOwnEmitter();
    if (kind == 126) emitter = static_cast<CTEffectFlyBall*>(e)->GetOwnEmitter();
    if (kind == 134) s = static_cast<CTEffectFootHover*>(e)->GetRing(0)->GetSprite();
    if (kind == 125) {
      const CTSpriteParticle* square = static_cast<CTEffectLanding*>(e)->GetSquare()->GetSprite();
      // Corner 0 lies at the centre's z plus the half side after one frame: 9 + 5 + 3 = 17.
      EXPECT_FLOAT_EQ(square->m_pPositions[0].z, 9 + 5 + 3.0f);
    }
    if (s) {
      EXPECT_FLOAT_EQ(s->m_vPosition.x, 7.0f) << kind;
    }
    if (emitter) {
      ASSERT_NE(emitter->m_pFollow, nullptr) << kind;
      EXPECT_FLOAT_EQ(emitter->m_pFollow->x, 7.0f) << kind;
    }
    mng->StopEffect(e);
  }
}

class FootHover : public PartEffects {
 protected:
  CTEffectFootHover* Make() {
    Start();
    auto* hover = static_cast<CTEffectFootHover*>(mng->CreateEffect(134, &at, nullptr));
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_NE(hover, nullptr);
    return hover;
  }
};

TEST_F(FootHover, TheSpreadSlowsAsTheRingGrows) {
  CTEffectFootHover* hover = Make();
  const struct {
    int32_t frame;
    float ease, tolerance;
  } cases[] = {
      {11, 0.011f, 1e-6f}, {50, 0.39f, 0.005f}, {100, 0.74f, 0.005f}, {150, 0.94f, 0.005f}, {180, 0.98f, 0.005f}};
  size_t next = 0;
  for (int32_t f = 1; f <= 180; ++f) {
    mng->Update();
    // The cases are in ascending frame order, so one index walks through them; the check after the
    // loop proves that none was skipped.
    if (next < std::size(cases) && f == cases[next].frame) {
      EXPECT_NEAR(hover->GetRing(0)->GetKey(2).easeValue, cases[next].ease, cases[next].tolerance) << f;
      ++next;
    }
  }
  EXPECT_EQ(next, std::size(cases));
}

TEST_F(FootHover, TheFirstTenFramesOnlyFadeIn) {
  CTEffectFootHover* hover = Make();
  mng->Update();
  const CTSpriteParticle* s = hover->GetRing(0)->GetSprite();
  // The corners are copied, as the sprite's own array is rewritten by later updates.
  VtgVector first[4];
  for (int32_t i = 0; i < 4; ++i) first[i] = s->m_pPositions[i];
  // Lying flat: a unit quad turned a quarter turn about x.
  EXPECT_NEAR(first[0].z, -1.0f, 1e-5f);
  EXPECT_NEAR(first[0].y, 0.0f, 1e-5f);
  // The check comes before the update in each pass, so f counts the updates already done: at f 3
  // the alpha is 0.3 and the corners have not moved.
  for (int32_t f = 1; f <= 10; ++f) {
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(s->m_pPositions[i].x, first[i].x) << f;
      EXPECT_FLOAT_EQ(s->m_pPositions[i].z, first[i].z) << f;
      EXPECT_NEAR(s->m_pColours[i].w, float(f) / 10, 1e-5f) << f;
    }
    mng->Update();
  }
  EXPECT_FLOAT_EQ(s->m_vPosition.y, 20.0f);
}

TEST_F(FootHover, ARingRestartsOnTheUpdateItReachesFrame180AndANewOneStartsEvery30) {
  CTEffectFootHover* hover = Make();
  for (int32_t f = 0; f < 180; ++f) {
    mng->Update();
    // Ring i starts on effect frame 30 i.
    for (int32_t i = 1; i < 6; ++i)
      ASSERT_EQ(hover->GetRing(i)->GetFrame(), f >= 30 * i ? uint32_t(f - 30 * i + 1) : 0u);
  }
  EXPECT_EQ(hover->GetRing(0)->GetFrame(), 180u);
  EXPECT_FALSE(hover->GetRing(0)->IsEnd());
  mng->Update();  // effect frame 180
  // The ring goes from 180 straight to 1 and does not report an end in between, so the hover
  // itself goes on.
  EXPECT_EQ(hover->GetRing(0)->GetFrame(), 1u);
  EXPECT_FALSE(hover->GetRing(0)->IsEnd());
  EXPECT_EQ(mng->CountEffects(), 1u);
}

}  // namespace
