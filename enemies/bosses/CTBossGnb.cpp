/*
 * Runs a boss whose flippers each have their own health and motion player, layered over the body's
 * motion. ProcessHit reads the blows on the spheres, and UpdateFlippers, called from
 * OverrideBones, carries each flipper through flinch, break and regrowth and counts the broken
 * ones in m_nBroken. Two broken flippers make ProcessHit collapse the beast and clear m_bActive,
 * which shuts the flippers to blows and opens head and tail until Think's countdown regrows
 * everything. While active and idle, Think picks the next action, and the Start methods set the
 * state and its motions together. UpdateExtras places the sphere matrices from which hit effects
 * and damage numbers take their positions.
 */
#include "enemies/bosses/CTBossGnb.h"

#include <cmath>
#include <cstdio>

#include "actors/CTParticleSpawn.h"
#include "actors/CTPlayer.h"
#include "core/Random.h"
#include "enemies/EnemyFactory.h"
#include "enemies/EnemyState.h"
#include "enemies/KindCommon.h"
#include "enemies/LargeKindMaker.h"
#include "enemies/bosses/BossKinds.h"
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

namespace {

// Handlers stand in the order of the state numbers, so a new state needs its entry at the matching
// place here.
const CTLargeEnemy::StateHandler kStates[G::kStateCount] = {
    KindState(&G::StateSetUp),     KindState(&G::StateIdle),      KindState(&G::StateFlinch),
    KindState(&G::StateWalk),      KindState(&G::StateCollapsed), KindState(&G::StateRoar),
    KindState(&G::StateTurn),      KindState(&G::StateShell),     KindState(&G::StateBite),
    KindState(&G::StateTailSweep), KindState(&G::StateStomp),     KindState(&G::StateWaterBall),
    KindState(&G::StateDying),     KindState(&G::StateGone),
};

}  // namespace

CTBossGnb::CTBossGnb(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
                     uint32_t motionCount)
    : CTLargeEnemy(model, package, pictures, motionPrefix, motionCount) {
  // Each flipper gets a player over the same motion set as the body, so it can play a different
  // motion from the rest of the beast. The status records are owned here and deleted in the
  // destructor.
  for (int f = 0; f < kFlippers; ++f) {
    if (model && motionPrefix) m_aFlipperPlayer[f].SetupNumbered(model, package, motionPrefix, motionCount);
    m_aFlipperPlayer[f].deferredPose = 1;
    m_aFlipperStatus[f] = new CTCharStatus(kFlipperStatusType, 0);
  }
  StartKind(*this, kStates, kStateCount);
  AttachBodyShadow(*this, 7.0f);
  m_cSense.m_fScale = 3.4f;
  m_cSense.m_nReslotOdds = 1;
  m_bWideHitMask = 1;
  m_bNoCull = 1;
  // A second player runs the root motions (29 for the walk, 37 for the turn) beside the visible
  // ones. Its root track is what HoldRootPose and BoneTwistAngle read.
  m_pRootPlayer = new CTMotionPlayer;
  if (model && motionPrefix) m_pRootPlayer->SetupNumbered(model, package, motionPrefix, motionCount);
  m_pRootPlayer->deferredPose = 1;
  // Starts dirty so that the first GetRootMotionVelocity builds the matrix from the real rotation
  // instead of using the identity set here.
  m_bRootRotDirty = 1;
  VtgMath__MtxIdentity(&m_mRootRot);
  for (VtgMatrix& m : m_aSphereMtx) VtgMath__MtxIdentity(&m);
  PoseInMotion(*this, 7);
  m_fCamEnemyLift = 22.0f;
  m_fCamDistance = 85.0f;
  InitBossCamera();
  m_bCameraOn = 1;
  if (CMSoundMng* s = GetSoundMng()) s->SetDistanceRange(0, 400.0f, 400.0f);
  m_fRadius = 20.0f;
}

// The spheres leave with the beast: bit 0 cleared, the field frees them.
CTBossGnb::~CTBossGnb() {
  for (CTCharStatus*& s : m_aFlipperStatus) {
    delete s;
    s = nullptr;
  }
  RemovePartSpheres(m_aSphere, kSpheres, m_pHitObj);
  RemovePartSpheres(m_aExtra, kExtras, m_pHitObj);
  // Strands, streaks and the ball follow points inside the beast.
  for (ParticleRef& r : m_aFollowers)
    if (CTParticleBase* p = r.Get()) p->m_nFlags &= ~uint32_t(PF_ALIVE);
  delete m_pRootPlayer;
  m_pRootPlayer = nullptr;
}

