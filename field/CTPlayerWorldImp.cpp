// The field's answers to the player's fighting states. The effect manager's
// pause answers "not paused" until the effects land.
#include "field/CTPlayerWorldImp.h"

#include "actors/CTPlayer.h"
#include "actors/CTValObj.h"
#include "field/ActorDiscOwner.h"
#include "field/CTBreakObj.h"
#include "field/CTHitObj.h"
#include "field/CTMoonDisc.h"
#include "field/CTThrowObj.h"
#include "field/WorldHost.h"
#include "graphics/CMPackage.h"
#include "math/MathUtil.h"
#include "particles/CMParticleMngImp.h"

namespace field {

namespace {

// A player as the owner of the discs it makes, one per player slot, which
// also keeps where its thrown sword stuck.
class PlayerDiscOwner final : public ActorDiscOwner {
 public:
  void SetSwordStuck(CTHitObj* target, CTObj* prop, const VtgVector* point) override {
    stuck = 1;
    stuckTarget = target;
    stuckProp = prop;
    stuckPoint = point;
  }
  void ClearSwordStuck() override { stuck = 0; }

  // What it struck and the prop by reference (either may go first); the
  // point is the prop's, read only while the prop lives.
  uint8_t stuck = 0;
  HitRef stuckTarget;
  CTRef<CTObj> stuckProp;
  const VtgVector* stuckPoint = nullptr;
};

PlayerDiscOwner g_discOwners[2];

CTMoonDisc* MakeDisc(const char* model, int32_t kind, ObjList* list) {
  CMPackage* chain = GetWorldHost()->ResidentChain();
  auto* d = new CTMoonDisc(static_cast<VtgModelFile*>(chain && model ? CMPackage::FindData(chain, model) : nullptr));
  d->kind = kind;
  list->Append(d);
  return d;
}

CTBreakObj* Breakable(void* target) {
  auto* r = static_cast<CTHitObj*>(target);
  return r && r->hitCallback == &CTBreakObj::OnHit ? static_cast<CTBreakObj*>(r->ownerObject) : nullptr;
}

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
  // The sword flies as a disc whose end makes the blade that comes back; a
  // throw without the particles that bring it back keeps the sword in hand.
  bool ThrowSword(actors::CTValObj& owner, const actors::CTSwordThrow& t) override {
    CTWorldHost* host = GetWorldHost();
    ObjList* list = host ? host->MainList() : nullptr;
    if (!list || !CMParticleMngImp::Instance()) return false;
    auto* player = dynamic_cast<actors::CTPlayer*>(&owner);
    const uint8_t side = player && player->isSecondPlayer ? 1 : 0;
    PlayerDiscOwner& o = g_discOwners[side];
    o.Bind(&owner, side);
    CTMoonDisc* d = MakeDisc(o.GetSwordModelName(), 1, list);
    d->position = {t.start.x, t.start.y, t.start.z, 1.0f};
    d->drift = {t.velocity.x, t.velocity.y, t.velocity.z, d->drift.w};
    d->rotation.y = t.yaw;
    d->owner = &owner;
    d->SetOwner(&o);
    return true;
  }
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
  bool CreateAuras(actors::CTValObj& owner, const actors::CTAuraDiscs& a) override {
    CTWorldHost* host = GetWorldHost();
    ObjList* list = host ? host->MainList() : nullptr;
    if (!list) return false;
    PlayerDiscOwner& o = g_discOwners[a.side == 1 ? 1 : 0];
    o.Bind(&owner, a.side);
    CTMoonDisc* first = MakeDisc("kikou_02.vtr", 3, list);
    first->scale = {1.7f, 0.0f, 1.7f, first->scale.w};
    first->alpha = 0.0f;
    CTMoonDisc* second = MakeDisc("kikou_03.vtr", 4, list);
    second->scale = {0.8f, 0.8f, 0.8f, second->scale.w};
    for (CTMoonDisc* d : {first, second}) {
      d->rotation.y = a.yaw;
      d->position = owner.position;
      d->owner = &owner;
      d->target = a.target;
      d->SetOwner(&o);
    }
    return true;
  }
  // One count per player, shared with the thrown objects that end.
  uint8_t& ThrownItems(int32_t player) override { return ThrownItemCount(player == 1 ? 1 : 0); }
  void SetChargeByte(uint8_t) override {}  // nothing of the field reads the charge byte
  bool IsItemBlocked() override { return GetWorldHost()->IsItemBlocked(); }
  bool EffectsPaused() override {
    CMEffectMng* fx = CMEffectMng::Get();
    return fx && fx->IsPaused();
  }
  CMEffectHandle CreateEffectAt(int32_t kind, const VtgMatrix& at) override {
    CMEffectMng* fx = CMEffectMng::Get();
    if (!fx) return {};
    // The effect keeps its own copy of the point for its whole life.
    CTEffect* e = fx->CreateEffectAt(kind, {at.col[3].x, at.col[3].y, at.col[3].z, 1.0f});
    return e ? CMEffectHandle{e, e->GetSerial()} : CMEffectHandle{};
  }
  actors::CTValObj* TargetActor(void* target) override {
    return target ? actors::CTValObj::AsActor(static_cast<CTHitObj*>(target)->ownerObject) : nullptr;
  }
  // A breakable object's records carry its hit handler; its kind is the
  // status id (the seals 697..701).
  int32_t TargetStatusId(void* target) override {
    CTBreakObj* o = Breakable(target);
    return o ? o->kind : -1;
  }
  void ElementOnSeal(void* target, int32_t element) override { CTBreakObj::OnElement(Breakable(target), element); }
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

const VtgVector* PlayerStuckSwordPoint(int32_t side) {
  const PlayerDiscOwner& o = g_discOwners[side == 1 ? 1 : 0];
  return o.stuck && o.stuckProp ? o.stuckPoint : nullptr;
}

}  // namespace field
