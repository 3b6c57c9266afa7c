/*
 * Answers the particle system's questions about the running field by passing them on to the
 * current field, the effect manager, the hit records or the player. The adapter keeps no state:
 * each query fetches the current instances afresh, so it may be asked while no field exists and
 * then gives a neutral answer, such as false or null. One shared object serves every caller.
 */
#include "field/ParticleWorldImp.h"

#include "actors/CTPlayer.h"
#include "field/COFieldProcImp.h"
#include "field/CTFieldServices.h"
#include "field/CTHitObj.h"
#include "iface/CMEffectMng.h"
#include "iface/CTValObj.h"

namespace field {

namespace {

constexpr uint32_t kGroundMask = 0x75F04000;
constexpr uint32_t kWaterMask = 0x01004000;

class FieldParticleWorld final : public CMParticleWorld {
 public:
  bool HasField() override { return GetFieldInstance() != nullptr; }
  bool SecondListBusy() override {
    COFieldProcImp* f = GetFieldInstance();
    return f && !f->GetLateObjectList()->Empty();
  }
  bool EffectsEnabled() override {
    CMEffectMng* effects = CMEffectMng::Get();
    // With no manager, effects count as enabled here and as not paused below, so a null manager
    // never stops the particles.
    return !effects || effects->IsEnabled();
  }
  bool EffectsPaused() override {
    CMEffectMng* effects = CMEffectMng::Get();
    return effects && effects->IsPaused();
  }
  bool WorldToScreen(const VtgVector& at, int32_t* x, int32_t* y, float* depth) override {
    COFieldProcImp* f = GetFieldInstance();
    return f && f->WorldToScreen(at.x, at.y, at.z, x, y, depth);
  }
  bool GroundBelow(const VtgVector& at, bool water, ParticleGroundHit* hit) override {
    if (!GetFieldInstance() || !CTHitObj::FieldRecord()) return false;
    VtgVector start = at;
    // Y grows downward, so subtracting raises the start: a point at y = 0 is probed from y = -1
    // towards larger y.
    start.y -= 1.0f;  // from just above the point
    const VtgVector down{0.0f, 1.0f, 0.0f, 0.0f};
    CTHitResult result{};
    if (!CTHitObj::QueryGround(CTHitObj::FieldRecord(), water ? kWaterMask : kGroundMask, &start, &down, &result))
      return false;
    // The hit is written only on success, so callers must test the result before reading it.
    hit->point = result.point;
    hit->normal = result.normal;
    return true;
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
    // Only raises a request on the field; nothing is grabbed during this call.
    if (COFieldProcImp* f = GetFieldInstance()) f->grabRequest = 1;
  }
  // Dead, or with the sword put away (the record's sheathed flag, which the
  // battle test reads too).
  bool PlayerDown() override {
    actors::CTPlayer* player = GetFieldInstance() ? actors::GetPlayer1() : nullptr;
    return player && (player->IsDead() || (player->rec.flags & actors::AF_SHEATHED));
  }
};

}  // namespace

CMParticleWorld* GetFieldParticleWorld() {
  static FieldParticleWorld world;
  return &world;
}

}  // namespace field
