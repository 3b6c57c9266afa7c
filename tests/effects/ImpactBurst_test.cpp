// The impact bursts: what ends each of them, and their pieces following the
// point.
#include <gtest/gtest.h>

#include "core/Random.h"
#include "effects/CTEffectBurstBolt.h"
#include "effects/CTEffectKeyQuad.h"
#include "effects/CTEffectRing.h"
#include "effects/skills/CTEffectImpactBurst.h"
#include "particles/CTEffectEmitter.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SeededRandom.h"

namespace {

// Checks when three impact bursts report their end and whether their parts follow a moving point.
// SetUp supplies endless emitter records, so no emitter runs out by itself; a test either clears
// an emitter's active flag or calls Start() again without records. The bursts are given the
// address of the shared point, which has to stay alive and may be changed between updates.
class ImpactBurst : public etest2::Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    Start({Endless(102), Endless(106), Endless(87)});
  }
  VtgVector at{10, 20, 30, 1};
};

TEST_F(ImpactBurst, TheGroundStrikeEndsWithItsEmitterEvenBeforeItsDisc) {
  auto* strike = dynamic_cast<CTEffectStrikeGround*>(mng->CreateEffect(131, &at, nullptr));
  ASSERT_NE(strike, nullptr);
  ASSERT_NE(strike->GetOwnEmitter(), nullptr);
  for (int32_t f = 0; f < 3; ++f) ASSERT_EQ(strike->Update(), 0);
  // Clearing the flag by hand plays the part of an emitter that has finished. The disc is still
  // running at that moment, so the end reported next can only come from the emitter.
  strike->GetOwnEmitter()->m_bActive = 0;
  EXPECT_FALSE(strike->GetDisc()->IsEnd());
  EXPECT_EQ(strike->Update(), 1);
}

TEST_F(ImpactBurst, WithoutAnEmitterRecordOnlyThePartsDecide) {
  Start();
  auto* strike = dynamic_cast<CTEffectStrikeGround*>(mng->CreateEffect(131, &at, nullptr));
  ASSERT_NE(strike, nullptr);
  EXPECT_EQ(strike->GetOwnEmitter(), nullptr);
  EXPECT_EQ(strike->Update(), 1);
  auto* bomb = dynamic_cast<CTEffectWaterBomb*>(mng->CreateEffect(129, &at, nullptr));
  ASSERT_NE(bomb, nullptr);
  // Starts at 1 because the update that ends the loop is not counted by the increment; frames is
  // then the number of updates made, capped at 100.
  int32_t frames = 1;
  while (bomb->Update() == 0 && frames < 100) ++frames;
  // The ring runs to its last key at frame 40.
  EXPECT_GE(frames, 40);
  EXPECT_LT(frames, 100);
  EXPECT_TRUE(bomb->GetRing()->IsEnd());
}

TEST_F(ImpactBurst, TheThunderBurstOutlivesItsLastBolt) {
  // The bolts' waits are random, so several seeds are tried to meet different arrangements.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    etest2::SeedRandomFor(seed);
    CTEffectThunderBurst burst(&at);
    // With the emitter out of the way, only the bolts and the disc can hold the burst open.
    burst.GetOwnEmitter()->m_bActive = 0;
    bool latest = false;  // some bolt waits 9 frames
    int32_t f = 1;
    for (; f <= 60; ++f) {
      const int32_t r = burst.Update();
      // A bolt still at frame 0 after nine updates has not started yet, so this run contains the
      // longest wait.
      if (f == 9)
        for (int32_t b = 0; b < CTEffectThunderBurst::kBolts; ++b) latest |= burst.GetBolt(b)->GetFrame() == 0;
      bool allEnded = true;
      for (int32_t b = 0; b < CTEffectThunderBurst::kBolts; ++b) allEnded &= burst.GetBolt(b)->IsEnd();
      // Checked both ways on every frame: the burst may end neither before its last part nor later
      // than it.
      ASSERT_EQ(r == 1, allEnded && burst.GetDisc()->IsEnd()) << seed << " " << f;
      if (r == 1) break;
    }
    EXPECT_GE(f, 10) << seed;
    // Nine frames of waiting and at least ten more updates make 19.
    if (latest) {
      EXPECT_GE(f, 19) << seed;
    }
  }
}

TEST_F(ImpactBurst, MovingThePointMovesRingDiscAndBoltsOnTheNextUpdate) {
  auto* bomb = static_cast<CTEffectWaterBomb*>(mng->CreateEffect(129, &at, nullptr));
  auto* thunder = static_cast<CTEffectThunderBurst*>(mng->CreateEffect(130, &at, nullptr));
  auto* strike = static_cast<CTEffectStrikeGround*>(mng->CreateEffect(131, &at, nullptr));
  bomb->Update(), thunder->Update(), strike->Update();
  const float ringX = bomb->GetRing()->GetSprite()->m_pPositions[1].x;
  at.x += 100;
  bomb->Update(), thunder->Update(), strike->Update();
  // Compared as a difference, because a ring vertex lies away from the point.
  EXPECT_NEAR(bomb->GetRing()->GetSprite()->m_pPositions[1].x - ringX, 100.0f, 1.0f);
  EXPECT_FLOAT_EQ(thunder->GetDisc()->GetSprite()->m_vPosition.x, 110.0f);
  EXPECT_FLOAT_EQ(strike->GetDisc()->GetSprite()->m_vPosition.x, 110.0f);
  // A bolt still waiting draws at its base: the point.
  for (int32_t b = 0; b < CTEffectThunderBurst::kBolts; ++b) {
    const CTEffectBurstBolt& bolt = *thunder->GetBolt(b);
    // Only bolts that have left frame 0 are compared. Taking the bolt point's own offset from the
    // vertex leaves roughly the moved point, 10 + 100 = 110.
    if (bolt.GetFrame() == 0) continue;
    const VtgVector& v = bolt.GetSprite()->m_pPositions[0];
    EXPECT_NEAR(v.x - bolt.GetPoint(0).position.x, 110.0f, 4.1f) << b;
  }
}

}  // namespace
