// A character status that keeps its type and level and records the resets
// asked of it: the status of the scene code's recording actors
// (tests/common/ValObjStandIn.h).
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/CTStatusView.h"

class CTCharStatusStandIn final : public CTStatusView {
 public:
  uint32_t GetType() override { return type; }
  uint8_t GetLevel() override { return level; }
  void ClearDeathless() override {
    flags &= ~0x2000u;
    if (log) log->Add("%sClearDeathless()", prefix);
  }
  void Init(uint32_t newType, int32_t variant) override {
    type = newType;
    if (log) log->Add("%sInit(%u,%d)", prefix, newType, variant);
  }
  uint32_t type = 1;
  uint8_t level = 1;
  uint32_t flags = 0x2000;
  CMCallLog* log = nullptr;
  const char* prefix = "";  // names the owner in a shared log
};
