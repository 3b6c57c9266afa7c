// The field as the enemy benchmarks need it: the player standing at a point,
// facing along its w, and a camera 100 behind the origin looking ahead.
#pragma once

#include "tests/common/EnemyWorldDouble.h"
#include "vtg/VtgMath.h"

namespace benchworld {

struct SeenWorld final : CMEmptyEnemyWorldDouble {
  explicit SeenWorld(const VtgVector& at) : player(at) {}
  VtgVector player;
  VtgVector eye{0, -20, -100, 0}, dir{0, 0, 1, 0};
  const VtgVector* PlayerPosition() override { return &player; }
  float PlayerFacingYawFrom(const VtgVector& p) override { return p.w; }
  const VtgVector* CameraEye() override { return &eye; }
  const VtgVector* CameraDirection() override { return &dir; }
};

}  // namespace benchworld
