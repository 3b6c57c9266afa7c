// What the particles ask of the field (which sits above them): whether one
// exists and lets 3D particles move, the effects' enabled and paused state,
// the camera's projection, and the ground and water below a point. The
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
  // The map's own area attack: a sphere (radius in w) with an attack power
  // and a hit type; true when it struck something.
  virtual bool MapAttackSphere(const VtgVector& sphere, int32_t power, int32_t hitType) {
    (void)sphere, (void)power, (void)hitType;
    return false;
  }
  // The player is dead or has put the sword away: the health bars fade out.
  virtual bool PlayerDown() { return false; }
};

// Null: no field.
void SetParticleWorld(CMParticleWorld* world);
CMParticleWorld* GetParticleWorld();  // never null
