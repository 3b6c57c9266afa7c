// The player's status as the event commands reach it (iface/CMEventStatus.h).
#pragma once

#include "iface/CMEventStatus.h"

class CTCharStatus;

class CMEventStatusImp final : public CMEventStatus {
 public:
  explicit CMEventStatusImp(CTCharStatus* status) : status_(status) {}
  void NotifyEquipChanged() override;
  void HealFully() override;
  int32_t GetLevel() override;
  int32_t GetElementLevel(int32_t byte) override;
  void LearnElement(int32_t byte) override;
  int32_t GiveReward(int32_t number, int32_t count) override;
  int32_t GetChainLength(int32_t global) override;
  int32_t GetPouchItem(int32_t entry) override;
  void ConfiscateTechnique() override;
  int32_t GetConfiscatedTechnique() override;
  void ReturnConfiscatedTechnique() override;
  void SetStatus(CTCharStatus* status) { status_ = status; }

 private:
  CTCharStatus* status_;
};

// The live player status (GetPlayerStatus) behind the interface; null while
// there is none.
CMEventStatus* GetPlayerEventStatus();
