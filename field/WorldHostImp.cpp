#include "field/WorldHostImp.h"

#include "actors/CTParticleSpawn.h"
#include "actors/CTPartyChar.h"
#include "actors/CTPlayer.h"
#include "actors/CTPlayerPort.h"
#include "field/AttackerStatus.h"
#include "field/COFieldProcImp.h"
#include "field/CTActorSlot.h"
#include "field/CTFieldServices.h"
#include "field/CTHitObj.h"
#include "iface/CMSoundMng.h"
#include "rules/CTCharStatus.h"
#include "ui/CMWindowItemGet.h"

namespace field {

namespace {

// The companion beside player 1: the first friendly party member that
// thinks for itself (a scene's characters stand where the script puts them).
actors::CTValObj* Companion(COFieldProcImp* f) {
  ObjList* list = f->GetObjectList();
  for (ObjList::Node* n = list->First(); n != list->End(); n = n->next.get())
    if (auto* slot = dynamic_cast<CTActorSlot*>(n->value.get()))
      if (auto* c = dynamic_cast<actors::CTPartyChar*>(slot->actor);
          c && !c->thinkOff && !(c->rec.flags & actors::AF_ENEMY))
        return c;
  return nullptr;
}

// Collector 0 is the published player; 1 the field's second fighter, or
// else the companion.
actors::CTValObj* Collector(int32_t i) {
  if (i == 0) {
    auto* port = dynamic_cast<actors::CTPlayerPort*>(GetPlayer());
    return port ? dynamic_cast<actors::CTPlayer*>(&port->actor) : nullptr;
  }
  COFieldProcImp* f = i == 1 ? GetFieldInstance() : nullptr;
  if (!f) return nullptr;
  if (f->player2) return f->player2;
  return Companion(f);
}

class CTFieldWorldHost final : public CTWorldHost {
 public:
  ObjList* MainList() override { return Field() ? Field()->GetObjectList() : nullptr; }
  ObjList* OverlayList() override { return Field() ? Field()->GetOverlayList() : nullptr; }
  CMPackage* ResidentChain() override { return Field() ? Field()->GetPackageChain() : nullptr; }
  CMPictureList* PictureChain() override { return Field() ? Field()->pictureChain : nullptr; }
  bool IsLeaving() override { return Field() && Field()->leaving; }
  bool IsVersus() override { return Field() && (Field()->flags & COFieldProcImp::kFlagVersus); }
  int32_t MapNo() override { return Field() ? Field()->GetMapNo() : 0; }
  VtgVector Eye() override { return Field() ? Field()->eye : VtgVector{0.0f, 0.0f, 0.0f, 1.0f}; }
  const VtgVector* CollectorPosition(int32_t i) override {
    actors::CTValObj* p = Collector(i);
    return p ? p->GetPosition() : nullptr;
  }
  CTCharStatus* CollectorStatus(int32_t i) override {
    actors::CTValObj* p = Collector(i);
    return p ? p->status : nullptr;
  }
  // As a beast item from the quick slot: level 1, no call sound; the pickup
  // sets the attack itself. Only a player summons (pickups act at once only
  // in a versus match, where both collectors are players).
  void StartBeastSummon(int32_t i, int32_t element, int32_t) override {
    auto* p = dynamic_cast<actors::CTPlayer*>(Collector(i));
    if (!p || element < 0 || element > 4) return;
    p->beastTargetSet = 0;
    p->beastElement = int8_t(element);
    p->SummonBeast(1, element);
    p->itemBeast = 1;
  }
  void NotifyItemGet(int32_t item, int32_t count) override {
    if (Field() && Field()->itemWindow) Field()->itemWindow->Add(uint32_t(item), uint32_t(count));
  }
  void PlaySe3D(int32_t id, int32_t pair, const VtgVector& at) override {
    if (CMSoundMng* sound = GetSoundMng()) sound->PlaySe3D(id, pair, at.x, at.y, at.z);
  }
  void PlaySe(int32_t id) override {
    if (CMSoundMng* sound = GetSoundMng()) sound->PlaySe(id);
  }
  // Player 1's hit effect at the point, its particles through the spawn
  // functions; the direction code of the blow is not at hand: 0.
  void SpawnHitSpark(const VtgVector& at, int32_t last) override {
    if (actors::CTPlayer* p = actors::GetPlayer1()) p->SpawnHitEffect(0, at, last);
  }
  int32_t TakeDamage(CTCharStatus* target, CTHitObj* attacker) override {
    if (!target || !attacker) return 0;
    return target->TakeDamage(OwnerStatus(attacker));
  }
  void SpawnDamageNumber(const VtgVector& at, int32_t damage) override {
    actors::SpawnDamageNumber(damage, 0, at, 0, Eye());
  }
  bool BossAttackSphere(const VtgVector& at, float radius, int32_t value) override {
    return PillarBossAttackSphere(at, radius, value);
  }
  void RestoreAmbient() override {
    if (COFieldProcImp* f = Field()) f->ambientTarget = f->ambientBase, f->backgroundTarget = f->backgroundBase;
  }
  void SetItemBlock(uint8_t on) override {
    if (COFieldProcImp* f = Field()) f->itemBlock = on;
  }
  bool IsItemBlocked() override { return Field() && Field()->itemBlock != 0; }
  void SetLurePosition(const VtgVector& at) override {
    if (COFieldProcImp* f = Field()) f->lurePosition = at;
  }
  CTHitObj* MapAttackAt(const VtgVector& at, int32_t hitKind, int32_t attackKind, int32_t attackId,
                        float radius) override {
    COFieldProcImp* f = Field();
    return f && f->services ? f->services->MapAttackAt(at, hitKind, attackKind, attackId, radius) : nullptr;
  }

 private:
  static COFieldProcImp* Field() { return GetFieldInstance(); }
};

}  // namespace

CTWorldHost* GetFieldWorldHost() {
  static CTFieldWorldHost host;
  return &host;
}

}  // namespace field