// Keeps a reference to a particle tied to the beast so the destructor can end it. An empty slot is
// used first. The replacement index moves only when the table is full, so evictions walk the slots
// in turn.
void CTBossGnb::Follow(CTParticleBase* p) {
  if (!p) return;
  for (ParticleRef& r : m_aFollowers)
    if (!r.Get()) {
      r = ParticleRef(p);
      return;
    }
  // Full: the oldest goes.
  if (CTParticleBase* old = m_aFollowers[m_nFollowNext].Get()) old->m_nFlags &= ~uint32_t(PF_ALIVE);
  m_aFollowers[m_nFollowNext] = ParticleRef(p);
  m_nFollowNext = uint8_t((m_nFollowNext + 1) % kFollowers);
}

// Changes a sphere's hit flags: the first mask is set, the second cleared. An index out of range
// or a sphere that was not made is ignored, so callers need not check. Two flags matter here: 8
// shuts a sphere to blows, 0x80 marks a blow waiting to be read.
void CTBossGnb::Flags(int sphere, uint32_t set, uint32_t clear) {
  CMActorHits* hits = GetActorHits();
  if (hits && sphere >= 0 && sphere < kSpheres && m_aSphere[sphere]) hits->ChangeFlags(m_aSphere[sphere], set, clear);
}

// A missing status record counts as dead, which also makes ProcessHit and the idle choice stop
// early.
bool CTBossGnb::Dead() const { return !status || !status->IsAlive() || status->GetHp() == 0; }

VtgVector CTBossGnb::SphereCentre(int s) const {
  const VtgMatrix& m = m_aSphereMtx[s];
  return {m.col[3].x, m.col[3].y, m.col[3].z, 1.0f};
}

// Picks the fall by the flipper that finished breaking last, alternating between two sets through
// a flag kept in the shared enemy state. With flipper 1 last, a clear flag gives 18 + 1 = 19 and
// the next collapse gives 2 + 1 = 3. The flag flips even when the index is above 3 and motion 2 is
// forced.
uint32_t CTBossGnb::ChooseCollapseMotion() {
  uint8_t& flag = GetEnemyState().collapseAlternate;
  const bool wasSet = flag != 0;
  flag = wasSet ? 0 : 1;
  if (m_nLastBroken > 3) return 2;
  return (wasSet ? 2u : 18u) + m_nLastBroken;
}

// Returns to idle with a fresh wait: Think must count the timer up to kWaitLimit again before it
// makes a timed attack.
void CTBossGnb::BackToHub() {
  state = kIdle;
  m_cSense.m_nInterval = kWaitLimit;
  m_cSense.m_nTimer = 0;
}

// Sends each flipper into regrowth, whatever its state. m_nBroken is not touched here; Think
// zeroes it right after the call.
void CTBossGnb::RegrowAll() {
  for (int f = 0; f < kFlippers; ++f) {
    BlendOnce(m_aFlipperPlayer[f], 13, 1.0f, 0.1f);
    m_aFlipperState[f] = kRegrow;
    m_aBrokenTimer[f] = 0;
  }
}

