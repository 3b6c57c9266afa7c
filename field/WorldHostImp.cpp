#include "field/WorldHostImp.h"

#include "actors/CTParticleSpawn.h"
#include "actors/CTPlayer.h"
#include "actors/CTPlayerPort.h"
#include "field/COFieldProcImp.h"
#include "field/CTFieldServices.h"
#include "field/CTHitObj.h"
#include "iface/CMSoundMng.h"
#include "rules/CTCharStatus.h"
#include "ui/CMWindowItemGet.h"

namespace field {

namespace {

// Collector 0 is the published player; 1 the field's second fighter.
actors::CTPlayer* Collector(int32_t i) {
  if (i == 0) {
    auto* port = dynamic_cast<actors::CTPlayerPort*>(GetPlayer());
    return port ? dynamic_cast<actors::CTPlayer*>(&port->actor) : nullptr;
  }
  const COFieldProcImp* f = i == 1 ? GetFieldInstance() : nullptr;
  return f ? f->player2 : nullptr;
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
    actors::CTPlayer* p = Collector(i);
    return p ? p->GetPosition() : nullptr;
  }
  CTCharStatus* CollectorStatus(int32_t i) override {
    actors::CTPlayer* p = Collector(i);
    return p ? p->status : nullptr;
  }
  // The player has no beast-summon entry for a pickup yet.
  void StartBeastSummon(int32_t, int32_t, int32_t) override {}  // not answered yet: the player's beast summon
  void NotifyItemGet(int32_t item, int32_t count) override {
    if (Field() && Field()->itemWindow) Field()->itemWindow->Add(uint32_t(item), uint32_t(count));
  }
  void PlaySe3D(int32_t id, int32_t pair, const VtgVector& at) override {
    if (CMSoundMng* sound = GetSoundMng()) sound->PlaySe3D(id, pair, at.x, at.y, at.z);
  }
  void PlaySe(int32_t id) override {
    if (CMSoundMng* sound = GetSoundMng()) sound->PlaySe(id);
  }
  void SpawnHitSpark(const VtgVector&, int32_t) override {}  // not answered yet: the hit spark particles
  int32_t TakeDamage(CTCharStatus* target, CTHitObj* attacker) override {
    if (!target || !attacker) return 0;
    actors::CTValObj* actor = actors::CTValObj::AsActor(attacker->ownerObject);
    return target->TakeDamage(actor ? actor->status : nullptr);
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
