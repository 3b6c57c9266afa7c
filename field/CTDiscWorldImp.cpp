// The slash discs of every actor's blade, each following its thrower through
// an owner record of its own, and the menu model's object lists.
#include "field/CTDiscWorldImp.h"

#include <memory>
#include <vector>

#include "actors/CTPlayer.h"
#include "actors/CTValObj.h"
#include "actors/CTVoiceTable.h"
#include "field/COFieldProcImp.h"
#include "field/CTHitObj.h"
#include "field/CTMoonDisc.h"
#include "field/WorldHost.h"
#include "graphics/CMPackage.h"
#include "rules/CTCharStatus.h"

namespace field {

namespace {

// An actor as the owner of its discs. The actor is known by its address and
// its trace number together, so one made where a gone one was is not taken
// for it; a gone owner reads as state -1 and lets its waves fly off.
class ActorDiscOwner final : public CTDiscOwner {
 public:
  ActorDiscOwner(actors::CTValObj* a, uint8_t s) : actor(a), traceId(a->traceId), side(s) {}
  actors::CTValObj* Live() const {
    actors::CTValObj* a = actors::CTValObj::AsActor(actor);
    return a && a->traceId == traceId ? a : nullptr;
  }
  int32_t GetState() override { return Live() ? Live()->rec.state : -1; }
  float GetYaw() override { return Live() ? Live()->yaw : 0.0f; }
  VtgVector GetGroundNormal() override {
    if (!Live()) return {0.0f, 1.0f, 0.0f, 0.0f};
    const VtgVector& n = Live()->groundNormal;
    return {-n.x, -n.y, -n.z, 0.0f};
  }
  VtgQuat GetSlopeQuat() override { return Live() ? Live()->slope : VtgQuat{0.0f, 0.0f, 0.0f, 1.0f}; }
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
  // A slash disc never sticks.
  void SetSwordStuck(CTHitObj*, CTObj*, const VtgVector*) override {}
  void ClearSwordStuck() override {}

  actors::CTValObj* actor;
  int32_t traceId;
  uint8_t side;
};

ObjList* List(void* list) { return static_cast<ObjList*>(list); }

class CTDiscWorldImp final : public actors::CTDiscWorld {
 public:
  void* ThrowMoonDisc(actors::CTValObj& thrower, const actors::CTDiscThrow& t) override {
    CTWorldHost* host = GetWorldHost();
    ObjList* overlays = host->OverlayList();
    if (!t.keep && !overlays) return nullptr;
    CMPackage* chain = host->ResidentChain();
    auto* d = new CTMoonDisc(static_cast<VtgModelFile*>(chain ? CMPackage::FindData(chain, "tuki1.vtr") : nullptr));
    d->kind = t.kind;
    d->scale = {t.scale.x, t.scale.y, t.scale.z, d->scale.w};
    d->slot = uint16_t(t.window);
    d->position = {0.0f, 0.0f, 0.0f, 1.0f};
    d->baseMatrix = t.base;
    d->owner = &thrower;
    d->element = t.element;
    d->SetOwner(OwnerOf(thrower));
    if (!t.keep) overlays->Append(d);
    return d;
  }
  void* NewObjectList() override { return new ObjList; }
  void DeleteObjectList(void* list) override {
    ObjList* l = List(list);
    if (!l) return;
    while (!l->Empty()) {
      CTObj* o = l->First()->value.get();
      l->Erase(l->First());
      delete o;
    }
    delete l;
  }
  void AdoptDisc(void* list, void* disc) override {
    auto* d = static_cast<CTMoonDisc*>(disc);
    if (!d) return;
    if (!List(list)) {
      delete d;
      return;
    }
    List(list)->Append(d);
    d->childList = List(list);
    d->unlit = 1;
  }
  void StepObjects(void* list, VtgPacket* packet) override {
    ObjList* l = List(list);
    if (!l) return;
    for (ObjList::Node* n = l->First(); n != l->End();) {
      CTObj* o = n->value.get();
      if (o->Update() == 1 || o->removeRequest) {
        n = l->Erase(n);
        delete o;
      } else {
        o->DrawOpaque(packet);
        n = n->next.get();
      }
    }
  }
  int32_t CountObjects(void* list) override { return List(list) ? int32_t(List(list)->count) : 0; }
  void SetScreenMatrix(const VtgMatrix& m) override {
    if (COFieldProcImp* f = GetFieldInstance()) f->screenMatrix = m;
  }
  const CMPictureList* PictureChain() override { return GetWorldHost()->PictureChain(); }
  void FreeDeadRecords() override { CTHitObj::RemoveDead(); }

 private:
  // One owner record per thrower; the records of throwers that went are
  // dropped (their discs see the owner gone).
  CTDiscOwner* OwnerOf(actors::CTValObj& thrower) {
    ActorDiscOwner* found = nullptr;
    for (auto it = owners_.begin(); it != owners_.end();) {
      if (!(*it)->Live()) {
        it = owners_.erase(it);
        continue;
      }
      if ((*it)->actor == &thrower) found = it->get();
      ++it;
    }
    if (found) return found;
    auto* player = dynamic_cast<actors::CTPlayer*>(&thrower);
    owners_.push_back(std::make_unique<ActorDiscOwner>(&thrower, player ? player->isSecondPlayer : 0));
    return owners_.back().get();
  }
  std::vector<std::unique_ptr<ActorDiscOwner>> owners_;
};

CTDiscWorldImp g_discs;

}  // namespace

actors::CTDiscWorld* GetFieldDiscWorld() { return &g_discs; }

}  // namespace field
