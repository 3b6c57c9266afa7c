// STAND-IN (world-objects): no props are made and the field is left alone;
// what the actors get without the start-up, which binds the field's own.
#pragma once

#include "actors/CTActorProps.h"

namespace actors {

class CTActorPropsStandIn final : public CTActorProps {
 public:
  bool ThrowItem(CTValObj&, const char*, const VtgVector&, float) override { return false; }
  bool ShowEventSword(CTValObj&, const char*, float, float) override { return false; }
  bool StartActivation(CTValObj&, const char*, int32_t, float, float) override { return false; }
  void SetFieldMode(int32_t) override {}
  void ScaleLightColours(float) override {}
};

}  // namespace actors
