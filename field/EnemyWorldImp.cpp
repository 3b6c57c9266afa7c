#include "field/EnemyWorldImp.h"

#include "actors/CTPlayer.h"
#include "enemies/EnemyState.h"
#include "field/COFieldProcImp.h"
#include "field/CTActorSlot.h"
#include "field/CTEnemySlot.h"
#include "field/CTFragment.h"
#include "field/CTFieldServices.h"
#include "field/CTHitObj.h"
#include "field/CTItemChest.h"
#include "field/ObjList.h"
#include "field/WorldHost.h"
#include "rules/CTCharStatus.h"

namespace field {

namespace {

class EnemyWorldImp final : public CMEnemyWorld {
 public:
  const VtgVector* PlayerPosition() override {
    actors::CTPlayer* p = actors::GetPlayer1();
    return GetFieldInstance() && p ? p->GetPosition() : nullptr;
  }
  float PlayerFacingYawFrom(const VtgVector& point) override {
    actors::CTPlayer* p = actors::GetPlayer1();
    return p ? p->GetFacingYawFrom(point) : point.w;
  }
  int32_t CountLiveEnemies(int32_t mode, int32_t kind) override {
    COFieldProcImp* f = GetFieldInstance();
    if (mode == 0 || !f) return enemies::GetEnemyState().liveCount;
    if (mode == 1) return f->CountActiveLargeEnemies();
    if (mode == 2) return f->CountActiveCommonEnemies();
    return f->CountObjectsOfKind(kind);
  }
  void MakeChest(const VtgVector& position, float yaw, uint16_t parameter, uint16_t flag) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return;
    if (auto* chest = dynamic_cast<CTItemChest*>(f->LoadGimmicks(707, &position, yaw))) {
      chest->itemNo = parameter;
      chest->SetContent(flag);
    }
  }
  void MakeBarrier(const VtgVector& position, const VtgVector& direction, uint16_t flag) override {
    COFieldProcImp* f = GetFieldInstance();
    if (f && f->services) f->services->AddWallPlane(position, direction, flag);
  }
  CMPackage* PackageChain() override {
    COFieldProcImp* f = GetFieldInstance();
    return f ? f->packageChain : nullptr;
  }
  void LoadPackage(const char* path) override {
    if (COFieldProcImp* f = GetFieldInstance()) f->LoadPackageWithTextures(path, f->packageChain, 0);
  }
  // The boss list is the object list until the bosses come.
  void AdoptEnemy(::CTObj* enemy, bool) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return;
    if (auto* actor = dynamic_cast<actors::CTValObj*>(enemy))
      f->GetObjectList()->Append(new CTActorSlot(actor));
    else if (auto* large = dynamic_cast<enemies::CTLargeEnemy*>(enemy))
      f->GetObjectList()->Append(new CTEnemySlot(large));
  }
  ::CTObj* PlayerObject() override { return actors::GetPlayer1(); }
  const VtgVector* CameraEye() override {
    COFieldProcImp* f = GetFieldInstance();
    return f ? &f->eye : nullptr;
  }
  const VtgVector* CameraDirection() override {
    COFieldProcImp* f = GetFieldInstance();
    return f ? &f->viewDirection : nullptr;
  }
  // The slot that holds the enemy rolls and makes the drops at its place.
  void DropLargeEnemyItems(::CTObj* enemy, CTCharStatus*, const VtgVector&, bool boss) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return;
    ObjList* list = f->GetObjectList();
    for (ObjList::Node* n = list->First(); n != list->End(); n = n->next.get())
      if (auto* slot = dynamic_cast<CTEnemySlot*>(n->value.get()); slot && slot->enemy == enemy) {
        slot->Mirror();
        slot->DropItems(0, boss ? 1 : 0);
        return;
      }
  }
  // The fists' bodies: fragment boxes over the field's registry.
  struct Body {
    FragmentBox box{};
    VtgMatrix matrix;
  };
  void* MakeBody(const VtgMatrix& at, const VtgVector& half, const VtgVector velocities[8]) override {
    if (!GetFieldInstance()) return nullptr;
    auto* b = new Body;
    b->matrix = at;
    b->box.registry = CTHitObj::Registry();
    // The floor height only stops a body that falls through every map.
    b->box.SetUp(&b->matrix, {half.x, half.y, half.z, at.col[3].y + 1000.0f});
    for (int i = 0; i < FragmentBox::kCorners; ++i) b->box.cornerVelocity[i] = velocities[i];
    return b;
  }
  bool StepBody(void* body, VtgMatrix* matrix, VtgVector* centre) override {
    if (!body) return false;
    auto* b = static_cast<Body*>(body);
    b->box.Step();
    *matrix = b->matrix;
    *centre = b->box.centre;
    return true;
  }
  void FreeBody(void* body) override { delete static_cast<Body*>(body); }
  bool HoldPoint(VtgVector* out) override {
    CTWorldHost* host = GetWorldHost();
    const VtgVector* lure = host && host->IsItemBlocked() ? host->LurePosition() : nullptr;
    if (!lure) return false;
    *out = *lure;
    return true;
  }
  uint8_t* SoundGate(int32_t n) override { return n >= 8 && n < 12 ? &GetFieldGlobals().enemyTimers[n - 8] : nullptr; }
  bool GroundAt(uint32_t mask, const VtgVector& point, float* groundY) override {
    COFieldProcImp* f = GetFieldInstance();
    if (!f || !f->services) return false;
    CTHitResult hit{};
    if (!f->services->GroundQuery(mask, &point, &hit)) return false;
    *groundY = hit.HitPoint().y;
    return true;
  }
  bool TargetUnhittable(::CTObj* target) override {
    auto* actor = dynamic_cast<actors::CTValObj*>(target);
    if (actor && (actor->SphereFlags() & 0x2000)) return true;
    actors::CTPlayer* p = actors::GetPlayer1();
    return p && p->inputLock != 0;
  }
  int32_t MapNumber() override {
    COFieldProcImp* f = GetFieldInstance();
    return f ? int32_t(f->mapNo) : 0;
  }
};

}  // namespace

CMEnemyWorld* GetEnemyWorldImp() {
  static EnemyWorldImp world;
  return &world;
}

}  // namespace field
