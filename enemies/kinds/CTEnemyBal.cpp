/*
 * Runs a flyer as a state machine: Think chooses between hovering, approaching and swooping, the
 * state handlers move the body, and OnHit throws it into recoil. A swoop that touches something
 * with a neck goes through Grab into the latched state, where the body rides on the victim's neck
 * matrix. UpdateExtras keeps the mouth point, the life counter and the hanging drop going whatever
 * the state. World y grows downward, so a negative climb means up.
 */
#include "enemies/kinds/CTEnemyBal.h"

#include <cmath>

#include "enemies/KindCommon.h"
#include "enemies/kinds/FlyerCommon.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"

namespace enemies {

namespace {

constexpr float kTwoPi = 2.0f * kKindPi;

float Frac(float x) { return x - std::floor(x); }

uint8_t* GrabByteOf(CTObj* victim) {
  CMEnemyWorld* w = GetEnemyWorld();
  return w && victim ? w->GrabByte(victim) : nullptr;
}

// Indexed by state, so the order is fixed: the code below writes 1 for hover, 2 for recoil, 3 for
// approach and 5 for latched as bare numbers.
const CTLargeEnemy::StateHandler kStates[] = {
    KindState(&CTEnemyBal::StateInit),     KindState(&CTEnemyBal::StateHover), KindState(&CTEnemyBal::StateRecoil),
    KindState(&CTEnemyBal::StateApproach), KindState(&CTEnemyBal::StateSwoop), KindState(&CTEnemyBal::StateLatched),
};

}  // namespace

CTEnemyBal::CTEnemyBal(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
                       uint32_t motionCount)
    : CTLargeEnemy(model, package, pictures, motionPrefix, motionCount) {
  FlyerStart(*this, kStates, 6);
  m_fRadius = 3.0f;
  VtgMath__MtxIdentity(&m_mGrab);
  VtgMath__MtxIdentity(&m_mNeckInverse);
}

CTEnemyBal::~CTEnemyBal() {
  // The hanging drop follows the mouth point, which goes with us.
  if (CTParticleBase* d = m_pDrop.Get()) d->m_nFlags &= ~uint32_t(PF_ALIVE);
  m_pDrop.Clear();
}

void CTEnemyBal::ReleaseDrop() {
  if (CTParticleBase* d = m_pDrop.Get()) d->m_nCount = 1;
  m_pDrop.Clear();
}

// Changes only the height: each call closes 2% of the gap to a point 18 above the goal (6 while a
// hold point exists) and adds a bob of up to 0.5. With 100 units to go, one call eases 2. The
// returned goal has the flyer's own height, so callers get a purely horizontal offset.
VtgVector CTEnemyBal::Hover() {
  VtgVector g = FlyerGoal(*this);
  const float lift = FlyerHoldPoint() ? 6.0f : 18.0f;
  position.y += ((g.y - lift) - position.y) * 0.02f;
  position.y += 0.5f * std::sin(kTwoPi * Frac(Phase(*this) + 0.4f) - kKindPi);
  g.y = position.y;
  return g;
}

uint32_t CTEnemyBal::StateInit() {
  FlyerBodyAndShadow(*this, 5.0f, true);
  state = 1;
  return 0;
}

uint32_t CTEnemyBal::StateHover() {
  FlyerHover(*this, Hover());
  return 0;
}

uint32_t CTEnemyBal::StateApproach() {
  const bool held = FlyerHoldPoint() != nullptr;
  FlyerApproach(*this, Hover(), held, 4.0f);
  return 0;
}

void CTEnemyBal::Grab(CTObj* victim) {
  CTMotionPlayer* vm = victim->GetMotionPlayer();
  const VtgMatrix* vw = victim->GetWorldMatrix();
  const int32_t node = vm && vm->model ? VtgModelFile__FindNodeIndex(vm->model, "Bip01 Neck") : -1;
  // Without a neck (or its matrices) there is nothing to hold on to.
  if (!vw || node < 0 || !vm->worldMatrices || uint32_t(node) >= vm->nodeCount) return;
  m_pVictim = victim;
  m_pNeck = &vm->worldMatrices[node];
  VtgMatrix n;
  VtgMath__MtxMul(&n, vw, m_pNeck);
  const VtgVector neck = n.col[3];
  VtgMatrix g;
  VtgMath__MtxIdentity(&g);
  VtgMath__MtxRotateY(&g, &g, YawToward(position, *victim->GetPosition()));
  VtgMath__MtxTranslate(&g, &g, &position);
  VtgMath__MtxScale(&m_mGrab, &g, &scale);
  float ox = position.x - neck.x, oy = position.y - neck.y, oz = position.z - neck.z;
  const float l = std::sqrt(ox * ox + oy * oy + oz * oz);
  if (l > 0) ox /= l, oy /= l, oz /= l;
  m_vNeckOffset = {ox * 3.0f, oy * 3.0f, oz * 3.0f, 1.0f};
  // Without its translation the matrix holds only the neck's orientation; StateLatched multiplies
  // by the inverse to get the neck's turn since the grab.
  n.col[3] = {0, 0, 0, 1};
  VtgMath__MtxInverse(&m_mNeckInverse, &n);
  state = 5;
  m_nStep = 0;
  m_nStep2 = 0;
}

uint32_t CTEnemyBal::StateSwoop() {
  m_cSense.m_nTimer = 0;
  switch (m_nStep) {
    case 0:
      FlyerSwoopRise(*this, m_fClimb, m_fTimer, 31.0f);
      break;
    case 1:
      m_fClimb -= 0.07f;
      position.y += m_fClimb;
      if (m_fMoveSpeed < 4.0f) m_fMoveSpeed += 0.2f;
      if (++m_fTimer > 14.0f) {
        m_nStep = 2;
        ReleaseAttacker(*this);
      }
      break;
    default:
      FlyerSwoopGlide(*this, m_fClimb, 0.9f);
      break;
  }
  // Contact counts only after the rise and without a hold point. The armed flag drops on the first
  // touch, whether or not Grab succeeds, so a swoop gets one chance.
  if (!FlyerHoldPoint() && m_nStep != 0 && m_bGrabArmed) {
    if (void* struck = AttackSphere(position, 25, 0, 2.0f, nullptr)) {
      m_nHitStop = 1;
      m_bGrabArmed = 0;
      CMActorHits* hits = GetActorHits();
      auto* owner = hits ? static_cast<CTObj*>(hits->GetOwner(struck)) : nullptr;
      if (owner && owner != this && owner->GetMotionPlayer()) Grab(owner);
    }
  }
  MoveAlong(*this, m_fHitYaw, m_fMoveSpeed);
  TurnTowardTarget(*this, 0.01f, 100.0f);
  return 0;
}

uint32_t CTEnemyBal::StateLatched() {
  m_bKeepMatrix = 1;
  if (motion) motion->SetSpeed(motion->GetSpeed() + (0.24f - motion->GetSpeed()) * 0.2f);
  const VtgMatrix* vw = m_pVictim ? m_pVictim->GetWorldMatrix() : nullptr;
  if (vw && m_pNeck) {
    VtgMatrix r;
    VtgMath__MtxMul(&r, vw, m_pNeck);
    const VtgVector neck = r.col[3];
    r.col[3] = {0, 0, 0, 1};
    // r becomes the neck's turn since the grab, and the pose stored then is turned by it. The
    // translation this yields is replaced below by the neck position plus the turned offset.
    VtgMath__MtxMul(&r, &r, &m_mNeckInverse);
    VtgMath__MtxMul(&world, &r, &m_mGrab);
    VtgVector o;
    VtgMath__MtxApplyVec4(&o, &r, &m_vNeckOffset);
    const VtgVector p{neck.x + o.x, neck.y + o.y, neck.z + o.z, 1.0f};
    world.col[3] = p;
    position = {p.x, p.y, p.z, position.w};
  }
  // m_nStep measures the grip, m_nStep2 the real frames. Left alone, the grip ends on frame 301,
  // after bites on frames 60, 120, 180, 240 and 300. While the grab byte reads 1, m_nStep gains 9
  // a frame, so the grip ends on frame 35, before the first bite.
  ++m_nStep;
  ++m_nStep2;
  if (m_nStep >= 301 || !m_pVictim) {
    m_bKeepMatrix = 0;
    if (uint8_t* grab = GrabByteOf(m_pVictim)) *grab = 255;
    state = 1;
    if (motion) motion->SetSpeed(1.0f);
    m_pVictim = nullptr;
    m_pNeck = nullptr;
  } else {
    if (m_nStep2 % 60 == 0) {
      AttackSphere(position, 25, 0, 1.0f, nullptr);
      if (motion) motion->SetSpeed(2.0f);
    }
    if (uint8_t* grab = GrabByteOf(m_pVictim); grab && *grab == 1) m_nStep += 8;
  }
  if (CTParticleBase* d = m_pDrop.Get()) {
    if (d->m_vScale.x < 3.0f) d->m_vScale.x += 0.03f;
  } else if (m_nDropCount < 8) {
    m_nDropAge = 0;
    m_pDrop = ParticleRef(SpawnFollowingParticle(89, 54, &position, &m_vMouth));
  }
  return 0;
}

uint32_t CTEnemyBal::StateRecoil() {
  if (FlyerDefeated(*this)) return 1;
  // m_nStep advances only on frames where FlyerFallAfterHit returns true, so the speed-up at 31
  // and the limit of 81 both count those frames alone.
  if (FlyerFallAfterHit(*this, m_fClimb) && ++m_nStep >= 31 && motion) motion->SetSpeed(2.0f);
  // The looping motion ends at each wrap; the player's end flag stays set
  // from the first one on.
  const bool wrapped = Phase(*this) < m_fPhaseSeen;
  if (wrapped || m_nStep >= 81) {
    Blend(*this, 0, 1.0f, 0.1f);
    m_cSense.m_nInterval = 15;
    state = 1;
  }
  MoveAlong(*this, m_fHitYaw, m_fMoveSpeed);
  return 0;
}

void CTEnemyBal::OnHit() {
  if (state == 5 && m_pVictim) {
    if (uint8_t* grab = GrabByteOf(m_pVictim)) *grab = 255;
    m_pVictim = nullptr;
    m_pNeck = nullptr;
  }
  state = 2;
  m_bKeepMatrix = 0;
  m_fMoveSpeed = 2.0f;  // knocked along the heading of the blow
  m_nStep = 0;
  m_fClimb = -0.3f;
  ReactToHit(BlowCode(*this), BlowPoint(*this, 0.6f, 0.4f, 0, position, 0), -1);
  ReleaseDrop();  // released without counting it
}

void CTEnemyBal::UpdateExtras() {
  m_vMouth = NodePoint(*this, FindNode(*this, "obj4"), 0, 0, -20);
  ++m_nLife;
  TraceFlyer(*this);
  CTParticleBase* d = m_pDrop.Get();
  // Past size 2 the drop grows here in any state, so on a victim it gains 0.06 a frame in total
  // until size 3. Its age counts only off the victim; at 121 it is let go and added to the eight
  // allowed.
  if (!d || !(d->m_vScale.x > 2.0f)) return;
  if (d->m_vScale.x < 3.0f) d->m_vScale.x += 0.03f;
  if (state != 5 && ++m_nDropAge >= 121) {
    d->m_nCount = 1;
    m_pDrop.Clear();
    ++m_nDropCount;
  }
}

void CTEnemyBal::Think() {
  FlyerFindTarget(*this);
  m_fPhaseSeen = Phase(*this);
  if (CTParticleBase* s = m_pShadow.Get())
    s->m_vScale.x = 20.0f + 4.0f * std::sin(kTwoPi * Frac(2.0f * Phase(*this)) - kKindPi);
  position.w = rotation.y;
  if (state != 1 && state != 3) return;
  int32_t d = FlyerDecision(*this, true);
  if (FlyerHoldPoint() && d != 0) d = 1;
  m_bFrozen = 0;
  if (d == kSenseMove) {
    if (!NeedsHome(*this)) {
      state = 3;
    } else if (m_bCulled) {
      if (m_nKeep != 0)
        m_bFrozen = 1;
      else
        m_bFinished = 1;
    }
  } else if (d == kSenseAttack && !TargetBusy(*this)) {
    // A swoop needs more than 150 counts of life and both 0x60 bits of the frame counter clear,
    // which is the first 32 frames of every 128. Counter 130 passes, 160 does not.
    if (m_nLife < 151 || (FlyerFrameCounter() & 0x60) != 0) {
      m_cSense.m_nTimer = 0;
    } else {
      FlyerStartSwoop(*this);
      m_fClimb = -0.8f;
      m_bGrabArmed = 1;
      m_fTimer = 0;
    }
  }
}

}  // namespace enemies
