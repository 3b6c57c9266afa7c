// The props an actor puts into the field for the event commands (the item
// thrown from the hand, the event sword, the element beast's activation
// model) and the field's side of an activation. The field binds its own;
// unbound, nothing is made.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

namespace actors {

class CTValObj;

class CTActorProps {
 public:
  virtual ~CTActorProps() = default;
  // The named item model at the point, started with the yaw and linked to
  // the owner; false when none was made.
  virtual bool ThrowItem(CTValObj& owner, const char* model, const VtgVector& at, float yaw) = 0;
  // The event sword of the named model, linked to the owner, scaled and
  // turned to the yaw.
  virtual bool ShowEventSword(CTValObj& owner, const char* model, float scale, float yaw) = 0;
  // The activation model: follows the owner's position and state word.
  virtual bool StartActivation(CTValObj& owner, const char* model, int32_t arg, float scale, float yaw) = 0;
  // The field's mode word (1: activation) and its two light colours.
  virtual void SetFieldMode(int32_t mode) = 0;
  virtual void ScaleLightColours(float factor) = 0;
};

CTActorProps* GetActorProps();        // the unbound answers while none is bound
void SetActorProps(CTActorProps* p);  // null puts the unbound answers back

}  // namespace actors
