// What the thrown sword does to the owner of the record it strikes: it sticks
// in a gate seal, the boss of kind 91 or an actor that takes it, bounces off
// a target that refuses it, and flies on past anything else.
#pragma once

#include <cstdint>

#include "field/DiscOwner.h"
#include "field/PropTarget.h"
#include "vtg/VtgMath.h"

class CTHitObj;

namespace field {

class CTSwordProp;

// A large enemy as the sword sees it: the field's enemy slots answer the
// lookup by default.
class CTSwordBoss : public CTPropTarget {
 public:
  virtual int32_t GetStatusKind() = 0;
  virtual uint32_t GetLargeEnemyFlags() = 0;
  // The node the boss's slot query names.
  virtual int8_t QuerySlot(int32_t slot) = 0;
};
using SwordBossLookup = CTSwordBoss* (*)(void* ownerObject);
// Null puts the enemy slots' lookup back.
void SetSwordBossLookup(SwordBossLookup lookup);

inline constexpr int32_t kSwordBossKind = 91;
inline constexpr uint32_t kBossRefusesSword = 0x800;      // large-enemy record
inline constexpr uint32_t kHitRefusesSword = 0x04000000;  // any struck record

enum class SwordStrike : int32_t { kFliesOn, kSticks, kBounces };

// The owner of a struck record, sorted.
struct StruckTarget {
  SwordStrike outcome = SwordStrike::kFliesOn;
  bool seal = false;
  const VtgMatrix* sealMatrix = nullptr;  // the seal's, once it has one
  CTSwordBoss* boss = nullptr;
  CTPropTarget* follow = nullptr;  // an actor's body, when its record names the node
  VtgVector position{0, 0, 0, 1};
};
StruckTarget SortSwordStrike(CTHitObj* struck);

// Sorts the strike and leaves the props: a stuck sword tells the thrower.
// The flight goes on only when the outcome is kFliesOn.
SwordStrike StrikeWithSword(CTHitObj* struck, CTDiscOwner* thrower, const VtgVector& at, const VtgVector& drift,
                            float yaw, CTSwordProp** made = nullptr);

}  // namespace field
