// An object of the field's lists standing for what it owns (an actor, a large
// enemy): the lists hold placed objects, and the slot steps and draws what it
// holds, mirrors its place and its status (the kind the searches over the
// lists read) and passes the object calls on. What it holds keeps its own
// status object. Slot is the holder, whose Held() gives what it holds.
#pragma once

#include "field/CTObj.h"

namespace field {

template <class Slot>
class CTHeldSlot : public CTObj {
 public:
  CTHeldSlot() : CTObj(nullptr) {}
  int32_t Update() override {
    const int32_t result = int32_t(Target()->Update());
    Mirror();
    return result;
  }
  void DrawOpaque(VtgPacket* packet) override { Target()->DrawOpaque(packet); }
  void DrawTranslucent(VtgPacket* packet) override { Target()->DrawTranslucent(packet); }
  void Mirror() {
    position = Target()->position;
    alpha = Target()->alpha;
    status = Target()->status;
  }
  VtgVector* GetPosition() override { return Target()->GetPosition(); }
  void SetAlpha(float a) override { Target()->SetAlpha(a); }
  void SetScale(float x, float y, float z) override { Target()->SetScale(x, y, z); }
  void SetRefreshMark(uint8_t mark) override { Target()->SetRefreshMark(mark); }
  VtgMatrix* GetWorldMatrix() override { return Target()->GetWorldMatrix(); }
  CTMotionPlayer* GetMotionPlayer() override { return Target()->GetMotionPlayer(); }
  void ShowNode(const char* name) override { Target()->ShowNode(name); }
  void HideNode(const char* name) override { Target()->HideNode(name); }

 private:
  auto* Target() { return static_cast<Slot*>(this)->Held(); }
};

}  // namespace field
