// What the particles ask of the field (which sits above them): whether one
// exists and lets 3D particles move, the effects' enabled and paused state,
// the camera's projection, the ground and water below a point, and what
// striking particles ask: the map's attack, a segment test on the map, the
// screen shake and whether this is ad-hoc play. The
// field implements it and the start-up binds it; while nothing is bound
// there is no field.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

struct ParticleGroundHit {
  VtgVector point{};
  VtgVector normal{0.0f, -1.0f, 0.0f, 0.0f};
};

class CMParticleWorld {
 public:
  virtual ~CMParticleWorld() = default;
  virtual bool HasField() = 0;
  // True while the field's second object list holds an entry.
  virtual bool SecondListBusy() = 0;
  virtual bool EffectsEnabled() = 0;
  virtual bool EffectsPaused() = 0;
  // Screen x and y from the centre and the depth; false without a view.
  virtual bool WorldToScreen(const VtgVector& world, int32_t* x, int32_t* y, float* depth) = 0;
  // The ground (or, with water set, the water surface) below a point.
  virtual bool GroundBelow(const VtgVector& at, bool water, ParticleGroundHit* hit) = 0;
  // The player's position, null without one.
  virtual const VtgVector* PlayerPosition() = 0;
  // The field's map number, -1 without a field.
  virtual int32_t MapNumber() = 0;
  // A screen-grab draw asks for this frame to be captured to the scratch area.
  virtual void RequestScreenGrab() = 0;
  // A sphere attack made as the player's (record value, attack kind and
  // mode); true when it struck a record.
  virtual bool AttackSphereAsPlayer(const VtgVector& at, int32_t value, int32_t kind, int32_t mode, float radius) = 0;
  // True when the segment meets the field's records of the mask; the
  // contact point and the face's unit normal into contact when given.
  virtual bool MapSegmentHit(const VtgVector& start, const VtgVector& vector, uint32_t mask, ParticleGroundHit* contact = nullptr) = 0;
  // A sphere record that follows the matrix (in guest memory), in the
  // field's hit list, marked 0x200 and struck for by the map's main object;
  // null without a field. It ends through CMActorHits::RemoveSphere.
  virtual void* AddFlyingRecord(const VtgMatrix* at, uint8_t kind, float radius) = 0;
  // The yaw of the actor whose record last struck the record; false when
  // no actor did.
  virtual bool StrikerYaw(void* record, float* yaw) = 0;
  // The map's main object's current attack (kind and id).
  virtual void SetMapAttack(int32_t kind, int32_t id) = 0;
  // A fireball's after-image: a flat disc flying on along the velocity.
  virtual void LeaveAfterImage(const VtgVector& at, const VtgVector& velocity) = 0;
  // True, and the slot held for the frames, when the field's sound cooldown
  // slot was free.
  virtual bool TakeSoundCooldown(int32_t slot, uint8_t frames) = 0;
  virtual void ShakeCamera(float amplitude, float phase, float step) = 0;
  virtual bool AdhocPlay() = 0;
  // The map's own area attack: a sphere (radius in w) with an attack power
  // and a hit type; true when it struck something.
  virtual bool MapAttackSphere(const VtgVector& sphere, int32_t power, int32_t hitType) = 0;
  // The player is dead or has put the sword away: the health bars fade out.
  virtual bool PlayerDown() = 0;
};

// No field: nothing is there, nothing is struck and every request does
// nothing; the particles still step and draw. It stands in while nothing is
// bound, and a world that has only part of a field answers the rest from it.
class CMParticleNoField : public CMParticleWorld {
 public:
  bool HasField() override { return false; }
  bool SecondListBusy() override { return false; }
  bool EffectsEnabled() override { return true; }
  bool EffectsPaused() override { return false; }
  bool WorldToScreen(const VtgVector&, int32_t*, int32_t*, float*) override { return false; }
  bool GroundBelow(const VtgVector&, bool, ParticleGroundHit*) override { return false; }
  const VtgVector* PlayerPosition() override { return nullptr; }
  int32_t MapNumber() override { return -1; }
  void RequestScreenGrab() override {}
  bool AttackSphereAsPlayer(const VtgVector&, int32_t, int32_t, int32_t, float) override { return false; }
  bool MapSegmentHit(const VtgVector&, const VtgVector&, uint32_t, ParticleGroundHit*) override { return false; }
  void* AddFlyingRecord(const VtgMatrix*, uint8_t, float) override { return nullptr; }
  bool StrikerYaw(void*, float*) override { return false; }
  void SetMapAttack(int32_t, int32_t) override {}
  void LeaveAfterImage(const VtgVector&, const VtgVector&) override {}
  bool TakeSoundCooldown(int32_t, uint8_t) override { return true; }  // no field, no cooldown slots
  void ShakeCamera(float, float, float) override {}
  bool AdhocPlay() override { return false; }
  bool MapAttackSphere(const VtgVector&, int32_t, int32_t) override { return false; }
  bool PlayerDown() override { return false; }
};

// Null: no field.
void SetParticleWorld(CMParticleWorld* world);
CMParticleWorld* GetParticleWorld();  // never null