int32_t CTBossGnb::ProcessHit() {
  CMActorHits* hits = GetActorHits();
  if (!hits || state == kDying || Dead()) return 0;
  // The countdown reopens spheres first, and the lines after it shut again those that must stay
  // closed in the present state. Swapping the two would leave a sphere open for this pass when its
  // count runs out. A count of 3 reopens on the third later call.
  for (int s = 0; s < kSpheres; ++s)
    if (m_aRehit[s] != 0 && --m_aRehit[s] == 0) Flags(s, 0, 8);
  for (int f = 0; f < kFlippers; ++f)
    if (m_aFlipperStatus[f] && m_aFlipperStatus[f]->GetHp() == 0) Flags(f, 8, 0);
  Flags(kNeckBase, 8, 0);
  // Active, only the flippers can be hurt, so head and tail are shut. Collapsed, it is the other
  // way round. The body sphere is open only in the shell state, where the first six are shut
  // instead.
  if (m_bActive) {
    Flags(kHead, 8, 0);
    Flags(kTail, 8, 0);
  } else {
    for (int f = 0; f < kFlippers; ++f) Flags(f, 8, 0);
  }
  if (state != kShell) Flags(kBody, 8, 0);
  if (state == kShell)
    for (int s = 0; s < 6; ++s) Flags(s, 8, 0);

  // Collapse: two flippers have finished breaking while the beast is up. Clearing m_bActive keeps
  // this from firing again as the remaining flippers add to m_nBroken.
  if (state != kShell && m_bActive && m_nBroken >= 2) {
    for (int f = 0; f < kFlippers; ++f) {
      if (m_aFlipperState[f] == kBreaking || m_aFlipperState[f] == kBroken) continue;
      CTMotionPlayer& p = m_aFlipperPlayer[f];
      p.SetSpeed(1.0f);
      m_aFlipperState[f] = kBreaking;
      m_aFlipperWeight[f] = 1.0f;
      // Starts the flipper's player from the body's present motion and phase, so the blend into
      // the break begins from the pose on screen and does not jump.
      if (motion) p.PlayFrom(motion->GetMotion(), motion->GetSpeed(), motion->GetPhase());
      BlendOnce(p, 0, 1.0f, 0.1f);
      // Drops a blow still waiting on this flipper, so it is not counted after the fall.
      Flags(f, 0, 0x80);
    }
    Blend(*this, ChooseCollapseMotion(), 1.0f, 0.1f, true);
    state = kCollapsed;
    m_bActive = 0;
    Flags(kHead, 0, 8);
    Flags(kTail, 0, 8);
    m_nCollapseTimer = kCollapseFrames;
    GatedSe(161, 1, position);
    m_nSinceDecision = 0;
    // Returns before the blows are read, so the call that starts a collapse deals no damage.
    return 1;
  }

  int32_t any = 0;
  CMEnemyWorld* w = GetEnemyWorld();
  for (int s = 0; s < kSpheres; ++s) {
    void* sphere = m_aSphere[s];
    if (!sphere || !(hits->GetFlags(sphere) & 0x80)) continue;
    any = 1;
    m_nLastHitSphere = int8_t(s);
    m_fHitYaw = hits->GetAttackPower(sphere);
    float hp[4];
    hits->GetHitPoint(sphere, hp);
    const VtgVector hitAt{hp[0], hp[1], hp[2], 1.0f};
    const VtgVector centre = SphereCentre(s);
    const uint8_t code = hits->GetAttackByte(sphere);
    const uint32_t kind = hits->GetAttackKind(sphere);
    int32_t damage = 0;
    // In the shell no damage is worked out at all. Otherwise a flipper's blow drains that
    // flipper's own record, and a blow on any other sphere drains the beast's.
    if (state != kShell) {
      CTCharStatus* target = s < kFlippers ? m_aFlipperStatus[s] : status;
      CTCharStatus* attacker = w ? w->AttackerStatus(sphere) : nullptr;
      damage = target && attacker ? target->TakeDamage(attacker) : 0;
      // Only the six named spheres have a number slot.
      if (s < 6) {
        // Every blow restarts the 120-call wait and adds to the sum. Blows of 30 and 45 that land
        // 50 calls apart show as a single 75, 120 calls after the second.
        m_aDamage[s].delay = 120;
        m_aDamage[s].damage = uint16_t(m_aDamage[s].damage + damage);
      }
      m_nDamageSinceFlinch = uint16_t(m_nDamageSinceFlinch + damage);
    }
    if (state == kShell) {
      if (actors::CTPlayer* p = Player()) p->SpawnHitEffect(code, Lerp(centre, 0.2f, hitAt, 0.8f), 1);
    } else {
      const VtgVector p = Lerp(centre, 0.6f, hitAt, 0.4f);
      // The reactions read the blow from the record: the struck sphere's.
      void* own = m_pHitObj;
      m_pHitObj = sphere;
      // A blow without damage gets reaction 9 and a particle, except kind 26, which gets no
      // reaction. A damaging blow gets two reactions instead.
      if (damage == 0 && kind != 26) {
        ReactToHit(code, p, 9);
        if (CTParticle* q = SpawnParticle(13, 60, &p)) q->m_vScale = {15, 15, 15, q->m_vScale.w};
      } else if (damage != 0) {
        ReactToHit(code, p, -1);
        ReactToHit(code, p, 5);
      }
      m_pHitObj = own;
    }
    if (s < kFlippers) {
      const bool broke = m_aFlipperStatus[s] && m_aFlipperStatus[s]->GetHp() == 0;
      // Damage during a stomp does not disturb the flipper's pose, but running out of health does,
      // in any state.
      if ((damage != 0 && state != kStomp) || broke) {
        CTMotionPlayer& fp = m_aFlipperPlayer[s];
        m_aFlipperWeight[s] = 1.0f;
        // Phase 0.06 already lies past the 0.05 that UpdateFlippers tests, so the flinch lasts as
        // long as the two-update freeze set below and then turns into recovery or a break.
        fp.PlayFrom(31, 1.0f, 0.06f);
        fp.SetLoop(0);
        fp.Update();
        m_aFlipperState[s] = kFlipperFlinch;
      }
      m_aFreeze[s] = 2;
    } else if (damage != 0 && state != kShell) {
      m_fMoveSpeed = 0.2f;
      state = kFlinch;
      Blend(*this, 15, 1.0f, 0.1f, true);
      m_nHitStop = 2;
      GatedSe(hits->GetKindClass(sphere) != 0 ? 161 : 160, 1, position);
    }
    // Clearing 0x80 makes the blow count once, and setting 8 shuts the sphere until the count of 3
    // set below runs out.
    hits->ChangeFlags(sphere, 8, 0x80);
    OnHit();
    if (m_cSense.m_bSlotHeld) SenseReleaseSlot(m_cSense);
    m_aRehit[s] = 3;
  }
  return any;
}

