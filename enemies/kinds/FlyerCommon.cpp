#include "enemies/kinds/FlyerCommon.h"

#include "core/Trace.h"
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

bool ShadowGround(const CTLargeEnemy& e, float* y) {
  const CTParticleBase* s = e.m_pShadow.Get();
  if (!s) return false;
  *y = s->m_vPosition.y;
  return true;
}

void FlyerDropItems(CTLargeEnemy& e) {
  if (CMEnemyWorld* w = GetEnemyWorld()) w->DropEnemyItems(&e);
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
