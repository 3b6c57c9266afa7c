// The field's answers to the player's fighting states. The thrown sword and
// the aura discs (which need the player as their disc owner), the light
// changes and the beast's effect stay with the stand-in's answers until the
// field keeps its saved lights and the effects land.
#include "field/CTPlayerWorldImp.h"

#include "actors/CTValObj.h"
#include "field/CTHitObj.h"
#include "field/CTThrowObj.h"
#include "field/WorldHost.h"
#include "graphics/CMPackage.h"
#include "math/MathUtil.h"

namespace field {

namespace {

class CTPlayerWorldImp final : public actors::CTPlayerWorld {
 public:
  bool FindInCone(void* sphere, const VtgVector& origin, float facing, uint32_t mask, VtgVector* at) override {
    return CTHitObj::FindInCone(static_cast<CTHitObj*>(sphere), &origin, at, mask, facing) != 0;
  }
  int32_t ProbeSphere(void* sphere, const VtgVector& centre, float radius, uint32_t mask) override {
    CTHitAttack a{};
    a.start = {centre.x, centre.y, centre.z, 0.0f};
    a.vector = {0.0f, 0.0f, 0.0f, radius};
    a.kind = 35;
    CTHitObj* r = CTHitObj::AttackSphere(static_cast<CTHitObj*>(sphere), mask, &a, nullptr, nullptr, 0);
    if (!r) return -1;
    if (r->kind == 12 && r->hitCallback) r->hitCallback(r, r->ownerObject);
    return r->kind;
  }
  bool ThrowSword(actors::CTValObj&, const actors::CTSwordThrow&) override { return false; }
  bool ThrowItem(actors::CTValObj&, const actors::CTItemThrow& t) override {
    CTWorldHost* host = GetWorldHost();
    ObjList* list = host ? host->MainList() : nullptr;
    if (!list) return false;
    CMPackage* chain = host->ResidentChain();
    void* model = t.model && chain ? CMPackage::FindData(chain, t.model) : nullptr;
    auto* o = new CTThrowObj(static_cast<VtgModelFile*>(model), host->PictureChain());
    o->kind = t.kind;
    o->playerNo = static_cast<int8_t>(t.playerNo);
    o->position = {t.start.x, t.start.y, t.start.z, 1.0f};
    // The object flies along the thrower's facing.
    o->Start(WrapAngle(-1.5707964f - t.yaw));
    if (t.doubleSpeed) o->flightVelocity.x *= 2.0f, o->flightVelocity.z *= 2.0f;
    if (t.setYSpeed) o->flightVelocity.y = t.ySpeed;
    list->Append(o);
    return true;
  }
  bool CreateAuras(actors::CTValObj&, const actors::CTAuraDiscs&) override { return false; }
  // One count per player, shared with the thrown objects that end.
  uint8_t& ThrownItems(int32_t player) override { return ThrownItemCount(player == 1 ? 1 : 0); }
  void DimLights(float) override {}
  void EndActivation() override {}
  void SetChargeByte(uint8_t) override {}
  bool IsItemBlocked() override { return false; }
  bool EffectsPaused() override { return false; }
  CMEffectHandle CreateEffectAt(int32_t, const VtgMatrix&) override { return {}; }
  actors::CTValObj* TargetActor(void* target) override {
    return target ? actors::CTValObj::AsActor(static_cast<CTHitObj*>(target)->ownerObject) : nullptr;
  }
  // The records keep no status of their own; a seal answers through its
  // breakable object once the records name their owners' kinds.
  int32_t TargetStatusId(void*) override { return -1; }
  void ElementOnSeal(void*, int32_t) override {}
  void StrikeRecord(void* target, void* attackerSphere) override {
    auto* r = static_cast<CTHitObj*>(target);
    r->attackKind = 21;
    r->flags |= kHitStruck;
    if (r->hitCallback) r->hitCallback(static_cast<CTHitObj*>(attackerSphere), r->ownerObject);
  }
  void SetAttackKind(void* sphere, uint8_t kind) override {
    if (sphere) static_cast<CTHitObj*>(sphere)->attackKind = kind;
  }
  void ClearTargetCounter(void* aux) override {
    if (aux) *static_cast<uint16_t*>(aux) = 0;
  }
};

CTPlayerWorldImp g_world;

}  // namespace

actors::CTPlayerWorld* GetFieldPlayerWorld() { return &g_world; }

}  // namespace field
