// STAND-IN (enemies): no attack hits until the large enemies bind their own.
#pragma once

#include "particles/AreaAttacker.h"

class AreaAttackerStandIn final : public AreaAttacker {
 public:
  CTHitObj* AttackSphere(const void*, const VtgVector&, int32_t, int32_t, float, int32_t) override {
    return nullptr;
  }
};

AreaAttackerStandIn& GetAreaAttackerStandIn();
