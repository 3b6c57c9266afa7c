/*
 * Runs an ambient creature on the large-enemy state machine, with one handler for each state
 * number. Think moves it from idle to startled by the player's distance, and the startled handler
 * returns it to idle when its motion ends.
 */
#include "enemies/CTAnimal.h"

#include "core/Random.h"
#include "enemies/EnemyState.h"
#include "enemies/KindCommon.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"

namespace enemies {

namespace {

// The order must match the state numbers in the class: kStartled is 3, so StateNone has to hold
// place 2.
const CTLargeEnemy::StateHandler kStates[] = {
    KindState(&CTAnimal::StateInit),
    KindState(&CTAnimal::StateIdle),
    KindState(&CTAnimal::StateNone),
    KindState(&CTAnimal::StateStartled),
};

}  // namespace

CTAnimal::CTAnimal(VtgModelFile* model, CMPictureList* pictures, CMPackage* chain, const char* motionPrefix,
                   uint32_t motionCount)
    : CTLargeEnemy(model, chain, pictures, motionPrefix, motionCount) {
  StartKind(*this, kStates, 4);
  m_bCounted = 0;
  PoseInMotion(*this, 2);  // stands in its idle pose at once
  --GetEnemyState().liveCount;  // animals are no enemies
}

// The base lowers the counter it raised; this one was given back already.
CTAnimal::~CTAnimal() { ++GetEnemyState().liveCount; }

uint32_t CTAnimal::StateInit() {
  m_fRadius = 2.0f;
  if (CMActorHits* hits = GetActorHits()) m_pHitObj = hits->AddSphere(&world, 13, this, 2.0f);
  state = kIdle;
  // The particle gets the addresses of position and alpha, so it can follow both. Spawning may
  // give null, and m_pShadow is then left unset.
  if (CTParticle* shadow = SpawnFollowingParticleWithAlpha(4, 1, &position, &position, &alpha)) {
    shadow->m_vScale = {7, 7, 7, shadow->m_vScale.w};
    shadow->m_vColor.w = 0.6f;
    shadow->m_nFlags |= 0x4000;
    shadow->m_pOwner = this;
    m_pShadow = ParticleRef(shadow);
  }
  position.w = rotation.y;
  return 0;
}

uint32_t CTAnimal::StateIdle() {
  if (!motion) return 0;
  // Any motion other than 2 plays to its end before the blend back, so the roll for a new one is
  // made only during motion 2.
  if (motion->GetMotion() != 2) {
    if (motion->IsEnded()) motion->PlayBlend(2, 1.0f, 0.1f);
  } else if (GetRandom(100) < 5) {
    motion->PlayBlendOnce(1, 1.0f, 0.1f);  // a peck or a look around
  }
  return 0;
}

uint32_t CTAnimal::StateStartled() {
  if (motion && motion->IsEnded()) {
    motion->PlayBlend(2, 1.0f, 0.1f);
    state = kIdle;
  }
  return 0;
}

// Only an idle animal can be startled, so a player who stays close cannot restart motion 7 before
// StateStartled has seen it end.
void CTAnimal::Think() {
  position.w = rotation.y;
  if (state != kIdle || !m_cSense.m_pTarget) return;
  if (SenseDistance(m_cSense) <= kStartleRange) {
    state = kStartled;
    m_nStep = 0;
    if (motion) motion->PlayBlendOnce(7, 1.0f, 0.1f);
  }
}

}  // namespace enemies
