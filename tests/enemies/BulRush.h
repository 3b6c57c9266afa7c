// The bull set straight into the run of its rush, the wind-up over.
#pragma once

#include "enemies/kinds/CTEnemyBul.h"
#include "graphics/CTMotionPlayer.h"

namespace enemies_test {

inline void StartBulRush(enemies::CTEnemyBul& e) {
  e.state = enemies::CTEnemyBul::kRush;
  e.motion->Play(9, 1.0f);
  e.m_nRun = 0;
  e.m_nStep = 0;
  e.m_nCooldown = 0;
  e.m_fMoveSpeed = 0;
}

}  // namespace enemies_test
