// What the striking particles ask of the actors that own them: the point a
// returning blade flies to, the owner's buttons and side, its status's
// current attack, its weapon's hit record, its facing, and the catch. The
// actors implement it and the start-up binds it; while nothing is bound no
// owner answers (no weapon, no status).
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

class ParticleOwners {
 public:
  virtual ~ParticleOwners() = default;
  // The newest sample of the owner's blade ring; false without one.
  virtual bool BladePoint(const void* owner, VtgVector* out) = 0;
  virtual uint32_t HeldButtons(const void* owner) = 0;
  // 1 for the second player of a match, whose blows strike the other side.
  virtual uint8_t Side(const void* owner) = 0;
  virtual float Yaw(const void* owner) = 0;
  virtual bool HasStatus(const void* owner) = 0;
  // The status's current attack; RestoreAttack puts the actor's own back.
  virtual void SetAttack(const void* owner, int32_t kind, int32_t id) = 0;
  virtual void RestoreAttack(const void* owner) = 0;
  // The hit record of the owner's weapon, null without one, and the first
  // word of its weapon record (0x40: its blows play apart from the field).
  virtual void* WeaponHitRecord(const void* owner) = 0;
  virtual uint32_t WeaponFlags(const void* owner) = 0;
  // The blade is near: the owner gets ready; then it takes the blade back.
  virtual void PrepareBladeCatch(const void* owner) = 0;
  virtual void CatchReturningBlade(const void* owner) = 0;
};

// Null puts the unbound answers back.
void SetParticleOwners(ParticleOwners* owners);
ParticleOwners* GetParticleOwners();  // never null
