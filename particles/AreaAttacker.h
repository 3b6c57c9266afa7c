// A striking particle's attack through its owning large enemy: a sphere at a
// point. The enemies implement it and the start-up binds it; while nothing
// is bound no attack hits.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

class CTHitObj;

class AreaAttacker {
 public:
  virtual ~AreaAttacker() = default;
  // The record struck, or null.
  virtual CTHitObj* AttackSphere(const void* owner, const VtgVector& at, int32_t hitType, int32_t power,
                                 float radius, int32_t flag) = 0;
  // Where the owner stands; false for an owner that is not (or no longer) one.
  virtual bool OwnerPosition(const void* owner, VtgVector* out) = 0;
  // The owner's own attacks leave the record out (its hit record's partner).
  virtual void ExcludeRecord(const void* owner, void* record) = 0;
};

// Null unbinds.
void SetAreaAttacker(AreaAttacker* attacker);
AreaAttacker* GetAreaAttacker();  // never null
