// The common enemies' program-wide record as the field drives it: cleared
// and given player 1 at field start, its colour caches and shared motion,
// the step word and the live count. The enemies implement it and the
// start-up binds it; while nothing is bound there are no enemies.
#pragma once

#include <cstdint>

class CTPlayer;

class CMEnemyShared {
 public:
  virtual ~CMEnemyShared() = default;
  // The record cleared and given the player the enemies chase.
  virtual void Reset(CTPlayer* player) = 0;
  virtual void ResetColourCache() = 0;
  // The shared motion pointer cleared before the first enemy is made.
  virtual void ClearSharedMotion() = 0;
  // The shared motion freed at field end.
  virtual void ReleaseSharedMotion() = 0;
  virtual void Step() = 0;  // the step word += 1
  virtual int32_t GetLiveCount() = 0;
};

// The bound record, or an empty one while none is bound.
CMEnemyShared* GetEnemyShared();
void BindEnemyShared(CMEnemyShared* shared);
