// STAND-IN (enemies): the enemies' shared record with no enemies behind it,
// recording what the field asks, until the enemies land; then this header
// and CMEnemySharedStandIn.cpp go.
#pragma once

#include "core/CMCallLog.h"
#include "iface/CMEnemyShared.h"

class CMEnemySharedStandIn final : public CMEnemyShared {
 public:
  void Reset(CTPlayer* p) override;
  void ResetColourCache() override;
  void ClearSharedMotion() override;
  void ReleaseSharedMotion() override;
  void Step() override;
  int32_t GetLiveCount() override { return liveCount; }
  CTPlayer* player = nullptr;
  uint32_t stepWord = 0;
  int32_t liveCount = 0;
  CMCallLog* log = nullptr;  // Step is not recorded: it runs every step
};

// The record GetEnemyShared answers with while nothing is bound.
CMEnemySharedStandIn* GetEnemySharedStandIn();
