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
    const int32_t result = int32_t(Held()->Update());
    Mirror();
    return result;
  }
  void DrawOpaque(VtgPacket* packet) override { Held()->DrawOpaque(packet); }
  void DrawTranslucent(VtgPacket* packet) override { Held()->DrawTranslucent(packet); }
  void Mirror() {
    position = Held()->position;
    alpha = Held()->alpha;
    status = Held()->status;
  }
  VtgVector* GetPosition() override { return Held()->GetPosition(); }
  void SetAlpha(float a) override { Held()->SetAlpha(a); }
  void SetScale(float x, float y, float z) override { Held()->SetScale(x, y, z); }
  void SetRefreshMark(uint8_t mark) override { Held()->SetRefreshMark(mark); }
  VtgMatrix* GetWorldMatrix() override { return Held()->GetWorldMatrix(); }
  CTMotionPlayer* GetMotionPlayer() override { return Held()->GetMotionPlayer(); }
  void ShowNode(const char* name) override { Held()->ShowNode(name); }
  void HideNode(const char* name) override { Held()->HideNode(name); }

 private:
  auto* Held() { return static_cast<Slot*>(this)->Held(); }
};

}  // namespace field
