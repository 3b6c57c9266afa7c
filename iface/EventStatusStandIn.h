// STAND-IN (rules): the player's status for events while the status rules are
// not bound: plain values a test sets, and a record of what was asked.
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/CMEventStatus.h"

class CMEventStatusStandIn final : public CMEventStatus {
 public:
  void NotifyEquipChanged() override;
  void HealFully() override;
  int32_t GetLevel() override { return level; }
  int32_t GetElementLevel(int32_t byte) override;
  void LearnElement(int32_t byte) override;
  int32_t GiveReward(int32_t number, int32_t count) override;
  int32_t GetChainLength(int32_t global) override;
  int32_t GetPouchItem(int32_t entry) override;
  void ConfiscateTechnique() override;
  int32_t GetConfiscatedTechnique() override { return confiscated; }
  void ReturnConfiscatedTechnique() override;

  // Puts every value back and forgets the log.
  void Reset() { *this = CMEventStatusStandIn(); }

  int32_t level = 1;
  uint8_t elementLevel[5] = {};
  int32_t rewardResult = 1;
  int32_t chainLength[64] = {};  // by global chain index
  int32_t pouch[30] = {};        // item ids, 0 for an empty entry
  int32_t confiscated = 0;
  int32_t toConfiscate = 0;  // what ConfiscateTechnique holds back
  CMCallLog* log = nullptr;
};

// The one stand-in that GetEventStatus gives while nothing is bound.
CMEventStatusStandIn* GetEventStatusStandIn();
