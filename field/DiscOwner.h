// What an effect disc asks of the actor that made it: its state, facing and
// ground, its blade for the slash waves and their release bits, its collision
// record and attacks, and its sword throw. The actors answer it once their
// states and the player land; a disc keeps its owner by reference, so an
// owner that goes is seen as gone.
#pragma once

#include <cstdint>

#include "field/CTRef.h"
#include "vtg/VtgMath.h"

class CTHitObj;

namespace field {

class CTObj;

class CTDiscOwner {
 public:
  virtual ~CTDiscOwner() = default;
  virtual int32_t GetState() = 0;
  virtual float GetYaw() = 0;
  virtual VtgVector GetGroundNormal() = 0;  // (0, 1, 0) unless the actor changed it
  virtual VtgQuat GetSlopeQuat() = 0;       // the actor's velocity four floats
  // Bit n of the actor's window release word.
  virtual bool IsReleased(int32_t bit) = 0;
  virtual void GetBladeMatrix(VtgMatrix* out) = 0;
  virtual VtgVector GetBladeDirection() = 0;
  virtual CTHitObj* GetHitRecord() = 0;  // null without one
  virtual uint8_t GetVersusSide() = 0;
  // The status's current attack kind, and the actor's current attack.
  virtual void SetAttack(int32_t kind) = 0;
  virtual void SetCurrentAttack() = 0;
  virtual uint32_t GetThrowWord() = 0;
  // The model of the sword the actor throws; null for none.
  virtual const char* GetSwordModelName() = 0;
  // The thrown sword stuck: the record it struck, the prop and the point the
  // prop sits at (the prop's own, valid while the prop lives). The stuck
  // flag goes back to 0 when the sword ends.
  virtual void SetSwordStuck(CTHitObj* target, CTObj* prop, const VtgVector* point) = 0;
  virtual void ClearSwordStuck() = 0;

  RefLinks links;
};

}  // namespace field
