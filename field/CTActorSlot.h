// An actor in one of the field's object lists; the slot owns the actor.
#pragma once

#include "actors/CTValObj.h"
#include "field/CTHeldSlot.h"

namespace field {

class CTActorSlot final : public CTHeldSlot<CTActorSlot> {
 public:
  explicit CTActorSlot(actors::CTValObj* actor) : actor(actor) { Mirror(); }
  ~CTActorSlot() override {
    status = nullptr;  // the actor's own
    delete actor;
  }
  actors::CTValObj* Held() const { return actor; }
  actors::CTValObj* actor;
};

}  // namespace field
