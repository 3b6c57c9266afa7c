// The turtle's states: the set-up, idle, flinch, walk, collapse, roar, turn,
// shell, bite, tail sweep, stomp, water ball, dying and gone.
#include <cmath>
#include <cstdio>

#include "actors/CTParticleSpawn.h"
#include "actors/CTPlayer.h"
#include "core/Random.h"
#include "enemies/EnemyFactory.h"
#include "enemies/EnemyState.h"
#include "enemies/KindCommon.h"
#include "enemies/bosses/BossKinds.h"
#include "enemies/bosses/CTBossGnb.h"
#include "enemies/bosses/CTBossGnbParts.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "iface/CMSoundMng.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgMotion.h"

namespace enemies {

using namespace gnb;

// Plays a large beast's fight one frame per call, from set-up through walking, attacks and
// collapse to the death fade. StateSetUp finds nodes and tracks by name, adds the hit spheres and
// moves on to idle; a sphere or tail node that is missing stays at -1 and is skipped later. Walk,
// turn and shell use the current motion number as their sub-step, while m_nStepCounter and
// m_nSinceDecision time footfalls, stomps and sounds, so a state has to be entered with those
// counters reset. StateFlinch is the way into StateDying, which ends in StateGone.
uint32_t CTBossGnb::StateSetUp() {
  for (int8_t& n : m_aSphereNode) n = -1;
  CMActorHits* hits = GetActorHits();
  for (int s = 0; s < kSpheres; ++s) {
    const int32_t node = FindNode(*this, kSphereDefs[s].node);
    // A node the model lacks leaves its sphere out.
    if (node < 0 || node > 127 || !hits) continue;
    m_aSphereNode[s] = int8_t(node);
    NodeWorldMatrix(*this, node, &m_aSphereMtx[s]);
    m_aSphere[s] = hits->AddSphere(&m_aSphereMtx[s], 4, this, kSphereDefs[s].radius);
  }
  m_pHitObj = m_aSphere[kBody];
  if (hits) {
    for (int i = 0; i < kExtras; ++i) {
      const int at = i < kFlippers ? i : kBody;
      if (!m_aSphere[at]) continue;
      m_aExtra[i] = hits->AddSphere(&m_aSphereMtx[at], 4, this, i < kFlippers ? 12.0f : 32.0f);
      hits->ChangeFlags(m_aExtra[i], 8, 0);
    }
    for (int f = 0; f < kFlippers; ++f) Flags(f, 0x200, 0);
  }
  m_nRootTrack = MotionTrack(motion, "Bip01_smplf3");
  char name[32];
  for (int f = 0; f < kFlippers; ++f)
    for (int t = 0; t < 4; ++t) {
      std::snprintf(name, sizeof name, "%s_%s_smplf3", kFlipperPrefix[f], kFlipperTrackSuffix[t]);
      m_aFlipperTrack[f][t] = MotionTrack(motion, name);
    }
  for (int i = 0; i < 8; ++i) {
    std::snprintf(name, sizeof name, "kubi_Bone%02d_smplf3", i + 1);
    m_aNeckTrack[i] = MotionTrack(motion, name);
  }
  for (int i = 0; i < 7; ++i) {
    std::snprintf(name, sizeof name, "sippo_Bone%02d_smplf3", i + 1);
    const int32_t n = FindNode(*this, name);
    m_aTailNode[i] = n >= 0 && n < 128 ? int8_t(n) : int8_t(-1);
  }
  if (CTParticleBase* s = m_pShadow.Get()) s->m_nFlags |= 0x4000;
  state = kIdle;
  return 0;
}

uint32_t CTBossGnb::StateIdle() {
  if (m_bActive) KeepIdleMotion(*this, 7, 0.05f);
  return 0;
}

uint32_t CTBossGnb::StateFlinch() {
  // Held at zero through the flinch, so no waiting time builds up until the motion has ended.
  m_cSense.m_nTimer = 0;
  if (!MotionEnded(*this)) return 0;
  m_cSense.m_nInterval = kWaitLimit;
  state = kIdle;
  // Death is settled once the flinch has played out, and this overrides the idle state just set.
  // Both counters restart because StateDying uses m_nStepCounter as its phase and times its sound
  // by m_nSinceDecision.
  if (Dead()) {
    Blend(*this, 23, 1.0f, 0.1f, true);
    state = kDying;
    m_nStepCounter = 0;
    GatedSe(162, 1, position);
    for (int s = 0; s < kSpheres; ++s) Flags(s, 8, 0);
    m_nSinceDecision = 0;
    RegrowAll();
  }
  return 0;
}

uint32_t CTBossGnb::StateWalk() {
  // Leaving the walk takes two steps: when motion 25 ends, motion 7 is blended in, and idle
  // follows once that blend is done. Until then no root movement is applied.
  if (CurrentMotion(*this) == 7) {
    if (BlendDone(*this)) state = kIdle;
    return 0;
  }
  if (CurrentMotion(*this) == 25 && MotionEnded(*this)) {
    Blend(*this, 7, 1.0f, 0.03f);
    return 0;
  }
  m_fWalkAngle = kKindPi - Yaw(*this);
  // The root player has to advance before its pose is read, since the movement is the difference
  // between the new translation and m_vRootPrev.
  m_pRootPlayer->Update();
  float moved = 0;
  if (TrackOk(m_pRootPlayer, m_nRootTrack)) {
    const VtgVector& t = m_pRootPlayer->poses[m_nRootTrack].translation;
    m_vRootTranslation = {t.x - m_vRootPrev.x, t.y - m_vRootPrev.y, t.z - m_vRootPrev.z, 0};
    moved = std::sqrt(m_vRootTranslation.x * m_vRootTranslation.x + m_vRootTranslation.y * m_vRootTranslation.y +
                      m_vRootTranslation.z * m_vRootTranslation.z);
    VtgVector v;
    GetRootMotionVelocity(&v);
    MoveBy({v.x, 0, v.z, 0});
    HoldRootPose();
  }
  // Turning is tied to the distance the root moved, so the beast doesn't pivot while its feet are
  // still. An error of 1.0 gives 0.05, then 0.4 of that: 0.02 per unit moved, before SlowFactor.
  // Errors beyond 1.6 reach the 0.08 cap.
  SetYaw(*this, Yaw(*this) + ClampAbs(0.05f * AngleError(*this), 0.08f) * 0.4f * moved * SlowFactor(*this));
  if (m_nStepCounter < 12) {
    // Two footfalls share a phase entry, so twelve counts cover the six phases. Count 5 gives k =
    // 2, due at phase 0.43, and foot kFootOrder[1] = 3.
    const int k = (m_nStepCounter & ~1) / 2;
    if (Phase(*this) >= kFootfallPhase[k]) {
      const int f = kFootOrder[m_nStepCounter % 4];
      if (m_aFlipperState[f] == kIntact) {
        ++m_nStepCounter;
        VtgVector at = SphereCentre(f);
        at.y += 9.0f;
        // Three puffs 120 degrees apart, stepped five times at once so that they appear already
        // spread.
        for (int i = 0; i < 3; ++i) {
          const float a = 2 * kKindPi * float(i) / 3 - kKindPi;
          if (CTParticle* p = SpawnParticleWithVelocity(52, 1, &at, 0.4f * std::cos(a),
                                                        -0.05f - GetRandomFloat(0.1f), 0.4f * std::sin(a), 0))
            for (int n = 0; n < 5; ++n) p->Step();
        }
        at.y -= 3.0f;
        CameraShake(2.5f, 0, 1.0f);
        GatedSe(163, 1, at);
        if (AttackSphere(at, 17, 0, 15, nullptr)) m_nHitStop = m_bBiteDone = 1;
      }
    }
  }
  return 0;
}

uint32_t CTBossGnb::StateCollapsed() {
  if (MotionEnded(*this)) state = kIdle;
  // An equality test on the running count, so the sound plays as the count passes 25 and not on
  // later frames.
  if (m_nSinceDecision == 25) GatedSe(115, 2, position);
  return 0;
}

uint32_t CTBossGnb::StateRoar() {
  if (MotionEnded(*this)) {
    state = kIdle;
    m_cSense.m_nInterval = kWaitLimit;
  }
  return 0;
}

// While the turn motion plays, the yaw follows the twist of the root track. The twist is read
// before HoldRootPose is called, and motion 7 then serves as the settling blend before idle.
uint32_t CTBossGnb::StateTurn() {
  if (CurrentMotion(*this) == 7) {
    if (BlendDone(*this)) state = kIdle;
  } else if (MotionEnded(*this)) {
    Blend(*this, 7, 1.0f, 0.03f);
  } else {
    m_pRootPlayer->Update();
    SetYaw(*this, Yaw(*this) + BoneTwistAngle() * SlowFactor(*this));
    HoldRootPose();
  }
  return 0;
}

// Runs through three motions: 26 goes in, 27 holds and 28 comes out. The flippers are put in
// kRecover as the hold begins, but their statuses and the broken count are renewed only when 28
// has ended.
uint32_t CTBossGnb::StateShell() {
  const int32_t m = CurrentMotion(*this);
  if (m == 26 && Phase(*this) > 0.7f) {
    Blend(*this, 27, 1.0f, 0.1f);
    Flags(kBody, 0, 8);
    m_nStep2 = 0;
    for (uint8_t& f : m_aFlipperState) f = kRecover;
  } else if (m == 27) {
    // m_nStep2 was zeroed on entering motion 27, so the hold lasts 481 frames.
    if (++m_nStep2 == 481) Blend(*this, 28, 1.0f, 0.1f, true);
  } else if (m == 28 && MotionEnded(*this)) {
    for (int f = 0; f < kFlippers; ++f) {
      Flags(f, 0, 8);
      if (m_aFlipperStatus[f]) m_aFlipperStatus[f]->Init(kFlipperStatusType, 0);
    }
    m_cSense.m_nInterval = kWaitLimit;
    state = kIdle;
    m_nBroken = 0;
  }
  return 0;
}

uint32_t CTBossGnb::StateBite() {
  // m_bBiteDone is tested first, so one bite lands at most once. A miss leaves it clear and the
  // attack is tried again next frame, up to the middle of the motion.
  if (!m_bBiteDone && Phase(*this) < 0.5f && AttackSphere(SphereCentre(kHead), 7, 3, 10, nullptr)) {
    m_bBiteDone = 1;
    m_nHitStop = 1;
  }
  if (m_nSinceDecision == 16) GatedSe(159, 2, position);
  if (MotionEnded(*this)) BackToHub();
  return 0;
}

uint32_t CTBossGnb::StateTailSweep() {
  // Attacks from each tail node found, on every frame of the sweep; unlike the bite, nothing here
  // latches after a hit.
  for (int8_t n : m_aTailNode) {
    if (n < 0) continue;
    if (AttackSphere(NodePoint(*this, n, 0, 0, 0), 3, 0, 7, nullptr)) m_nHitStop = 1;
  }
  if (m_nSinceDecision == 20) GatedSe(114, 2, position);
  if (MotionEnded(*this)) BackToHub();
  return 0;
}

uint32_t CTBossGnb::StateStomp() {
  ++m_nStepCounter;
  // Beats fall at counts 15, 30, 45 and 60, which give flippers 0, 1, 2 and 3. A flipper that
  // isn't intact skips its beat without delaying the next.
  if (m_nStepCounter % 15 == 0 && m_nStepCounter <= 60) {
    const int f = m_nStepCounter / 15 - 1;
    if (m_aFlipperState[f] == kIntact && m_aSphere[f]) {
      VtgVector at = SphereCentre(f);
      at.y += 8.0f;
      if (CTParticle* ring = SpawnParticle(44, 1, &at)) ring->m_pOwner = this;
      GatedSe(163, 1, at);
      for (int i = 0; i < 20; ++i) {
        const float a = 2 * kKindPi * float(i) / 20 - kKindPi;
        SpawnParticleWithVelocity(52, 1, &at, std::cos(a), -0.05f - GetRandomFloat(0.1f), std::sin(a), 0);
      }
      CameraShake(2.5f, 0, 1.0f);
    }
  }
  if (MotionEnded(*this)) BackToHub();
  return 0;
}

uint32_t CTBossGnb::StateWaterBall() {
  // The breath point lies 50 units along the head matrix's own x axis. It is recomputed each frame
  // because the streaks and the ball are given its address to follow.
  VtgMatrix head = m_aSphereMtx[kHead];
  const VtgVector local{50, 0, 0, 1};
  VtgMath__MtxApplyVec4(&m_vBreathPoint, &head, &local);
  const VtgVector f = FacingDirection(Yaw(*this));
  m_vBreathVelocity = {8 * f.x, 8 * f.y, 8 * f.z, 0};
  const float ph = Phase(*this);
  if (ph > 0.1f && ph < 0.4f)
    for (int i = 0; i < 3; ++i)
      if (CTParticle* p = SpawnFollowingParticle(105, 0, &m_vBreathPoint, &m_vBreathPoint)) {
        p->m_pOwner = &world;  // the streaks turn with the body
        p->m_vColor = {0.2f, 0.2f, 1.0f, 0};
        Follow(p);
      }
  if (m_nStepCounter == 5)
    if (CTParticle* ball = SpawnFollowingParticle(43, 80, &m_vBreathPoint, &m_vBreathPoint)) {
      ball->m_vVelocity = m_vBreathVelocity;
      ball->m_pOwner = this;
      ball->m_vColor = {0.4f, 0.7f, 1.0f, 0};
      Follow(ball);
    }
  if (m_nStepCounter == 16) PlayChannelSe(164, &position, 0);
  if (m_nStepCounter == 93) {
    StopChannelSe(0);
    GatedSe(145, 1, position);
  }
  // Stopping at 120 keeps the count past the values tested above, so the ball and the sounds
  // aren't repeated in a long motion.
  if (m_nStepCounter < 120) ++m_nStepCounter;
  m_aSeStop[0] = 3;
  if (MotionEnded(*this)) BackToHub();
  return 0;
}

uint32_t CTBossGnb::StateDying() {
  // Count 0 waits for the fall to finish; count 1 is the fade.
  if (m_nStepCounter == 0) {
    if (m_nSinceDecision == 55) GatedSe(115, 2, position);
    if (MotionEnded(*this)) m_nStepCounter = 1;
    return 0;
  }
  const uint32_t nodes = motion ? motion->nodeCount : 0;
  if (nodes > 0)
    for (int i = 0; i < 16; ++i)
      if (CTParticle* p = DeathSpark(*this, GetRandom(nodes), {0.4f, 1.0f, 0.4f, 1.0f}, 3)) p->m_fPhase += 1.0f;
  // From full alpha the fade takes about 200 frames. The drops and the defeat flag are handled
  // once, since the state changes in the same block.
  alpha = std::fmax(alpha - 0.005f, 0.0f);
  if (alpha <= 0.0f) {
    DropEnemyItems(*this);
    TestAndSetDefeatFlag(kDefeatFlagNo);
    SetBattleBytes(0);
    for (int s = 0; s < kSpheres; ++s) Flags(s, 0x10, 0);
    state = kGone;
  }
  return 0;
}

uint32_t CTBossGnb::StateGone() {
  if (CMEnemyWorld* w = GetEnemyWorld()) w->SetBossCameraWord(1);
  m_bCameraOn = 0;
  return 0;
}

}  // namespace enemies
