// An actor in one of the field's object lists: the lists hold placed
// objects, and the slot owns the actor, steps and draws it and mirrors its
// place and its status (the kind the searches over the lists read). The
// actor keeps its own status object; the object calls go to the actor.
#pragma once

#include "actors/CTValObj.h"
#include "field/CTObj.h"

namespace field {

class CTActorSlot final : public CTObj {
 public:
  explicit CTActorSlot(actors::CTValObj* actor) : CTObj(nullptr), actor(actor) { Mirror(); }
  ~CTActorSlot() override {
    status = nullptr;  // the actor's own
    delete actor;
  }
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
    status = actor->status;
  }
  VtgVector* GetPosition() override { return actor->GetPosition(); }
  void SetAlpha(float a) override { actor->SetAlpha(a); }
  void SetScale(float x, float y, float z) override { actor->SetScale(x, y, z); }
  void SetRefreshMark(uint8_t mark) override { actor->SetRefreshMark(mark); }
  VtgMatrix* GetWorldMatrix() override { return actor->GetWorldMatrix(); }
  CTMotionPlayer* GetMotionPlayer() override { return actor->GetMotionPlayer(); }
  void ShowNode(const char* name) override { actor->ShowNode(name); }
  void HideNode(const char* name) override { actor->HideNode(name); }
  actors::CTValObj* actor;
};

}  // namespace field
