// The conventions the large kinds share, over a bare test kind and the kind
// field double: facing and the angle error, turns under slowed time, moves
// along a heading, gated sounds, the idle return, the attacker slot and the
// ground queries.
#include <gtest/gtest.h>

#include <cmath>

#include "KindFieldDouble.h"
#include "enemies/KindCommon.h"
#include "graphics/CTMotionPlayer.h"

namespace {

using namespace enemies;
using enemies_test::KindField;

class Bare final : public CTLargeEnemy {
 public:
  Bare() : CTLargeEnemy(nullptr, nullptr, nullptr, nullptr, 0) {}
  void Think() override {}
  void OnHit() override {}
};

TEST(KindCommon, TheYawTowardAPointFacesIt) {
  const VtgVector from{3, 0, -2, 0};
  const struct {
    float dx, dz;
  } cases[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-2, 0.001f}, {-2, -0.001f}};
  for (const auto& c : cases) {
    const float yaw = YawToward(from, {from.x + c.dx, 5, from.z + c.dz, 0});
    EXPECT_GT(yaw, -kKindPi - 1e-6f);
    EXPECT_LE(yaw, kKindPi + 1e-6f);
    const VtgVector f = FacingDirection(yaw);
    const float l = std::sqrt(c.dx * c.dx + c.dz * c.dz);
    EXPECT_NEAR(f.x, c.dx / l, 1e-5f) << c.dx << "," << c.dz;
    EXPECT_NEAR(f.z, c.dz / l, 1e-5f) << c.dx << "," << c.dz;
    // Moving forward goes the way the yaw faces.
    EXPECT_NEAR(std::cos(HeadingOfYaw(yaw)), f.x, 1e-5f);
    EXPECT_NEAR(std::sin(HeadingOfYaw(yaw)), f.z, 1e-5f);
  }
}

TEST(KindCommon, AngleErrorIsSignedAndWrapped) {
  KindField f;
  Bare e;
  f.player.at = {0, 0, -10, 0};  // straight ahead of yaw 0
  const struct {
    float yaw, error;
  } cases[] = {{0, 0}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {3.0f, -3.0f}, {-3.0f, 3.0f}};
  for (const auto& c : cases) {
    SetYaw(e, c.yaw);
    EXPECT_NEAR(AngleError(e), c.error, 1e-5f) << c.yaw;
  }
  // Across the seam the short way round.
  f.player.at = {0.5f, 0, 10, 0};
  SetYaw(e, 3.1f);
  const float err = AngleError(e);
  EXPECT_LT(std::fabs(err), 0.2f);
  // The sense record reads the yaw from the position's w.
  SetYaw(e, 7.0f);
  EXPECT_FLOAT_EQ(e.position.w, e.rotation.y);
  EXPECT_NEAR(e.rotation.y, 7.0f - 2 * kKindPi, 1e-5f);
}

TEST(KindCommon, TurnsAreClampedAndSlowedTime) {
  KindField f;
  Bare e;
  f.player.at = {-10, 0, 0, 0};  // yaw pi/2 faces it: error +pi/2 from 0
  SetYaw(e, 0);
  TurnTowardTarget(e, 0.2f, 0.1f);
  EXPECT_NEAR(Yaw(e), 0.1f, 1e-6f);
  SetYaw(e, 0);
  TurnTowardTarget(e, 0.02f, 0.1f);
  EXPECT_NEAR(Yaw(e), 0.02f * kKindHalfPi, 1e-6f);

  TimeSlowFlag = 1;
  SetYaw(e, 0);
  TurnTowardTarget(e, 0.2f, 0.1f);
  TimeSlowFlag = 0;
  EXPECT_NEAR(Yaw(e), 0.002f, 1e-7f);
  EXPECT_FLOAT_EQ(SlowFactor(e), 1.0f);
}

TEST(KindCommon, MovesFollowTheHeadingAndTheFacing) {
  KindField f;
  Bare e;
  MoveAlong(e, kKindHalfPi, 2.0f);
  EXPECT_NEAR(e.position.x, 0, 1e-6f);
  EXPECT_NEAR(e.position.z, 2, 1e-6f);
  SetYaw(e, kKindHalfPi);  // faces -x
  MoveForward(e, 3.0f);
  EXPECT_NEAR(e.position.x, -3, 1e-5f);
  MoveForward(e, -1.0f);  // backwards
  EXPECT_NEAR(e.position.x, -2, 1e-5f);
}

TEST(KindCommon, AGatedSoundClosesItsGateForFourFrames) {
  KindField f;
  const VtgVector at{0, 0, 0, 0};
  EXPECT_TRUE(GatedSe(125, 2, at));
  EXPECT_EQ(f.world.gates[10], 4);
  EXPECT_FALSE(GatedSe(126, 2, at));
  EXPECT_TRUE(GatedSe(127, 1, at));  // other gates stay open
  for (int i = 0; i < 3; ++i) f.world.Tick();
  EXPECT_FALSE(GatedSe(128, 2, at));
  f.world.Tick();
  EXPECT_TRUE(GatedSe(129, 2, at));
  EXPECT_EQ(f.sound.played, (std::vector<int32_t>{125, 127, 129}));
  // Ungated sounds always play.
  KindSe(130, at);
  KindSe(130, at);
  EXPECT_EQ(f.sound.Count(130), 2);
}

TEST(KindCommon, IdleReturnAndTheAttackerSlot) {
  KindField f;
  Bare e;
  for (int i = 0; i < 50; ++i) {
    e.state = 9;
    e.m_cSense.m_nTimer = 33;
    IdleReturn(e, 6);
    EXPECT_EQ(e.state, 1u);
    EXPECT_EQ(e.m_cSense.m_nTimer, 0);
    EXPECT_GE(e.m_cSense.m_nInterval, 5);
    EXPECT_LE(e.m_cSense.m_nInterval, 14);
  }
  GetEnemyState().attackerCount = 2;
  e.m_cSense.m_bAttacking = 1;
  ReleaseAttacker(e);
  ReleaseAttacker(e);  // only the slot held is given back
  EXPECT_EQ(GetEnemyState().attackerCount, 1u);
  EXPECT_EQ(e.m_cSense.m_bAttacking, 0);
}

TEST(KindCommon, GroundQueriesAskForFloorsAndTheShakeReachesTheField) {
  KindField f;
  Bare e;
  CTActorContact c{};
  EXPECT_TRUE(GroundSupport(e, kKindMapMask, {0, -14.85f, 0, 0}, 15, &c));
  EXPECT_EQ(f.hits.sphereQueryKinds.back(), 1);
  EXPECT_FALSE(GroundSupport(e, kKindMapMask, {0, -16, 0, 0}, 15, &c));
  f.hits.ground = enemies_test::Ground::kSlope;
  ASSERT_TRUE(GroundRay(e, kKindMapMask, {10, -30, 0, 0}, {0, 1, 0, 0}, &c));
  EXPECT_NEAR(c.point[1], -std::tan(10.0f * kKindPi / 180) * 10, 1e-4f);
  EXPECT_EQ(f.hits.groundMasks.back(), kKindMapMask);
  CameraShake(2.5f, 0, 1.0f);
  ASSERT_EQ(f.field.shakes.size(), 1u);
  EXPECT_FLOAT_EQ(f.field.shakes[0].amplitude, 2.5f);
  ASSERT_NE(CameraEyePosition(), nullptr);
  EXPECT_FLOAT_EQ(CameraEyePosition()->z, 100);
}

}  // namespace
