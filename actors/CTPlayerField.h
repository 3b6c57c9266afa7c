// What the player asks of the field it walks in: the searches of its hit
// registry, the ground below it, the look targets, the talk hand-over and
// the field's activation and light state. The field binds its own; unbound,
// every answer is "nothing there" and every request does nothing.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

namespace actors {

class CTValObj;

class CTPlayerField {
 public:
  virtual ~CTPlayerField() = default;

  // The searches take the searcher's own sphere (left out) and answer a
  // sphere of the registry (null for none) and its centre.
  // The nearest sphere of the kind mask within maxDistance.
  virtual void* FindNearby(void* self, uint32_t mask, float maxDistance, VtgVector* centre) = 0;
  // The nearest one within maxDistance in front of the facing yaw.
  virtual void* FindNearbyInCone(void* self, uint32_t mask, float maxDistance, float facing) = 0;
  // The aim of a throw or a turn: a target in the cone in front of origin.
  virtual bool FindInCone(void* self, const VtgVector& origin, uint32_t mask, VtgVector* position) = 0;
  // The ground under point with the attribute mask: its height (y grows
  // downward); false when there is none.
  virtual bool GroundBelow(uint32_t mask, const VtgVector& point, float* y) = 0;
  // The head of the nearest object in the field's target ranges within
  // maxDistance of point; null when none.
  virtual const VtgVector* NearestTargetHead(const VtgVector& point, float maxDistance) = 0;
  // The camera heading the pad's directions turn by.
  virtual float ListenerYaw() = 0;
  virtual int32_t MapNumber() = 0;
  // The effect manager's scene byte (the map-24 ledge jump's cue).
  virtual bool SceneFlagSet() = 0;
  // The game flow starts the talk of the partner's status id (bit 31 clear).
  virtual void StartTalk(uint32_t partnerId) = 0;

  // The activation scene of an element beast and the lights it dims.
  virtual int32_t GetActivationMode() = 0;
  virtual void SetActivationMode(int32_t mode) = 0;
  virtual void SetActivationFade(float a, float b) = 0;
  // The light vector and colour: their saved copies back, or scaled ones.
  virtual void RestoreLights() = 0;
  virtual void ScaleLights(float factor) = 0;
};

// The bound field, or the unbound answers.
CTPlayerField* GetPlayerField();
void SetPlayerField(CTPlayerField* field);  // null unbinds

}  // namespace actors
