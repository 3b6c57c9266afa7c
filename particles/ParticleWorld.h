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
  // A screen-grab draw asks for this frame to be captured to the scratch area.
  virtual void RequestScreenGrab() {}
  // A sphere attack made as the player's (record value, attack kind and
  // mode); true when it struck a record.
  virtual bool AttackSphereAsPlayer(const VtgVector& at, int32_t value, int32_t kind, int32_t mode, float radius) {
    (void)at, (void)value, (void)kind, (void)mode, (void)radius;
    return false;
  }
  // True when the segment meets the field's records of the mask.
  virtual bool MapSegmentHit(const VtgVector& start, const VtgVector& vector, uint32_t mask) {
    (void)start, (void)vector, (void)mask;
    return false;
  }
  virtual void ShakeCamera(float amplitude, float phase, float step) { (void)amplitude, (void)phase, (void)step; }
  virtual bool AdhocPlay() { return false; }
};

// Null: no field.
void SetParticleWorld(CMParticleWorld* world);
CMParticleWorld* GetParticleWorld();  // never null
