// The player's status as the event commands change and question it: healing,
// element levels, rewards, the possession test's chains and pouch, and the
// confiscated technique. The status rules answer; the start-up binds them.
// While nothing is bound there is no status and the commands are ignored.
#pragma once

#include <cstdint>

class CMEventStatus {
 public:
  virtual ~CMEventStatus() = default;
  virtual void NotifyEquipChanged() = 0;
  virtual void HealFully() = 0;  // heals by the maximum HP
  virtual int32_t GetLevel() = 0;
  // The status's element level bytes 0..4 (not the script's element order).
  virtual int32_t GetElementLevel(int32_t byte) = 0;
  virtual void LearnElement(int32_t byte) = 0;
  // Non-zero when the reward was given.
  virtual int32_t GiveReward(int32_t number, int32_t count) = 0;
  // The length of the learned chain of a global chain index; 0 when it is
  // not learned or the chain table is missing.
  virtual int32_t GetChainLength(int32_t global) = 0;
  virtual int32_t GetPouchItem(int32_t entry) = 0;  // -1 outside 0..29
  virtual void ConfiscateTechnique() = 0;
  virtual int32_t GetConfiscatedTechnique() = 0;  // 0 when none is held back
  virtual void ReturnConfiscatedTechnique() = 0;
};

// The bound function answers null while the game has no player status;
// null while nothing is bound.
using CMEventStatusSource = CMEventStatus* (*)();
void BindEventStatus(CMEventStatusSource source);
CMEventStatus* GetEventStatus();