// Flinches once the damage since the last flinch passes 100: a total of 100 does nothing, 101
// does. Damage taken while collapsed stays in the total, because the early return comes before the
// reset.
void CTBossGnb::OnHit() {
  if (!m_bActive || state == kShell || m_nDamageSinceFlinch <= 100) return;
  state = kFlinch;
  m_nDamageSinceFlinch = 0;
  Blend(*this, 16, 1.0f, 0.05f, true);
}

// Steps each flipper's state, then lays its pose over the body's tracks. It has to run after the
// body's motion has filled its poses, as it writes into them.
void CTBossGnb::UpdateFlippers() {
  for (int f = 0; f < kFlippers; ++f) {
    CTMotionPlayer& p = m_aFlipperPlayer[f];
    CTCharStatus* st = m_aFlipperStatus[f];
    const bool frozen = m_aFreeze[f] > 0;
    // A freshly struck flipper holds its state and motion for two updates, but its pose is still
    // laid over the body below.
    if (frozen) {
      --m_aFreeze[f];
    } else {
      auto startBreaking = [&] {
        m_aRehit[f] = 3;
        Flags(f, 8, 0);
        BlendOnce(p, 0, 1.0f, 0.1f);
        m_aFlipperState[f] = kBreaking;
      };
      switch (m_aFlipperState[f]) {
        case kIntact:
          m_aFlipperWeight[f] = 0;
          if (Dead())
            m_aFlipperState[f] = kBreaking;
          else if (st && st->GetHp() == 0)
            startBreaking();
          break;
        case kFlipperFlinch:
          if (p.GetPhase() > 0.05f) {
            if (st && st->GetHp() == 0) {
              startBreaking();
              GatedSe(116, 1, position);
            } else {
              m_aFlipperState[f] = kRecover;
            }
          }
          break;
        case kRecover:
          // Fades the flipper back to the body's motion: from weight 1, steps of 0.04 take about
          // 25 updates.
          m_aFlipperWeight[f] = std::fmax(m_aFlipperWeight[f] - 0.04f, 0.0f);
          if (m_aFlipperWeight[f] == 0) m_aFlipperState[f] = kIntact;
          break;
        case kBreaking:
          // Renewed on every update so that ProcessHit's countdown cannot reach zero and reopen
          // the flipper while it breaks. The broken state does the same.
          m_aRehit[f] = 3;
          Flags(f, 8, 0);
          if (p.IsEnded()) {
            m_aFlipperState[f] = kBroken;
            ++m_nBroken;
            m_aBrokenTimer[f] = 0;
            m_nLastBroken = uint16_t(f);
          }
          break;
        case kBroken:
          m_aRehit[f] = 3;
          Flags(f, 8, 0);
          // The regrowth timer runs only while the beast is up. During a collapse the flippers
          // stay broken until Think regrows them together.
          if (!Dead() && m_bActive && ++m_aBrokenTimer[f] >= kRegrowAfter) {
            p.PlayBlend(6, 1.0f, 0.1f);
            m_aFlipperState[f] = kRegrow;
            --m_nBroken;
            m_aBrokenTimer[f] = 0;
            GatedSe(112, 1, position);
          }
          break;
        case kRegrow:
          // Health is refilled and the sphere reopened only when the motion is past 0.2 and the
          // weight has faded to zero. At 0.05 a step the fade takes about 20 updates from full
          // weight.
          if (p.GetPhase() > 0.2f && m_aFlipperWeight[f] == 0) {
            m_aFlipperState[f] = kIntact;
            if (st) st->Init(kFlipperStatusType, 0);
            Flags(f, 0, 8);
          } else {
            m_aFlipperWeight[f] = std::fmax(m_aFlipperWeight[f] - 0.05f, 0.0f);
          }
          break;
        default:
          break;
      }
    }
    // An intact flipper simply follows the body's motion, so its own player is neither advanced
    // nor applied.
    if (m_aFlipperState[f] == kIntact) continue;
    if (!frozen) p.Update();
    if (!motion || !motion->poses || !p.poses) continue;
    const float wgt = m_aFlipperWeight[f];
    for (int8_t t : m_aFlipperTrack[f]) {
      if (!TrackOk(motion, t) || !TrackOk(&p, t)) continue;
      VtgPose& body = motion->poses[t];
      const VtgPose& own = p.poses[t];
      // Weight 1 copies the flipper's own pose outright and weight 0 leaves the body's alone;
      // between them the two are blended.
      if (wgt >= 1.0f) {
        body.translation = own.translation;
        body.rotation = own.rotation;
        body.scale = own.scale;
      } else if (wgt > 0.0f) {
        VtgMath__Vec4Lerp(&body.translation, &own.translation, &body.translation, wgt);
        VtgMath__Vec4Lerp(&body.scale, &own.scale, &body.scale, wgt);
        VtgQuat__Slerp(&body.rotation, &own.rotation, &body.rotation, wgt);
      }
    }
  }
}

