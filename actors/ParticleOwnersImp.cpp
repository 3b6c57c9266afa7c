/*
 * Answers the particle code's questions about an opaque owner pointer by resolving it to an actor
 * afresh on each call. Queries fall back to false, zero or null when the lookup fails, and
 * commands then do nothing. Nothing is cached between calls, so the object itself holds no state.
 */
#include "actors/ParticleOwnersImp.h"

#include "actors/CTPlayer.h"
#include "actors/CTValObj.h"
#include "rules/CTCharStatus.h"

namespace actors {

namespace {

CTValObj* Actor(const void* owner) { return CTValObj::AsActor(const_cast<void*>(owner)); }
// dynamic_cast of null gives null, so a failed lookup and an actor that is no player look the same
// to callers.
CTPlayer* Player(const void* owner) { return dynamic_cast<CTPlayer*>(Actor(owner)); }

class ActorParticleOwners final : public ParticleOwners {
 public:
  // Adding 7 under the mask steps one entry back in a ring of eight: index 3 reads 2, index 0
  // wraps to 7. On false, out is left unwritten.
  bool BladePoint(const void* owner, VtgVector* out) override {
    CTValObj* a = Actor(owner);
    if (!a) return false;
    *out = a->trailTip[(a->trailIndex + 7) & 7];
    return true;
  }
  uint32_t HeldButtons(const void* owner) override {
    CTPlayer* p = Player(owner);
    return p ? p->held : 0;
  }
  uint8_t Side(const void* owner) override {
    CTPlayer* p = Player(owner);
    return p ? p->isSecondPlayer : 0;
  }
  float Yaw(const void* owner) override {
    CTValObj* a = Actor(owner);
    return a ? a->yaw : 0.0f;
  }
  bool HasStatus(const void* owner) override {
    CTValObj* a = Actor(owner);
    return a && a->status;
  }
  void SetAttack(const void* owner, int32_t kind, int32_t id) override {
    CTValObj* a = Actor(owner);
    if (a && a->status) a->status->SetAttack(kind, id, 0, 0);
  }
  // The actors keep no current attack of their own apart from the status's.
  void RestoreAttack(const void*) override {}
  void* WeaponHitRecord(const void* owner) override {
    CTValObj* a = Actor(owner);
    return a ? a->hitSphere : nullptr;
  }
  // The menu model's blows play in a window of their own.
  uint32_t WeaponFlags(const void* owner) override {
    CTValObj* a = Actor(owner);
    return a && (a->rec.flags & AF_MENU_MODEL) ? 0x40u : 0u;
  }
  void PrepareBladeCatch(const void* owner) override {
    if (CTPlayer* p = Player(owner)) p->StartCatchPose();
  }
  void CatchReturningBlade(const void* owner) override {
    if (CTPlayer* p = Player(owner)) p->CatchSword();
  }
};

}  // namespace

ParticleOwners* GetActorParticleOwners() {
  // Built on the first call and shared by all callers, who must not delete it.
  static ActorParticleOwners owners;
  return &owners;
}

}  // namespace actors
