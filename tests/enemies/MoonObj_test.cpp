// The escort object: it waits while the member carries flag 0x80000, follows
// and swings the camera, pulls a far camera back toward the player except on
// map 48, and ends when the member dies.
#include <gtest/gtest.h>

#include <cmath>

#include "EnemyWorldDouble.h"
#include "actors/CTValObj.h"
#include "enemies/CTMoonObj.h"
#include "iface/COFieldProc.h"
#include "tests/common/FieldProcDouble.h"

namespace {

using enemies::CTMoonObj;

struct FieldDouble final : COQuietFieldDouble {
  CTObj* partner = nullptr;
  CTObj* FindObjectByKind(uint32_t) override { return partner; }
};

struct Partner final : actors::CTValObj {
  Partner() : actors::CTValObj(nullptr, nullptr, nullptr, 0) {}
  bool dead = false;
  bool IsDead() override { return dead; }
};

class Escort : public ::testing::Test {
 protected:
  void SetUp() override {
    enemies::ResetEnemyState();
    world_.playerObject = &player_;
    world_.dir = &dir_;
    BindEnemyWorld(&world_);
    field_.partner = &partner_;
    SetFieldProc(&field_);
  }
  void TearDown() override {
    SetFieldProc(nullptr);
    BindEnemyWorld(nullptr);
  }
  // The eye's horizontal distance from the origin after following a while.
  float EyeRadiusOnMap(int32_t map) {
    world_.map = map;
    CTMoonObj moon(nullptr, nullptr, nullptr);
    player_.at = {0, 0, 300, 0};
    partner_.position = {20, 0, 340, 0};
    for (int i = 0; i < 30; ++i) moon.Update();
    EXPECT_EQ(moon.state, CTMoonObj::kFollow);
    return std::sqrt(world_.bossEye.x * world_.bossEye.x + world_.bossEye.z * world_.bossEye.z);
  }
  enemies_test::WorldDouble world_;
  enemies_test::PointObj player_;
  VtgVector dir_{0, 0, 1, 0};
  FieldDouble field_;
  Partner partner_;
};

TEST_F(Escort, APartnerWithFlag80000KeepsItWaiting) {
  world_.map = 17;
  CTMoonObj moon(nullptr, nullptr, nullptr);
  EXPECT_EQ(moon.alpha, 0.0f) << "never seen";
  partner_.rec.flags |= actors::AF_SHEATHED;  // its parameter flag word is the record's
  for (int i = 0; i < 5; ++i) moon.Update();
  EXPECT_EQ(moon.state, CTMoonObj::kWait);
  partner_.rec.flags &= ~actors::AF_SHEATHED;
  moon.Update();
  EXPECT_EQ(moon.state, CTMoonObj::kFollow);
  EXPECT_FLOAT_EQ(moon.m_fCamDistance, 40.0f);
  partner_.dead = true;
  EXPECT_EQ(moon.Update(), 1u) << "removed when the member dies";
  EXPECT_EQ(world_.bossCameraWord, 1);
}

TEST_F(Escort, AFarCameraIsPulledBackExceptOnMap48) {
  const float on17 = EyeRadiusOnMap(17), on80 = EyeRadiusOnMap(80), on48 = EyeRadiusOnMap(48);
  EXPECT_GT(on48, 240.0f) << "left alone";
  // Clamped to 240, then at most 0.8 of the way toward 30 beyond the player.
  EXPECT_LT(on17, on48);
  EXPECT_LT(on80, on48);
  EXPECT_LT(on17, 0.2f * 240.0f + 0.8f * 331.0f);
}

}  // namespace
