/*
 * Drives a small flyer through hovering, approaching, swooping and being knocked back. Think picks
 * a new state only from hover or approach, the handlers move the body, and OnHit forces the
 * knocked state. m_nStep is the phase of a swoop but a frame count after a hit, which is why OnHit
 * clears it. World y grows downward, so a negative climb means up.
 */
#include "enemies/kinds/CTEnemyBas.h"

#include <cmath>

#include "enemies/KindCommon.h"
#include "enemies/kinds/FlyerCommon.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"

namespace enemies {

namespace {

constexpr float kTwoPi = 2.0f * kKindPi;

float Frac(float x) { return x - std::floor(x); }

const CTLargeEnemy::StateHandler kStates[] = {
    KindState(&CTEnemyBas::StateInit),     KindState(&CTEnemyBas::StateHover), KindState(&CTEnemyBas::StateHit),
    KindState(&CTEnemyBas::StateApproach), KindState(&CTEnemyBas::StateSwoop),
};

}  // namespace

CTEnemyBas::CTEnemyBas(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
                       uint32_t motionCount)
    : CTLargeEnemy(model, package, pictures, motionPrefix, motionCount) {
  FlyerStart(*this, kStates, 5);
  m_fRadius = 2.0f;
}

VtgVector CTEnemyBas::Hover() {
  const VtgVector* hold = FlyerHoldPoint();
  const VtgVector g = FlyerGoal(*this);
  const float offset = hold ? 5.0f : 12.0f;
  position.y += ((g.y - offset) - position.y) * 0.02f;
  position.y += std::cos(Frac(Phase(*this) + 0.4f) * kTwoPi - kKindPi) * 0.5f;
  return g;
}

uint32_t CTEnemyBas::StateInit() {
  FlyerBodyAndShadow(*this, 2.0f, true);
  state = 1;
  return 0;
}

uint32_t CTEnemyBas::StateHover() {
  VtgVector g = Hover();
  if (!HomeSide(*this)) {
    // Too far from home and turned away from it: back over home.
    g.x = m_vHome.x, g.z = m_vHome.z;
    // This ease and bob come on top of the ones Hover has just applied, so the bob reaches 1.0
    // here instead of 0.5.
    position.y += ((m_vHome.y - 12.0f) - position.y) * 0.02f;
    position.y += std::cos(Frac(Phase(*this) + 0.4f) * kTwoPi - kKindPi) * 0.5f;
  }
  FlyerHover(*this, g);
  return 0;
}

uint32_t CTEnemyBas::StateApproach() {
  const bool held = FlyerHoldPoint() != nullptr;
  FlyerApproach(*this, Hover(), held, 3.0f);
  return 0;
}

uint32_t CTEnemyBas::StateSwoop() {
  m_cSense.m_nTimer = 0;
  switch (m_nStep) {
    case 0:
      FlyerSwoopRise(*this, m_fClimb, m_fTimer, 30.0f);
      break;
    case 1:
      m_fClimb -= 0.07f;
      position.y += m_fClimb;
      if (m_fMoveSpeed < 2.0f) m_fMoveSpeed += 0.15f;
      if (++m_fTimer >= 20.0f) {
        m_fTimer = 0;
        m_nStep = 2;
      }
      break;
    default:
      FlyerSwoopGlide(*this, m_fClimb, 0.91f);
      break;
  }
  // AttackSphere stands last so that it runs only when a hit would count: past the rise, with no
  // hold point and the flag still set.
  if (m_nStep != 0 && !FlyerHoldPoint() && m_bSwoopHit && AttackSphere(position, 1, 0, 2.0f, nullptr)) {
    m_nHitStop = 1;
    m_bSwoopHit = 0;  // one hit per swoop
  }
  MoveAlong(*this, m_fHitYaw, m_fMoveSpeed);
  TurnTowardTarget(*this, 0.01f, 100.0f);
  return 0;
}

void CTEnemyBas::OnHit() {
  state = 2;
  m_fMoveSpeed = 2.0f;
  if (motion) {
    motion->Play(0, 1.0f);
    // With looping off the motion comes to an end, which StateHit takes as one of its two ways
    // back to hover.
    motion->SetLoop(0);
  }
  m_nStep = 0;
  m_fClimb = -0.3f;  // knocked upward
}

uint32_t CTEnemyBas::StateHit() {
  if (FlyerDefeated(*this)) return 1;
  if (FlyerFallAfterHit(*this, m_fClimb)) {
    // The wings stop once on landing; they beat again from frame 31.
    if (motion && motion->GetSpeed() != 0.0f && m_nStep < 31) {
      Blend(*this, 0, 0.0f, 0.3f);
      SpawnParticle(22, 22, &position);
    }
    if (++m_nStep >= 31 && motion) motion->SetSpeed(2.0f);
  }
  if (MotionEnded(*this) || m_nStep > 80) {
    Blend(*this, 0, 1.0f, 0.1f);
    m_cSense.m_nInterval = 15;
    state = 1;
  }
  MoveAlong(*this, m_fHitYaw, m_fMoveSpeed);
  return 0;
}

void CTEnemyBas::UpdateExtras() {
  ++m_nAge;
  TraceFlyer(*this);
}

void CTEnemyBas::Think() {
  FlyerFindTarget(*this);
  if (CTParticleBase* s = m_pShadow.Get())
    s->m_vScale.x = std::cos(Frac(Phase(*this) + 0.2f) * kTwoPi - kKindPi) * 4.0f + 8.0f;
  position.w = rotation.y;
  // On this map a z beyond 15 either way loses a tenth of the excess per call: 35 becomes 33.
  // Standing ahead of the state test, it acts in every state.
  if (FlyerMapNumber() == 59) {
    if (position.z > 15.0f) position.z -= (position.z - 15.0f) * 0.1f;
    if (position.z < -15.0f) position.z -= (position.z + 15.0f) * 0.1f;
  }
  if (state != 1 && state != 3) return;
  int32_t d = FlyerDecision(*this, false);
  if (FlyerHoldPoint() && d != 0) d = 1;
  if (d == kSenseMove) {
    if (!NeedsHome(*this))
      state = 3;
    else if (m_bCulled)
      m_bFinished = 1;
  } else if (d == kSenseAttack) {
    // The 0x180 bits are both clear in the first 128 frames of every 512: counter 600 passes, 700
    // does not. A refusal restarts the decision wait.
    if (HomeSide(*this) && !TargetBusy(*this) && m_nAge >= 151 && (FlyerFrameCounter() & 0x180) == 0) {
      FlyerStartSwoop(*this);
      m_fClimb = -0.8f;
      m_bSwoopHit = 1;
      m_fTimer = 0;
    } else {
      m_cSense.m_nTimer = 0;
    }
  }
}

}  // namespace enemies
