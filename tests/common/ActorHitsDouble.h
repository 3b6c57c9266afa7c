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
