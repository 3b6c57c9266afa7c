// The small flyer: its swoop window and age, one strike per swoop, and the
// fall after a hit with the wings still until it takes off again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "FlyerFixture.h"
#include "enemies/EnemyState.h"
#include "enemies/kinds/CTEnemyBas.h"

namespace {

using enemies::CTEnemyBas;
using enemies_test::FlyerTest;

// Each test makes its flyer through the factory, lets the first frame set it up, then runs it
// frame by frame and watches its state: 1 in flight, 2 after a hit, 4 in the swoop. A swoop or a
// fall has to end in state 1 again. Near returns null when the factory fails, so callers assert on
// it before use.
class Bas : public FlyerTest {
 protected:
  CTEnemyBas* Near() {
    CTEnemyBas* e = Create<CTEnemyBas>(0x4d, {0, -12, 10, 0});
    if (!e) return nullptr;
    Frame(e);  // set-up
    return e;
  }
};

TEST_F(Bas, TheFactoryMakesItWithItsBodyAndShadow) {
  CTEnemyBas* e = Near();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->state, 1u);
  EXPECT_EQ(e->status->Type(), 0x4d);
  ASSERT_NE(e->m_pHitObj, nullptr);
  EXPECT_FLOAT_EQ(field->hits.GetRadius(e->m_pHitObj), 2.0f);
  EXPECT_TRUE(field->hits.GetFlags(e->m_pHitObj) & 0x200);
  ASSERT_NE(e->m_pShadow.Get(), nullptr);
  EXPECT_EQ(e->m_bCounted, 1);
}

TEST_F(Bas, SwoopsOnlyWhenOldEnoughAndInsideTheStepWindow) {
  const struct {
    // The last case starts 40 frames past 1024, to try the window at a high frame count as well as
    // a low one.
    uint32_t frame, age;
  } cases[] = {{0, 0}, {200, 0}, {200, 400}, {300, 400}, {100, 0}, {1024 + 40, 160}};
  for (const auto& c : cases) {
    CTEnemyBas* e = Near();
    ASSERT_NE(e, nullptr);
    SCOPED_TRACE(std::to_string(c.frame) + "/" + std::to_string(c.age));
    e->m_nAge = c.age;
    // open: the first frame at which both the age and the window allow it.
    uint32_t open = 0, swoopAt = 0;
    // A fatal failure inside the helper only leaves the helper, so this wrapper is needed to stop
    // the test before it reads open and swoopAt.
    ASSERT_NO_FATAL_FAILURE(CheckSwoopWindow(e, c.frame, e->m_nAge, 0x180, -12, 1400, &open, &swoopAt));
    EXPECT_LT(swoopAt, open + 40);
    EXPECT_EQ(e->m_cSense.m_bAlwaysAttack, 1);
    EXPECT_EQ(enemies::GetEnemyState().attackerCount, 0u);  // it never counts itself
  }
}

TEST_F(Bas, ASwoopStrikesAtMostOnceAndNeverWhileHeld) {
  const struct {
    bool hold, strike;
    int attacks;  // -1: more than one
  } cases[] = {{false, true, 1}, {false, false, -1}, {true, true, 0}};
  for (const auto& c : cases) {
    CTEnemyBas* e = Near();
    ASSERT_NE(e, nullptr);
    world.holding = c.hold;
    hits.strike = c.strike;
    hits.attacks.clear();
    // The swoop is entered directly, without waiting for its window. m_bSwoopHit at 1 means the
    // strike is still to be had; a miss leaves it for the next frame, which is why the second case
    // records several attacks.
    e->state = 4, e->m_nStep = 0, e->m_bSwoopHit = 1, e->m_fClimb = -0.8f, e->m_fMoveSpeed = 1.0f;
    bool hitStop = false;
    for (int i = 0; i < 150 && e->state == 4; ++i) {
      Frame(e, 100.0f);
      // The hit stop is short and would be over by the end of the loop, so it is caught on the
      // frame it shows.
      hitStop = hitStop || e->m_nHitStop == 1;
    }
    EXPECT_EQ(e->state, 1u);
    if (c.attacks >= 0) {
      EXPECT_EQ(int(hits.attacks.size()), c.attacks) << c.hold << c.strike;
    } else {
      EXPECT_GT(hits.attacks.size(), 1u);
    }
    for (const auto& a : hits.attacks) {
      EXPECT_EQ(a.type, 1u);
      EXPECT_FLOAT_EQ(a.radius, 2.0f);
    }
    EXPECT_EQ(hitStop, c.strike && !c.hold);
    // The sound count runs on across the cases, so the expected total is the case's index plus
    // one: one cry for each swoop, even a held one.
    EXPECT_EQ(field->sound.Count(97), int(&c - cases) + 1);  // the swoop cry
    // The hold is released so that the next flyer's set-up frame runs free.
    world.holding = false;
  }
}

TEST_F(Bas, AHitDropsItToTheGroundWingsStillUntilItTakesOff) {
  CTEnemyBas* e = Near();
  ASSERT_NE(e, nullptr);
  Hit(e, 1, 0.5f);
  int landed = -1, tookOff = -1;
  bool stillWhileLying = true;
  for (int i = 0; i < 300 && tookOff < 0; ++i) {
    Frame(e);
    if (landed < 0 && e->state == 2 && e->position.y == 0.0f) landed = i;
    // The wings are checked only below step 31, as they may start beating before the state goes
    // back to 1.
    if (landed >= 0 && e->state == 2 && e->m_nStep < 31 && e->motion->GetSpeed() != 0.0f) stillWhileLying = false;
    if (landed >= 0 && e->state == 1) tookOff = i;
  }
  ASSERT_GE(landed, 0);
  ASSERT_GE(tookOff, 0);
  EXPECT_TRUE(stillWhileLying);
  // The time on the ground varies, so only its range is held: 30 to 82 frames from landing to
  // flight.
  EXPECT_GE(tookOff - landed, 30);
  EXPECT_LE(tookOff - landed, 82);
  EXPECT_EQ(e->m_cSense.m_nInterval, 15);
}

TEST_F(Bas, KilledItLeavesWithItsDrops) {
  CTEnemyBas* e = Near();
  ASSERT_NE(e, nullptr);
  int frames = 0;
  ExpectItLeavesWithItsDrop(e, &frames);
}

}  // namespace