// Applies the flippers first, then turns the neck on top of the animated pose. The yaw and pitch
// are eased even when there are no poses to write.
void CTBossGnb::OverrideBones() {
  UpdateFlippers();
  const bool looking = m_bActive && (state == kIdle || state == kWalk || state == kTurn || state == kBite ||
                                     state == kTailSweep || state == kStomp);
  if (looking) {
    // The yaw goal is limited to 1.3 radians and approached by 4% of the gap, at most 0.05 a call.
    // An angle error of 0.5 gives a goal of -0.85 and, from rest, a first step of -0.034. When not
    // looking, the yaw decays by 3% a call.
    const float want = ClampAbs(-1.7f * AngleError(*this), 1.3f);
    m_fNeckYaw += ClampAbs(0.04f * (want - m_fNeckYaw), 0.05f);
  } else {
    m_fNeckYaw *= 0.97f;
  }
  float wantPitch = 0;
  if (const VtgVector* t = TargetPosition(*this)) {
    const VtgVector c = SphereCentre(kHead);
    // Height counts for only a fifth, so the pitch depends mostly on ground distance. At distance
    // 50 the goal is 50 * 0.008 = 0.4; from 100 outward it is zero.
    const float dx = t->x - c.x, dy = (t->y - c.y) * 0.2f, dz = t->z - c.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < 100.0f && looking) wantPitch = (100.0f - d) * 0.008f;
  }
  m_fNeckPitch += (wantPitch - m_fNeckPitch) * 0.2f;
  if (!motion || !motion->poses) return;
  // Builds a quaternion from half the angle and a unit axis and multiplies it onto the track's
  // rotation, so the animation is kept and only added to.
  auto turn = [&](int8_t track, float angle, float ax, float ay, float az) {
    if (!TrackOk(motion, track)) return;
    const float s = std::sin(angle * 0.5f);
    const VtgQuat q{ax * s, ay * s, az * s, std::cos(angle * 0.5f)};
    VtgQuat& r = motion->poses[track].rotation;
    VtgQuat out;
    VtgQuat__Mul(&out, &r, &q);
    r = out;
  };
  turn(m_aNeckTrack[0], m_fNeckYaw, 0, 1, 0);
  turn(m_aNeckTrack[6], m_fNeckPitch, 0, 0, 1);
}

