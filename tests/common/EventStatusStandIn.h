// The player's status for event tests that run without the status rules:
// plain values a test sets, and a record of what was asked. A test binds it
// with BindEventStatus(GetEventStatusStandIn).
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/CMEventStatus.h"

class CMEventStatusStandIn final : public CMEventStatus {
 public:
  void NotifyEquipChanged() override {
    if (log) log->Add("status.NotifyEquipChanged()");
  }
  void HealFully() override {
    if (log) log->Add("status.HealFully()");
  }
  int32_t GetLevel() override { return level; }
  int32_t GetElementLevel(int32_t byte) override { return byte >= 0 && byte < 5 ? elementLevel[byte] : 0; }
  void LearnElement(int32_t byte) override {
    if (log) log->Add("status.LearnElement(%d)", byte);
    if (byte >= 0 && byte < 5 && elementLevel[byte] == 0) elementLevel[byte] = 1;
  }
  int32_t GiveReward(int32_t number, int32_t count) override {
    if (log) log->Add("status.GiveReward(%d,%d)", number, count);
    return rewardResult;
  }
  int32_t GetChainLength(int32_t global) override {
    if (log) log->Add("status.GetChainLength(%d)", global);
    return global >= 0 && global < 64 ? chainLength[global] : 0;
  }
  int32_t GetPouchItem(int32_t entry) override { return entry >= 0 && entry < 30 ? pouch[entry] : -1; }
  void ConfiscateTechnique() override {
    if (log) log->Add("status.ConfiscateTechnique()");
    if (toConfiscate) confiscated = toConfiscate;
  }
  int32_t GetConfiscatedTechnique() override { return confiscated; }
  void ReturnConfiscatedTechnique() override {
    if (log) log->Add("status.ReturnConfiscatedTechnique()");
    confiscated = 0;
  }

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

// The one stand-in of a test program.
inline CMEventStatus* GetEventStatusStandIn() {
  static CMEventStatusStandIn standIn;
  return &standIn;
}
