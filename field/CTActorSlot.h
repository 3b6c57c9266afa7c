// An actor in one of the field's object lists: the lists hold placed
// objects, and the slot owns the actor, steps and draws it and mirrors its
// place for the searches over the lists. The actor keeps its own status
// object: the slot's stays null.
#pragma once

#include "actors/CTValObj.h"
#include "field/CTObj.h"

namespace field {

class CTActorSlot final : public CTObj {
 public:
  explicit CTActorSlot(actors::CTValObj* actor) : CTObj(nullptr), actor(actor) {
    Mirror();
  }
  ~CTActorSlot() override { delete actor; }
  int32_t Update() override {
    const int32_t result = actor->Update();
    Mirror();
    return result;
  }
  void DrawOpaque(VtgPacket* packet) override { actor->DrawOpaque(packet); }
  void DrawTranslucent(VtgPacket* packet) override { actor->DrawTranslucent(packet); }
  void Mirror() {
    position = actor->position;
    alpha = actor->alpha;
  }
  actors::CTValObj* actor;
};

}  // namespace field