void CTBossGnb::GetRootMotionVelocity(VtgVector* out) {
  // The rotation matrix is cached: code that changes the rotation must set the dirty flag, or the
  // old facing goes on steering the movement.
  if (m_bRootRotDirty) {
    VtgMatrix m;
    VtgMath__MtxIdentity(&m);
    VtgMath__MtxRotateZYX(&m_mRootRot, &m, &rotation);
    m_bRootRotDirty = 0;
  }
  const VtgVector d{m_vRootTranslation.x, m_vRootTranslation.y, m_vRootTranslation.z, 0};
  VtgVector v;
  VtgMath__MtxApplyVec4(&v, &m_mRootRot, &d);
  // The walk angle turns the step in the root's XY plane. Its y then becomes world z, and height
  // is dropped, so root motion never lifts the beast.
  RotateXY(&v, m_fWalkAngle);
  *out = {v.x, 0, v.y, 0};
}

// Measures how far the root has turned about z since HoldRootPose. The conjugate serves as the
// inverse because the reference is a unit quaternion. A relative z of 0.5 and w of 0.866 gives 2 *
// 0.524, about 1.05 radians. Without a valid track the answer is 0.
float CTBossGnb::BoneTwistAngle() const {
  if (!TrackOk(m_pRootPlayer, m_nRootTrack)) return 0;
  const VtgQuat& cur = m_pRootPlayer->poses[m_nRootTrack].rotation;
  const VtgQuat inv{-m_qRootRef.x, -m_qRootRef.y, -m_qRootRef.z, m_qRootRef.w};
  VtgQuat rel;
  VtgQuat__Mul(&rel, &inv, &cur);
  return WrapAngle(2.0f * std::atan2(rel.z, rel.w));
}

// Stores the root's present pose as the starting point for later differences. Call it after the
// root player's first Update of a new motion; otherwise the reference belongs to the previous one.
void CTBossGnb::HoldRootPose() {
  if (!TrackOk(m_pRootPlayer, m_nRootTrack)) return;
  m_vRootPrev = m_pRootPlayer->poses[m_nRootTrack].translation;
  m_qRootRef = m_pRootPlayer->poses[m_nRootTrack].rotation;
}

