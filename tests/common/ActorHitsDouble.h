// The hit registry's answers the actors' and particles' tests leave alone:
// no record is found, struck or made, a hold is the record itself, and every
// change asked of a record is recorded in `calls`. A test answers the
// registry's core (spheres, queries, attacks) itself.
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/CMActorHits.h"

class CMActorHitsDouble : public CMActorHits {
 public:
  void* AttackSphereRecord(void*, uint32_t, const CTActorAttack&) override { return nullptr; }
  void* FindNearby(void*, uint32_t, float, float*) override { return nullptr; }
  void SetKind(void*, uint8_t kind) override { calls.Add("SetKind(%u)", kind); }
  uint8_t GetKind(void*) override { return 0; }
  void SetTouchedBy(void*, uint8_t kind) override { calls.Add("SetTouchedBy(%u)", kind); }
  void* HoldRecord(void* record) override { return record; }
  void* HeldRecord(void* hold) override { return hold; }
  void DropHold(void*) override {}
  void* AddModel(const VtgMatrix*, uint8_t, void*, const void*, float) override { return nullptr; }
  void SetPartner(void*, void*) override { calls.Add("SetPartner"); }
  CMCallLog calls;
};

// For a test that keeps its own records (spheres, flags, owners) and attacks:
// a record carries no attack, hit point, owner status, handler or matrix,
// a capsule strikes nothing and every query of the registry finds nothing.
class CMQuietActorHitsDouble : public CMActorHitsDouble {
 public:
  uint8_t GetAttackKind(void*) override { return 0; }
  uint8_t GetTouchedBy(void*) override { return 0; }
  float GetAttackPower(void*) override { return 0.0f; }
  void SetAttackPower(void*, float) override {}
  uint8_t GetAttackByte(void*) override { return 0; }
  void GetHitPoint(void*, float out[4]) override { out[0] = out[1] = out[2] = out[3] = 0.0f; }
  int32_t GetKindClass(void*) override { return 0; }
  CTCharStatus* GetOwnerStatus(void*) override { return nullptr; }
  void SetHitHandler(void*, CTActorHitHandler) override {}
  int32_t AttackCapsule(void*, uint32_t, const CTActorAttack&) override { return 0; }
  const VtgMatrix* GetOwnerMatrix(void*) override { return nullptr; }
  void SetOwnerMatrix(void*, const VtgMatrix*) override {}
  int32_t QuerySpheres(void*, uint32_t, CTActorSphereVisit, void*) override { return 0; }
  int32_t SphereQuery(void*, int32_t, uint32_t, const VtgVector&, float, CTActorContact*) override { return 0; }
  int32_t QuerySegment(void*, uint32_t, const VtgVector&, const VtgVector&) override { return 0; }
  int32_t SweepSphere(void*, uint32_t, const VtgVector&, const VtgVector&, float* fraction) override {
    *fraction = 1.0f;
    return 0;
  }
};
