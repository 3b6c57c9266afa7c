/*
 * Helpers that the flyer kinds call from their state handlers; what lasts between frames stays in
 * the enemy's fields or in the climb and timer the caller passes in. Steering takes a goal point
 * from FlyerGoal and hands it to FlyerHover or FlyerApproach, which move the enemy along its
 * heading while the body turns separately. State 1 is hovering and state 4 the swoop. Heights grow
 * downward, so a negative climb rises and a larger y lies lower. FlyerBodyAndShadow has to run
 * before a fall can land, because the shadow supplies the ground height.
 */
#include "enemies/kinds/FlyerCommon.h"

#include <cmath>

#include "core/Random.h"
#include "core/Trace.h"
#include "graphics/CTMotionPlayer.h"
#include "enemies/KindCommon.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"

namespace enemies {

const VtgVector* FlyerHoldPoint() {
  CMEnemyWorld* w = GetEnemyWorld();
  return w ? w->Lure() : nullptr;
}

uint32_t FlyerFrameCounter() {
  CMEnemyWorld* w = GetEnemyWorld();
  return w ? w->FrameCounter() : 0;
}

int32_t FlyerMapNumber() {
  CMEnemyWorld* w = GetEnemyWorld();
  return w ? w->MapNumber() : 0;
}

VtgVector FlyerGoal(const CTLargeEnemy& e) {
  if (const VtgVector* hold = FlyerHoldPoint()) return *hold;
  VtgVector slot;
  if (e.m_cSense.m_pTarget && SenseHeldSlotPoint(e.m_cSense, &slot)) return slot;
  if (e.m_cSense.m_pTarget) return *e.m_cSense.m_pTarget->GetPosition();
  return e.position;
}

void FlyerFindTarget(CTLargeEnemy& e) {
  if (e.m_cSense.m_pTarget) return;
  if (CMEnemyWorld* w = GetEnemyWorld()) e.m_cSense.m_pTarget = w->PlayerObject();
}

int32_t FlyerDecision(CTLargeEnemy& e, bool release) {
  // The guard stands before the release, so on a slowed frame or without a target a held slot is
  // left as it is.
  if (SlowFactor(e) != 1.0f || !e.m_cSense.m_pTarget) return 0;
  if (release) ReleaseAttacker(e);
  return SenseDecide(e.m_cSense);
}

bool ShadowGround(const CTLargeEnemy& e, float* y) {
  const CTParticleBase* s = e.m_pShadow.Get();
  if (!s) return false;
  *y = s->m_vPosition.y;
  return true;
}

void FlyerStart(CTLargeEnemy& e, const CTLargeEnemy::StateHandler* states, uint32_t count) {
  StartKind(e, states, count);
  e.m_cSense.m_nTimer = e.m_cSense.m_nInterval;
  e.m_bCounted = 1;
  PoseInMotion(e, 0);
}

float FlyerGroundDistance(const VtgVector& a, const VtgVector& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

namespace {

void FaceHoldOrTarget(CTLargeEnemy& e) {
  const VtgVector* hold = FlyerHoldPoint();
  TurnByDelta(e, hold ? AngleErrorTo(e, *hold) : AngleError(e), 0.1f, 100.0f);
}

}  // namespace

void FlyerHover(CTLargeEnemy& e, const VtgVector& g) {
  const float vx = g.x - e.position.x, vz = g.z - e.position.z;
  if (std::sqrt(vx * vx + vz * vz) < 16.0f)
    e.m_fHitYaw += GetRandomFloat(0.02f) - 0.01f;
  else
    e.m_fHitYaw += GetAngleDelta(e.m_fHitYaw, std::atan2(vz, vx)) > 0 ? 0.01f : -0.01f;
  e.m_fHitYaw = WrapAngle(e.m_fHitYaw);
  FlyerWingSound(e, 95);
  MoveAlong(e, e.m_fHitYaw, e.m_fMoveSpeed);
  FaceHoldOrTarget(e);
}

void FlyerApproach(CTLargeEnemy& e, const VtgVector& g, bool held, float top) {
  // Measured before the move, so that the comparison further down with the new position tells
  // whether this frame's step led away from g.
  const float dist = FlyerGroundDistance(e.position, g);
  if (e.motion) e.motion->SetSpeed(std::fmin(1.5f * e.m_fMoveSpeed + 0.8f, 2.4f));
  MoveAlong(e, e.m_fHitYaw, e.m_fMoveSpeed);
  FlyerWingSound(e, 94);
  // Faster flight starts braking earlier. At speed 0.4 the reach is 4 when held and 28.8 when
  // free; at speed 1.0 it is 7 and 38.4.
  const float reach = held ? (e.m_fMoveSpeed + 0.4f) * 5.0f : (e.m_fMoveSpeed + 1.4f) * 16.0f;
  if (dist < reach || !HomeSide(e)) {
    e.m_fMoveSpeed -= 0.08f;
    if (e.m_fMoveSpeed <= 0.4f) {
      e.m_fMoveSpeed = 0.4f;
      if (!held) e.state = 1;
    }
  } else {
    e.m_fHitYaw = WrapAngle(e.m_fHitYaw +
                            GetAngleDelta(e.m_fHitYaw, std::atan2(g.z - e.position.z, g.x - e.position.x)) * 0.1f);
    // Moving away it slows, but never below the stop rule's 0.4: a reversed
    // flight would only carry it farther off.
    if (FlyerGroundDistance(e.position, g) > dist)
      e.m_fMoveSpeed = std::fmax(e.m_fMoveSpeed - 0.08f, 0.4f);
    else if ((e.m_fMoveSpeed += 0.04f) > top)
      e.m_fMoveSpeed = top;
  }
  ++e.m_cSense.m_nTimer;
  FaceHoldOrTarget(e);
}

void FlyerWingSound(const CTLargeEnemy& e, int32_t id) {
  if (e.m_nTick8 % 16 == 0) GatedSe(id, 0, e.position);
}

void FlyerStartSwoop(CTLargeEnemy& e) {
  e.state = 4;
  e.m_nStep = 0;
  e.m_cSense.m_nTimer = 0;
  e.m_cSense.m_nInterval = uint16_t((GetRandom(32) + 30) / 2);
  e.m_cSense.m_bAlwaysAttack = 1;
}

// The added 0.055 eats up the upward climb and then turns it into a fall. From then on the speed
// gains 0.04 a frame against the tenth it loses, which draws it toward 0.4 instead of zero.
void FlyerSwoopRise(CTLargeEnemy& e, float& climb, float& timer, float frames) {
  climb += 0.055f;
  e.position.y += climb;
  e.m_fMoveSpeed *= 0.9f;
  if (climb > 0) e.m_fMoveSpeed += 0.04f;
  if (++timer >= frames) {
    timer = 0;
    e.m_nStep = 1;
    e.m_fHitYaw = TargetAngle(e);
    GatedSe(97, 2, e.position);
  }
}

void FlyerSwoopGlide(CTLargeEnemy& e, float& climb, float drag) {
  climb *= 0.98f;
  e.m_fMoveSpeed *= drag;
  e.position.y += climb;
  // The drag must be below 1, or the glide would not end. From speed 1.2 with a drag of 0.9 it
  // takes 22 frames to get under 0.12.
  if (e.m_fMoveSpeed < 0.12f) e.state = 1;
}

bool FlyerFallAfterHit(CTLargeEnemy& e, float& climb) {
  e.m_cSense.m_nTimer = 0;
  climb += 0.03f;
  e.m_fMoveSpeed *= 0.9f;
  e.position.y += climb;
  float ground;
  // A larger y is below the ground, so the flyer is set back onto it. The climb is not cleared
  // here: the next frame sinks it again and lands it again, which is why the result stays true
  // while it lies there. Without a shadow there is no landing.
  if (!ShadowGround(e, &ground) || !(e.position.y > ground)) return false;
  e.position.y = ground;
  return true;
}

bool FlyerDefeated(CTLargeEnemy& e) {
  if (!e.status || e.status->IsAlive()) return false;
  e.ReactToHit(BlowCode(e), e.position, 11);
  GatedSe(96, 1, e.position);
  DropEnemyItems(e);
  return true;
}

void FlyerBodyAndShadow(CTLargeEnemy& e, float radius, bool noPush) {
  if (CMActorHits* hits = GetActorHits()) {
    e.m_pHitObj = hits->AddSphere(&e.world, 4, &e, radius);
    if (e.m_pHitObj && noPush) hits->ChangeFlags(e.m_pHitObj, 0x200, 0);
  }
  if (CTParticle* s = SpawnFollowingParticleWithAlpha(4, 1, &e.position, &e.position, &e.alpha)) {
    s->m_vScale = {7, 7, 7, s->m_vScale.w};
    s->m_vVelocity.w = 0.6f;
    s->m_nFlags |= 0x4000;
    // Kept because ShadowGround reads the ground height from this particle.
    e.m_pShadow = ParticleRef(s);
  }
  e.position.w = e.rotation.y;
}

void TraceFlyer(const CTLargeEnemy& e) {
  if (!TraceOn(TraceTopic::kEnemies)) return;
  TraceLine(TraceTopic::kEnemies, "flyer kind=0x%02X state=%u pos=%.2f,%.2f,%.2f", unsigned(e.status ? e.status->Type() : 0),
            unsigned(e.state), double(e.position.x), double(e.position.y), double(e.position.z));
}

void SetUpFlyer(CTLargeEnemy& e, const EnemyMakeArgs& a) {
  SetUpLargeEnemy(e, a);
  CMEnemyWorld* w = GetEnemyWorld();
  e.m_cSense.m_pTarget = w ? w->PlayerObject() : nullptr;
  e.m_cSense.m_nMaxAttackers = a.params.MaxAttackers();
}

}  // namespace enemies
