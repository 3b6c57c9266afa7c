// The flying fish: its dash odds and age, the leap out of the water when
// hit, the end of a dash, the fall onto land, into water and on the map
// without a water surface, and the shared texture's colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FlyerFixture.h"
#include "enemies/CTCommonEnemy.h"
#include "enemies/EnemyState.h"
#include "enemies/KindCommon.h"
#include "enemies/kinds/CTEnemyTob.h"

namespace {

using enemies::CTEnemyTob;
using enemies_test::FlyerTest;
using enemies_test::Ground;

class Tob : public FlyerTest {
 protected:
  // Runs one frame on the new fish before handing it over, so tests set state, step, latch and
  // climb after this call, where that frame can no longer disturb them. Returns null when Create
  // does.
  CTEnemyTob* Make(const VtgVector& at, uint8_t kind = 0x4e, uint8_t variant = 0) {
    CTEnemyTob* e = Create<CTEnemyTob>(kind, at, variant);
    if (e) Frame(e);
    return e;
  }
};

TEST_F(Tob, DashesOnlyAfter60FramesAndThenOnAboutTwentyNineInAHundred) {
  std::memset(enemies::GetEnemyState().slots, 1, enemies::kAttackSlots);
  // Age 60 must give no dash at all, age 61 is the first that may. With 600 trials a true share of
  // 0.29 scatters by about 0.019, so the band from 0.22 to 0.36 leaves almost four standard
  // deviations each way.
  const struct {
    uint32_t life;
    float lo, hi;
  } cases[] = {{10, 0.0f, 0.0f}, {60, 0.0f, 0.0f}, {61, 0.22f, 0.36f}, {500, 0.22f, 0.36f}};
  for (const auto& c : cases) {
    CTEnemyTob* e = Make({0, -18, 10, 0});
    ASSERT_NE(e, nullptr);
    e->m_cSense.m_bAlerted = 1;
    int dashes = 0;
    const int trials = 600;
    for (int i = 0; i < trials; ++i) {
      // The previous Think may have left the fish in state 7, so each trial starts over from state
      // 2, with the sense timer already at its interval so that no trial is spent waiting.
      e->state = 2;
      e->m_nLife = c.life;
      e->m_cSense.m_nTimer = e->m_cSense.m_nInterval;
      e->Think();
      dashes += e->state == 7;
      if (e->state == 7) {
        EXPECT_EQ(e->m_cSense.m_bAttacking, 1);
      }
    }
    const float share = float(dashes) / trials;
    EXPECT_GE(share, c.lo) << c.life;
    EXPECT_LE(share, c.hi) << c.life;
  }
}

TEST_F(Tob, WhatAHitDoesByState) {
  // State 1 appears twice: alive the hit sends it to 3, dead to 5, so death outranks the leap. y
  // grows downwards here, which makes the climb of -3 a rise.
  const struct {
    uint32_t state;
    bool dead;
    uint32_t next;
    int32_t motion;  // -1 any
    float climb, motionSpeed;
  } cases[] = {
      {1, false, 3, 1, -3.0f, 1.0f},  // out of the water
      {6, false, 6, -1, 0.0f, 4.0f},  // the flop only quickens
      {2, true, 5, 3, 0.0f, 1.0f},    // killed in the air: it falls
      {1, true, 5, 3, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    CTEnemyTob* e = Make({0, -18, 10, 0});
    ASSERT_NE(e, nullptr);
    e->state = c.state;
    // Zeroed so that the climb checked below can only come from OnHit.
    e->m_fClimb = 0;
    if (c.dead) Kill(e);
    e->OnHit();
    EXPECT_EQ(e->state, c.next) << c.state;
    if (c.motion >= 0) {
      EXPECT_EQ(enemies::CurrentMotion(*e), c.motion) << c.state;
    }
    EXPECT_FLOAT_EQ(e->m_fClimb, c.climb) << c.state;
    EXPECT_FLOAT_EQ(e->motion->GetSpeed(), c.motionSpeed) << c.state;
  }
  // Alive in the air it is knocked back or falls, one in three.
  int falls = 0;
  // A fresh fish for each trial, as OnHit changes more than the state. Over 600 trials the share
  // scatters by about 0.019, so the tolerance of 0.07 is more than three standard deviations.
  for (int i = 0; i < 600; ++i) {
    CTEnemyTob* e = Make({0, -18, 10, 0});
    e->state = 2;
    e->OnHit();
    ASSERT_TRUE(e->state == 4 || e->state == 5);
    falls += e->state == 5;
  }
  EXPECT_NEAR(falls / 600.0f, 1.0f / 3.0f, 0.07f);
}

TEST_F(Tob, TheDashEndsOutsideItsConeOrAfter31Frames) {
  // A target ahead at z -2000 lets the dash run its full 31 frames with two strikes; one behind at
  // +2000 ends it on the first frame, yet that frame still strikes once.
  const struct {
    float targetZ;  // the fish faces -z
    int frames, strikes;
  } cases[] = {{-2000, 31, 2}, {2000, 1, 1}};
  for (const auto& c : cases) {
    CTEnemyTob* e = Make({0, -18, 0, 0});
    ASSERT_NE(e, nullptr);
    field->player.at = {0, -18, c.targetZ, 0};
    hits.strike = true;
    // The fixture's record outlives the case, so the first dash's two strikes would otherwise be
    // counted in the second.
    hits.attacks.clear();
    // Enters the dash by hand instead of through Think, whose draw would start it only now and
    // then.
    e->state = 7, e->m_nStep2 = 0, e->m_nLatch = 0, e->m_fDriveSpeed = 5.0f;
    e->motion->Play(13, 1.0f);
    int frames = 0;
    while (enemies::CurrentMotion(*e) == 13 && frames < 100) {
      // Read before Frame, which may change it: a frame that begins in hit stop does not advance
      // the dash and must not count towards the 31.
      const bool handled = e->m_nHitStop == 0;
      Frame(e, 100.0f);
      frames += handled;
    }
    EXPECT_EQ(frames, c.frames) << c.targetZ;
    EXPECT_EQ(enemies::CurrentMotion(*e), 14);
    EXPECT_EQ(int(hits.attacks.size()), c.strikes) << c.targetZ;
    hits.strike = false;
  }
}

TEST_F(Tob, AFallEndsOnTheGroundOnWaterOrAtMap61sWaterLine) {
  const struct {
    Ground ground;
    int32_t map;
    float startY, landY;
    int splashes, landSound;  // the landing sound shares gate 0 with the splash's
  } cases[] = {
      {Ground::kFlat, 0, -20, 0, 0, 1},
      {Ground::kWater, 0, -20, 0, 1, 1},
      {Ground::kNone, 61, -80, -77.1135f, 1, 0},
  };
  for (const auto& c : cases) {
    // Ground and map are set before Make, because Make already runs a frame on them.
    field->hits.ground = c.ground;
    world.map = c.map;
    CTEnemyTob* e = Make({0, c.startY, 0, 0});
    ASSERT_NE(e, nullptr);
    // Drops whatever the creation frame played, so the counts below belong to the fall alone.
    field->sound.played.clear();
    e->state = 5, e->m_nLatch = 0, e->m_fClimb = 0;
    int frames = 0;
    // The limit turns a fall that never lands into a failed state check instead of an endless
    // loop.
    while (e->state == 5 && frames < 400) {
      Frame(e, c.landY);
      ++frames;
    }
    EXPECT_EQ(e->state, 6u) << int(c.ground);
    // The landing frame's own gravity and ground probe move it by less than 0.08.
    EXPECT_NEAR(e->position.y, c.landY, 0.08f) << int(c.ground);
    EXPECT_EQ(field->sound.Count(38), c.splashes) << int(c.ground);
    EXPECT_EQ(field->sound.Count(101), c.landSound) << int(c.ground);
    EXPECT_EQ(enemies::CurrentMotion(*e), 8);
  }
}

TEST_F(Tob, AliveOnTheGroundItFlopsThenLeapsAgain) {
  CTEnemyTob* e = Make({0, 0, 0, 0});
  ASSERT_NE(e, nullptr);
  // State 6 with motion 8 is what the end of a fall leaves behind, so the flop starts here without
  // falling first.
  e->state = 6, e->m_nStep = 0;
  e->motion->Play(8, 1.0f);
  int frames = 0;
  while (e->state == 6 && frames < 300) {
    Frame(e);
    ++frames;
  }
  EXPECT_EQ(e->state, 3u);
  EXPECT_GE(frames, 61);
  EXPECT_EQ(enemies::CurrentMotion(*e), 4);
}

TEST_F(Tob, DeadOnTheGroundItFadesDropsOnceAndGoes) {
  CTEnemyTob* e = Make({0, 0, 0, 0});
  ASSERT_NE(e, nullptr);
  e->state = 6, e->m_nStep = 0;
  Kill(e);
  enemies::Blend(*e, 2, 1.0f, 0.1f, true);
  uint32_t removed = 0;
  int frames = 0;
  while (!removed && frames < 600) {
    removed = Frame(e);
    ++frames;
    EXPECT_EQ(e->state, 6u);
    // Checked on each frame of the fade, the removing one included: the guard may not run down
    // while the body is still there.
    EXPECT_GE(e->m_nHitGuard, 9);
  }
  EXPECT_EQ(removed, 1u);
  EXPECT_LE(e->alpha, 0.0f);
  // The fade takes many frames in the same state, so a single drop shows that it is not repeated
  // on each of them.
  EXPECT_EQ(world.dropped.size(), 1u);
}

// The log sink's lambda captures nothing and reaches the lines through this static list. It
// outlives the test, which therefore clears it first.
std::vector<std::string>& Logs() {
  static std::vector<std::string> lines;
  return lines;
}

TEST_F(Tob, TwoSubKindsRecolourTheSharedTextureInTurn) {
  // The cache remembers which colours the shared texture carries; a value left by an earlier fish
  // could suppress the first load.
  enemies::GetCommonColourCache().tob = 0;
  Logs().clear();
  enemies::SetEnemyLogSink([](const char* text) {
    if (std::strstr(text, "colour table")) Logs().push_back(text);
  });
  const struct {
    uint8_t kind, variant;
  } order[] = {{0x4f, 0}, {0x4e, 0}, {0x4e, 0}, {0x4f, 2}, {0x4e, 3}, {0x4f, 1}};
  // Six fish give only three loads, in the order 02, 01, 02: the texture is recoloured when the
  // wanted colours differ from the cached ones, not once for each fish.
  for (const auto& o : order) ASSERT_NE(Make({0, -18, 0, 0}, o.kind, o.variant), nullptr);
  enemies::SetEnemyLogSink(nullptr);
  ASSERT_EQ(Logs().size(), 3u);
  EXPECT_NE(Logs()[0].find("tob_02.act"), std::string::npos);
  EXPECT_NE(Logs()[1].find("tob_01.act"), std::string::npos);
  EXPECT_NE(Logs()[2].find("tob_02.act"), std::string::npos);
  EXPECT_EQ(enemies::GetCommonColourCache().tob, 1);
}

}  // namespace
