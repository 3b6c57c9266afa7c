// The recoveries the large kinds share, over a bare kind with numbered
// motions: backing away from the target, and the knock-down's throw, lying
// still and getting up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "KindFieldDouble.h"
#include "KindModelFixture.h"
#include "enemies/KindCommon.h"
#include "graphics/CTMotionPlayer.h"

namespace {

using namespace enemies;
using enemies_test::KindField;
using enemies_test::KindModel;

class Bare final : public CTLargeEnemy {
 public:
  explicit Bare(KindModel& m) : CTLargeEnemy(m.model, m.package.get(), nullptr, "bar", 18) {}
  void Think() override {}
  void OnHit() override {}
};

class KindRecovery : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(e.motion, nullptr); }
  KindField f;
  KindModel model{"bar.vtr", {"Bip01"}, "bar", 18};
  Bare e{model};
};

TEST_F(KindRecovery, BackingOffSpeedsUpThenSlowsToRestFacingTheTarget) {
  const struct {
    float pace, step;
  } cases[] = {{16.0f, 0.1f}, {32.0f, 0.2f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pace);
    f.player.at = {-10, 0, 0, 0};  // a quarter turn to the side of yaw 0
    SetYaw(e, 0);
    e.m_fMoveSpeed = 0;
    float timer = 0;
    int speeding = 0, slowing = 0, stopped = 0;
    for (int frame = 1; frame <= 100 && !stopped; ++frame) {
      const float before = e.m_fMoveSpeed;
      const float error = std::fabs(AngleError(e));
      switch (BackOffFrame(e, timer, c.pace, c.step)) {
        case BackOffPhase::kSpeedingUp:
          ++speeding;
          EXPECT_FLOAT_EQ(e.m_fMoveSpeed, before + c.step);
          break;
        case BackOffPhase::kSlowing:
          ++slowing;
          EXPECT_FLOAT_EQ(e.m_fMoveSpeed, before - c.step);
          EXPECT_GE(e.m_fMoveSpeed, 0.0f);
          break;
        case BackOffPhase::kStopped:
          stopped = frame;
          EXPECT_EQ(e.m_fMoveSpeed, 0.0f);
          break;
      }
      // The pace follows the speed it had, but never past 4.
      EXPECT_FLOAT_EQ(e.motion->GetSpeed(), std::fmin(c.pace * before, 4.0f)) << frame;
      EXPECT_LT(std::fabs(AngleError(e)), error + 1e-6f) << frame;
      EXPECT_FLOAT_EQ(timer, float(frame));
    }
    EXPECT_EQ(speeding, 17);
    // As far down as it went up, give or take the rounding of the steps.
    EXPECT_GE(slowing, 16);
    EXPECT_LE(slowing, 17);
    EXPECT_GT(stopped, 0);
    EXPECT_LT(std::fabs(AngleError(e)), 1.5f);  // it turned toward the target
  }
}

TEST_F(KindRecovery, AKnockDownThrowsLiesForItsTimeAndGetsUp) {
  const struct {
    uint32_t blow;
    float lieFrames;
  } cases[] = {{1, 120.0f}, {17, 240.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blow);
    e.motion->Play(c.blow, 1.0f);
    e.motion->SetPhase(0.2f);
    float timer = 99;
    // Not yet a quarter into the blow: nothing moves on.
    EXPECT_EQ(KnockDownFrame(e, timer, c.lieFrames), KnockDownStep::kNone);
    EXPECT_EQ(CurrentMotion(e), int32_t(c.blow));
    e.motion->SetPhase(0.3f);
    e.m_cSense.m_nInterval = 0;
    std::vector<KnockDownStep> steps;
    int landed = -1, rising = -1;
    for (int frame = 0; frame < 2000 && (steps.empty() || steps.back() != KnockDownStep::kStoodUp); ++frame) {
      const KnockDownStep s = KnockDownFrame(e, timer, c.lieFrames);
      if (s != KnockDownStep::kNone) steps.push_back(s);
      if (s == KnockDownStep::kThrown) {
        EXPECT_EQ(CurrentMotion(e), 3);
        EXPECT_NEAR(e.motion->GetPhase(), 0.2f, 1e-5f);
      }
      if (s == KnockDownStep::kLanded) {
        landed = frame;
        EXPECT_EQ(CurrentMotion(e), 7);
        EXPECT_EQ(timer, 0.0f);
      }
      if (rising < 0 && CurrentMotion(e) == 5) rising = frame;
      e.motion->Update();
    }
    EXPECT_EQ(steps,
              (std::vector<KnockDownStep>{KnockDownStep::kThrown, KnockDownStep::kLanded, KnockDownStep::kStoodUp}));
    // It lies still for its frames, then gets up into its idle.
    EXPECT_EQ(rising - landed, int(c.lieFrames) + 1);
    EXPECT_EQ(CurrentMotion(e), 6);
    EXPECT_GE(e.m_cSense.m_nInterval, 5);
    EXPECT_LE(e.m_cSense.m_nInterval, 14);
  }
}

}  // namespace
