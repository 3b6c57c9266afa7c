/*
 * Answers the particles' questions about the game world by passing them to the current field, its
 * collision records, its services and player 1. The adapter has no state of its own: it looks the
 * field up again at each call that needs it, so one object serves whichever field is current.
 * Without a field those calls return false, null or -1, or do nothing. The effect switches, the
 * striker's yaw and the sound cooldown are answered without asking for a field.
 */
#include "field/ParticleWorldImp.h"

#include "actors/CTPlayer.h"
#include "field/COFieldProcImp.h"
#include "field/CTFieldServices.h"
#include "field/CTHitObj.h"
#include "iface/CMEffectMng.h"
#include "actors/CTValObj.h"
#include "field/CTMoonDisc.h"
#include "field/WorldHost.h"
#include "graphics/CMPackage.h"
#include "math/MathUtil.h"
#include "iface/CTValObj.h"

namespace field {

namespace {

constexpr uint32_t kGroundMask = 0x75F04000;
// Both bits are also set in kGroundMask, so a water query passes a narrower mask, not a different
// one.
constexpr uint32_t kWaterMask = 0x01004000;

// The disc lies along the flight and drifts on a little slower.
void MakeAfterImage(const VtgVector& at, const VtgVector& velocity) {
  CTWorldHost* host = GetWorldHost();
  ObjList* list = host ? host->MainList() : nullptr;
  // Leaves before anything is allocated. A missing package chain, by contrast, still makes a disc,
  // with a null model.
  if (!list) return;
  CMPackage* chain = host->ResidentChain();
  auto* d = new CTMoonDisc(static_cast<VtgModelFile*>(chain ? CMPackage::FindData(chain, "tuki2.vtr") : nullptr));
  d->kind = 13;
  // A velocity of 10 on an axis gives a drift of 9.2; w keeps what the constructor set.
  d->drift = {velocity.x * 0.92f, velocity.y * 0.92f, velocity.z * 0.92f, d->drift.w};
  VtgVector facing = velocity;
  MakeMatrixFromDirection(&d->baseMatrix, &facing);
  d->position = {at.x, at.y, at.z, 1.0f};
  d->scale = {0.7f, 0.7f, 0.7f, d->scale.w};
  d->Update();
  // The list stores a bare pointer: erasing the node frees the node, not the disc.
  list->Append(d);
}

class FieldParticleWorld final : public CMParticleWorld {
 public:
  bool HasField() override { return GetFieldInstance() != nullptr; }
  bool SecondListBusy() override {
    COFieldProcImp* f = GetFieldInstance();
    return f && !f->GetLateObjectList()->Empty();
  }
  bool EffectsEnabled() override { return EffectMngEnabled(); }
  bool EffectsPaused() override { return EffectMngPaused(); }
  bool WorldToScreen(const VtgVector& at, int32_t* x, int32_t* y, float* depth) override {
    COFieldProcImp* f = GetFieldInstance();
    return f && f->WorldToScreen(at.x, at.y, at.z, x, y, depth);
  }
  bool GroundBelow(const VtgVector& at, bool water, ParticleGroundHit* hit) override {
    if (!GetFieldInstance() || !CTHitObj::FieldRecord()) return false;
    VtgVector start = at;
    // Y grows downward, as the down vector shows, so subtracting lifts the start: a point at y 5
    // is probed from y 4, and a surface exactly at the point still lies ahead.
    start.y -= 1.0f;  // from just above the point
    const VtgVector down{0.0f, 1.0f, 0.0f, 0.0f};
    CTHitResult result{};
    if (!CTHitObj::QueryGround(CTHitObj::FieldRecord(), water ? kWaterMask : kGroundMask, &start, &down, &result))
      return false;
    // The ray query leaves the point in origin and the normal in point.
    hit->point = result.HitPoint();
    hit->normal = result.HitNormal();
    return true;
  }
  bool AttackSphereAsPlayer(const VtgVector& at, int32_t value, int32_t kind, int32_t mode, float radius) override {
    COFieldProcImp* f = GetFieldInstance();
    // The result is reduced to whether anything was returned.
    return f && f->services && f->services->MapAttackAt(at, value, kind, mode, radius);
  }
  bool MapSegmentHit(const VtgVector& start, const VtgVector& vector, uint32_t mask,
                     ParticleGroundHit* contact) override {
    if (!GetFieldInstance() || !CTHitObj::FieldRecord()) return false;
    CTHitResult result{};
    if (!CTHitObj::QuerySegment(CTHitObj::FieldRecord(), mask, &start, &vector, &result)) return false;
    // The contact is optional here, while GroundBelow needs its hit; both are left untouched on a
    // miss.
    if (contact) {
      contact->point = result.HitPoint();
      contact->normal = result.HitNormal();
    }
    return true;
  }
  void* AddFlyingRecord(const VtgMatrix* at, uint8_t kind, float radius) override {
    HitObjList* list = GetFieldInstance() ? CTHitObj::Registry() : nullptr;
    if (!list) return nullptr;
    auto* r = new CTHitObj;
    r->SetSphere(at, kind, nullptr, radius, nullptr);
    r->flags |= 0x200;
    // The field's own record stands as the attacker, so StrikerYaw on this record looks at that
    // record's owner.
    r->attacker = CTHitObj::FieldRecord();
    list->Append(r);
    return r;
  }
  bool StrikerYaw(void* record, float* yaw) override {
    // The cast is unchecked: the handle must be null or point to a CTHitObj, as AddFlyingRecord
    // returns. On false, yaw is not written.
    const CTHitObj* r = static_cast<const CTHitObj*>(record);
    const actors::CTValObj* a = r && r->attacker ? actors::CTValObj::AsActor(r->attacker->ownerObject) : nullptr;
    if (!a) return false;
    *yaw = a->yaw;
    return true;
  }
  void SetMapAttack(int32_t kind, int32_t id) override {
    COFieldProcImp* f = GetFieldInstance();
    if (f && f->services) f->services->host()->SetMapAttack(kind, id);
  }
  void LeaveAfterImage(const VtgVector& at, const VtgVector& velocity) override {
    if (GetFieldInstance()) MakeAfterImage(at, velocity);
  }
  bool TakeSoundCooldown(int32_t slot, uint8_t frames) override {
    // The mask wraps the slot into 0 to 3, so slot 5 shares timer 1. A running timer refuses the
    // sound and is not restarted; frames of 0 grants it and leaves the slot open.
    uint8_t& t = GetFieldGlobals().enemyTimers[slot & 3];
    if (t) return false;
    t = frames;
    return true;
  }
  void ShakeCamera(float amplitude, float phase, float step) override {
    if (COFieldProcImp* f = GetFieldInstance()) {
      f->shakeAmplitude = amplitude;
      f->shakePhase = phase;
      f->shakeStep = step;
    }
  }
  bool AdhocPlay() override {
    COFieldProcImp* f = GetFieldInstance();
    return f && (f->flags & COFieldProcImp::kFlagVersus);
  }
  int32_t MapNumber() override {
    COFieldProcImp* f = GetFieldInstance();
    // No field gives -1 here, whereas the world host's MapNo gives 0.
    return f ? f->GetMapNo() : -1;
  }
  bool MapAttackSphere(const VtgVector& sphere, int32_t power, int32_t hitType) override {
    COFieldProcImp* f = GetFieldInstance();
    return f && f->services && f->services->ProbeCollision(sphere, power, hitType) != 0;
  }
  const VtgVector* PlayerPosition() override {
    CTPlayer* player = GetFieldInstance() ? GetPlayer() : nullptr;
    return player ? player->GetPosition() : nullptr;
  }
  void RequestScreenGrab() override {
    if (COFieldProcImp* f = GetFieldInstance()) f->grabRequest = 1;
  }
  // Dead, or with the sword put away (the record's sheathed flag, which the
  // battle test reads too).
  bool PlayerDown() override {
    actors::CTPlayer* player = GetFieldInstance() ? actors::GetPlayer1() : nullptr;
    // With no player the answer is false, the same as for one standing with the sword drawn.
    return player && (player->IsDead() || (player->rec.flags & actors::AF_SHEATHED));
  }
};

}  // namespace

CMParticleWorld* GetFieldParticleWorld() {
  // Built on the first call and shared by all callers, who must not delete it.
  static FieldParticleWorld world;
  return &world;
}

}  // namespace field
