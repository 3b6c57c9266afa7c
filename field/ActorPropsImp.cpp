#include "field/ActorPropsImp.h"

#include <memory>

#include "actors/CTValObj.h"
#include "field/ActorDiscOwner.h"
#include "field/COFieldProcImp.h"
#include "field/CTSwordProp.h"
#include "field/CTThrowObj.h"
#include "graphics/CMPackage.h"

namespace field {

namespace {

VtgColor Scaled(const VtgColor& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

// An actor as the event sword sees it. It is known by address and trace
// number, so a gone actor (or one made where it was) reads as a target
// without flags, which ends the sword.
class ActorPropTarget final : public CTPropTarget {
 public:
  explicit ActorPropTarget(actors::CTValObj& a) : actor_(&a), traceId_(a.traceId) {}
  const VtgMatrix* GetWorldMatrix() override {
    actors::CTValObj* a = Live();
    return a ? &a->world : VtgMath__GetIdentityMatrix();
  }
  const VtgMatrix* GetNodeMatrix(int32_t bone) override {
    actors::CTValObj* a = Live();
    if (!a || !a->motion.worldMatrices) return nullptr;
    const int32_t node = bone < 0 ? a->spineNode : bone;
    return node >= 0 && node < a->motion.nodeCount ? &a->motion.worldMatrices[node] : nullptr;
  }
  float GetYaw() override { return Live() ? Live()->yaw : 0.0f; }
  uint32_t GetRecordFlags() override { return Live() ? Live()->rec.flags : 0u; }
  void ClearRecordFlag(uint32_t flag) override {
    if (actors::CTValObj* a = Live()) a->rec.flags &= ~flag;
  }

 private:
  actors::CTValObj* Live() const {
    actors::CTValObj* a = actors::CTValObj::AsActor(actor_);
    return a && a->traceId == traceId_ ? a : nullptr;
  }
  actors::CTValObj* actor_;
  int32_t traceId_;
};

// A missing model still makes the prop: it runs its life undrawn.
VtgModelFile* FieldModel(COFieldProcImp* f, const char* name) {
  CMPackage* chain = f->GetPackageChain();
  return static_cast<VtgModelFile*>(chain && name ? CMPackage::FindData(chain, name) : nullptr);
}

class CTFieldActorProps final : public actors::CTActorProps {
 public:
  bool ThrowItem(actors::CTValObj& owner, const char* model, const VtgVector& at, float yaw) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return false;
    auto* o = new CTThrowObj(FieldModel(f, model), f->pictureChain);
    o->kind = CTThrowObj::kItem23;
    o->position = {at.x, at.y, at.z, 1.0f};
    o->owner = &owner;
    o->Start(yaw);
    f->GetObjectList()->Append(o);
    return true;
  }
  bool ShowEventSword(actors::CTValObj& owner, const char* model, float scale, float yaw) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return false;
    auto* s = new CTSwordProp(FieldModel(f, model));
    s->isEvent = 1;
    s->heldTarget = std::make_unique<ActorPropTarget>(owner);
    s->attachTarget = s->heldTarget.get();
    s->scale = {scale, scale, scale, 1.0f};
    f->GetObjectList()->Append(s);
    s->Update();
    s->rotation.y = yaw;
    s->matrixDirty = 1;
    s->Update();
    return true;
  }
  // The player's rings (kind 0) watch its summon state, anyone else's
  // (kind 1) the party member's; arg is the level the rings show.
  bool StartActivation(actors::CTValObj& owner, const char* model, int32_t arg, float scale, float yaw) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return false;
    auto* m = new CTActivationModel(FieldModel(f, model), f->pictureChain, f->GetPackageChain());
    m->scale = {scale, scale, scale, 1.0f};
    m->rotation.y = yaw;
    m->kind = (owner.rec.flags & actors::AF_PLAYER) ? 0 : 1;
    m->level = static_cast<uint8_t>(arg);
    m->followPoint = &owner.position;
    m->position = owner.position;
    m->link = &owner.rec.state;
    m->owner = &owner;
    m->heldOwner = std::make_unique<ActorDiscOwner>(&owner, 0);
    m->activeOwner = m->heldOwner.get();
    f->GetObjectList()->Append(m);
    return true;
  }
  // Mode 1 freezes every actor but the one activating.
  void SetFieldMode(int32_t mode) override {
    if (COFieldProcImp* f = GetFieldInstance()) f->modeWord = mode;
  }
  // The second colours ease towards the dimmed first ones; the aura's end
  // puts them back (CTWorldHost::RestoreAmbient).
  void ScaleLightColours(float factor) override {
    if (COFieldProcImp* f = GetFieldInstance()) {
      f->ambientTarget = Scaled(f->ambientBase, factor);
      f->backgroundTarget = Scaled(f->backgroundBase, factor);
    }
  }
};

}  // namespace

actors::CTActorProps* GetFieldActorProps() {
  static CTFieldActorProps props;
  return &props;
}

}  // namespace field
