// An actor as the owner of the discs it makes. The actor is known by its
// address and its trace number together, so one made where a gone one was is
// not taken for it; a gone owner reads as state -1, which every disc takes
// for "the owner left", and lets its waves fly off.
#pragma once

#include <cstdint>

#include "actors/CTValObj.h"
#include "actors/CTVoiceTable.h"
#include "field/CTHitObj.h"
#include "field/DiscOwner.h"
#include "rules/CTCharStatus.h"

namespace field {

class ActorDiscOwner : public CTDiscOwner {
 public:
  ActorDiscOwner() = default;
  ActorDiscOwner(actors::CTValObj* a, uint8_t s) { Bind(a, s); }
  void Bind(actors::CTValObj* a, uint8_t s) {
    actor = a;
    traceId = a ? a->traceId : 0;
    side = s;
  }
  actors::CTValObj* Live() const {
    actors::CTValObj* a = actor ? actors::CTValObj::AsActor(actor) : nullptr;
    return a && a->traceId == traceId ? a : nullptr;
  }
  int32_t GetState() override { return Live() ? Live()->rec.state : -1; }
  float GetYaw() override { return Live() ? Live()->yaw : 0.0f; }
  VtgVector GetGroundNormal() override {
    // The actor keeps its normal with y down; the discs want it up.
    if (!Live()) return {0.0f, 1.0f, 0.0f, 0.0f};
    const VtgVector& n = Live()->groundNormal;
    return {-n.x, -n.y, -n.z, 0.0f};
  }
  VtgQuat GetSlopeQuat() override { return Live() ? Live()->slope : VtgQuat{0.0f, 0.0f, 0.0f, 1.0f}; }
  // The attack windows' word: bits 0..7 opened, 8..15 closed.
  bool IsReleased(int32_t bit) override {
    if (!Live()) return true;
    return bit >= 0 && bit < 16 && (Live()->attackWindowBits >> bit & 1u) != 0;
  }
  void GetBladeMatrix(VtgMatrix* out) override {
    if (Live()) {
      Live()->GetBladeMatrix(out);
    } else {
      VtgMath__MtxIdentity(out);
    }
  }
  VtgVector GetBladeDirection() override {
    VtgVector v{0.0f, 0.0f, 0.0f, 0.0f};
    if (Live()) Live()->GetBladeThrowVector(&v);
    return v;
  }
  // The menu model's waves play in a window of their own: its swings hit
  // nothing, so neither do its waves (the field's objects share the registry).
  CTHitObj* GetHitRecord() override {
    actors::CTValObj* a = Live();
    if (!a || (a->rec.flags & actors::AF_MENU_MODEL)) return nullptr;
    return static_cast<CTHitObj*>(a->hitSphere);
  }
  uint8_t GetVersusSide() override { return side; }
  void SetAttack(int32_t kind) override {
    if (Live() && Live()->status) Live()->status->SetAttack(kind, 0, 0, 0);
  }
  void SetCurrentAttack() override {}
  uint32_t GetThrowWord() override { return 0; }
  const char* GetSwordModelName() override {
    return Live() && Live()->sword.row >= 0 ? actors::GetSwordModelName(Live()->sword.row) : nullptr;
  }
  // Only a thrown sword sticks.
  void SetSwordStuck(CTHitObj*, CTObj*, const VtgVector*) override {}
  void ClearSwordStuck() override {}

  actors::CTValObj* actor = nullptr;
  int32_t traceId = 0;
  uint8_t side = 0;
};

}  // namespace field