void CTBossGnb::UpdateExtras() {
  TraceBoss("gnb", *this);
  position.y = 0;
  // Eases the beast into a ring 100 to 200 from the origin, by a tenth of the error per call:
  // radius 80 becomes 82 and 250 becomes 245. Radius zero is left alone, as it has no direction
  // and would divide by zero.
  const float r = std::sqrt(position.x * position.x + position.z * position.z);
  if (r > 0 && r < 100.0f) {
    const float k = 0.1f * (100.0f - r) / r;
    position.x += position.x * k, position.z += position.z * k;
  } else if (r > 200.0f) {
    const float k = 0.1f * (r - 200.0f) / r;
    position.x -= position.x * k, position.z -= position.z * k;
  }
  for (int s = 0; s < kSpheres; ++s) {
    if (m_aSphereNode[s] < 0) continue;
    NodeWorldMatrix(*this, m_aSphereNode[s], &m_aSphereMtx[s]);
    if (s < kFlippers) m_aSphereMtx[s].col[3].y -= 5.0f;
    if (s == kBody) m_aSphereMtx[s].col[3].y -= 20.0f;
  }
  if (state != kDying && state != kGone) {
    const int head = m_aSphereNode[kHead], tail = m_aTailNode[6];
    if (head >= 0 && tail >= 0) {
      // The mist particles follow these points by address, so the points must be members,
      // refreshed on each call, and the particles are handed to Follow so they end with the beast.
      m_aMist[0] = NodePoint(*this, head, 80, -5, -25);
      m_aMist[1] = NodePoint(*this, head, 60, -15, 30);
      m_aMist[2] = NodePoint(*this, head, 100, -16, -15);
      m_aMist[3] = NodePoint(*this, tail, 80, -5, -25);
      m_aMist[4] = NodePoint(*this, tail, 60, -15, 30);
      m_aMist[5] = NodePoint(*this, tail, 50, -15, 10);
      ++m_nMist;
      if (m_nMist % 64 == 0) {
        static const int kCycle[6] = {0, 3, 1, 5, 2, 4};
        // The cycle alternates between head points (0 to 2) and tail points (3 to 5). The first
        // puff, at count 64, uses entry 1, which is point 3 on the tail.
        const VtgVector* at = &m_aMist[kCycle[(m_nMist / 64) % 6]];
        if (CTParticle* p = SpawnFollowingParticle(45, 42, at, at)) {
          const float sc = 0.5f + GetRandomFloat(2.5f);
          p->m_vScale = {sc, sc, sc, p->m_vScale.w};
          Follow(p);
        }
      }
    }
  }
  if (m_bCameraOn && IsEventFlagSet(kFightFlag)) UpdateBossCamera();
  CMEnemyWorld* w = GetEnemyWorld();
  const VtgVector* pp = w ? w->PlayerPosition() : nullptr;
  VtgVector& eye = m_vCamEye;
  const float er = std::sqrt(eye.x * eye.x + eye.z * eye.z);
  // Holds the camera eye within 260 of the origin, then slides it toward a point 30 beyond the
  // player, seen from the origin. The slide uses the radius from before the clamp: 300 gives a
  // step of 0.4, and 340 or more gives the cap of 0.8. It is also limited to the distance left, so
  // it cannot overshoot.
  if (pp && er > 260.0f) {
    eye.x *= 260.0f / er, eye.z *= 260.0f / er;
    const float pr = std::sqrt(pp->x * pp->x + pp->z * pp->z);
    const float ux = pr > 0 ? pp->x / pr : 0, uz = pr > 0 ? pp->z / pr : 0;
    const float gx = pp->x + 30.0f * ux, gz = pp->z + 30.0f * uz;
    const float dx = gx - eye.x, dz = gz - eye.z, dl = std::sqrt(dx * dx + dz * dz);
    const float step = std::fmin(0.01f * (er - 260.0f), 0.8f);
    if (dl > 0) eye.x += dx / dl * std::fmin(step, dl), eye.z += dz / dl * std::fmin(step, dl);
  }
}

void CTBossGnb::ShowDamageNumber() {
  CMEnemyWorld* w = GetEnemyWorld();
  for (int s = 0; s < 6; ++s) {
    DamageSlot& d = m_aDamage[s];
    // Acts only on the call where the delay reaches zero; a slot already at zero is idle. The sum
    // is cleared afterwards so the next run of blows starts afresh.
    if (d.delay == 0 || --d.delay != 0) continue;
    if (d.damage != 0) {
      const VtgVector* eye = w ? w->CameraEye() : nullptr;
      const VtgVector at = SphereCentre(s);
      actors::SpawnDamageNumber(d.damage, 1, at, 0, eye ? *eye : at);
    }
    d.damage = 0;
  }
}

void CTBossGnb::StartWaterBall() {
  m_cSense.m_nInterval = kWaitLimit;
  m_cSense.m_nTimer = 0;
  Blend(*this, 11, 1.0f, 0.03f, true);
  m_nStepCounter = 0;
  state = kWaterBall;
}

// Body motion 25 and root motion 29 start at the same speed, so the feet and the travel stay in
// step. The speed is 1.5 within 60 of the target and 2 beyond. The sense timer is left as it is,
// unlike in StartWaterBall.
void CTBossGnb::StartWalk() {
  state = kWalk;
  const float v = TargetDistance(*this) < 60.0f ? 1.5f : 2.0f;
  Blend(*this, 25, v, 0.04f);
  m_pRootPlayer->PlayOnce(29, v);
  m_pRootPlayer->Update();
  HoldRootPose();
  m_nStepCounter = 0;
  m_fWalkAngle = kKindPi - Yaw(*this);
}

// One clip serves both directions: a positive angle error plays it backward from its end,
// otherwise it runs forward. The root player must match in direction and speed, or the turn would
// not agree with the legs.
void CTBossGnb::StartTurn() {
  state = kTurn;
  if (AngleError(*this) > 0) {
    BlendFrom(*this, 36, -1.5f, 0.04f, 1.0f, true);
    m_pRootPlayer->PlayFrom(37, -1.5f, 1.0f);
  } else {
    Blend(*this, 36, 1.5f, 0.04f, true);
    m_pRootPlayer->Play(37, 1.5f);
  }
  m_fWalkAngle = kKindPi - Yaw(*this);
  m_pRootPlayer->SetLoop(0);
  m_pRootPlayer->Update();
  HoldRootPose();
  m_nStepCounter = 0;
}

void CTBossGnb::Think() {
  ++m_nSinceDecision;
  if (!IsEventFlagSet(kFightFlag)) return;
  SetBattleBytes(1);
  ShowDamageNumber();
  // While down, the beast only counts toward getting up. Regrowth, m_bActive and m_nBroken change
  // together here; a count left at 2 would make ProcessHit collapse it again at once.
  if (!m_bActive) {
    if (Dead()) return;
    if (m_nCollapseTimer > 0 && --m_nCollapseTimer == 0) {
      RegrowAll();
      Blend(*this, 13, 1.0f, 0.1f, true);
      m_bActive = 1;
      m_nBroken = 0;
    }
    return;
  }
  if (state != kIdle) return;
  m_nSinceDecision = 0;
  const float dist = TargetDistance(*this);
  ReleaseAttacker(*this);
  ++m_cSense.m_nTimer;
  // 0 means keep waiting, 1 is a far action beyond 100, and 2 is a close attack.
  int r = m_cSense.m_nTimer < m_cSense.m_nInterval ? 0 : (dist > 100.0f ? 1 : 2);
  CMEnemyWorld* w = GetEnemyWorld();
  if (auto* target = w ? dynamic_cast<::CTValObj*>(w->PlayerObject()) : nullptr)
    if (target->IsDead()) return;
  // Within 60, each idle call has a one in five chance to walk, even before the wait is over and
  // in place of a close attack.
  if (dist < 60.0f && GetRandom(5) == 0) r = 100;
  if (r == 0) {
    if (m_cSense.m_bAlerted && GetRandom(50) == 0 && AbsError(AngleError(*this)) > 0.8) StartTurn();
  } else if (r == 1) {
    if (GetRandom(10) < 4)
      StartWaterBall();
    else
      StartWalk();
  } else if (r == 100) {
    StartWalk();
  } else {
    m_cSense.m_nInterval = kWaitLimit;
    m_cSense.m_nTimer = 0;
    // The draw gives 0 to 7, so 8, the tail sweep, comes only from a target more than 1.35 radians
    // off the facing. Within 48, one time in three the draw is replaced by a stomp. Left to the
    // draw alone, the odds are 6/24 stomp, 9/24 bite, 8/24 water ball and 1/24 roar.
    uint32_t k = GetRandom(8);
    if (AbsError(AngleError(*this)) > 1.35)
      k = 8;
    else if (dist < 48.0f && GetRandom(3) == 0)
      k = 5;
    switch (k) {
      case 0:
      case 5:
        Blend(*this, 14, 1.0f, 0.1f, true);
        m_nStepCounter = 0;
        state = kStomp;
        break;
      case 1:
      case 3:
      case 4:
        Blend(*this, 1, 1.0f, 0.1f, true);
        state = kBite;
        m_bBiteDone = 0;
        GatedSe(158, 1, position);
        break;
      case 2:
        if (GetRandom(3) != 0) {
          StartWaterBall();
        } else {
          Blend(*this, 17, 1.0f, 0.05f, true);
          state = kRoar;
          GatedSe(159, 1, position);
        }
        break;
      case 8:
        Blend(*this, 22, 1.0f, 0.1f, true);
        state = kTailSweep;
        break;
      default:
        StartWaterBall();
        break;
    }
  }
}

CTObj* MakeBossGnb(const EnemyMakeArgs& args) { return MakeLargeKind<CTBossGnb>(args); }

}  // namespace enemies
