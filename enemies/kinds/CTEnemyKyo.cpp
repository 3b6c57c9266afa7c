/*
 * Drives a hovering machine that attacks with an eye beam crawling over the ground and with two
 * fists that fly off and home in. Think picks an action while the machine hovers: it changes the
 * state, or starts the counter m_nBeam or the stage m_nRocket. The state methods move and turn the
 * body, while UpdateExtras settles the height and then advances the beam, the tracking points, the
 * thrusters and the fists, so a weapon keeps running when the state changes. Beam and fists share
 * the sound channels, and the fists overwrite the model's node matrices after the animation has
 * filled them. Heights grow downwards, so adding to y lowers things.
 */
#include "enemies/kinds/CTEnemyKyo.h"

#include <algorithm>
#include <cmath>

#include "enemies/EnemyFactory.h"
#include "enemies/KindCommon.h"
#include "enemies/LargeKindMaker.h"
#include "graphics/CMPackage.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEffectMng.h"
#include "iface/CMEnemyWorld.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgMotion.h"

namespace enemies {

namespace {

using K = CTEnemyKyo;

const CTLargeEnemy::StateHandler kStates[K::kStateCount] = {
    KindState(&K::StateStart), KindState(&K::StateHover),   KindState(&K::StateFlinch), KindState(&K::StateApproach),
    KindState(&K::StateFall),  KindState(&K::StateBackOff), KindState(&K::StateDeath),
};

// The order must match the indices below. The right fist has no index of its own and is reached as
// kFistL + 1, so the two rocket names must stay side by side, left first.
const char* const kNodes[5] = {"Bip01", "Bip01 Spine", "body_leg", "body_rocket_L", "body_rocket_R"};
enum { kBip = 0, kSpine = 1, kLeg = 2, kFistL = 3 };
const VtgVector kElementGlow[5] = {{0.2f, 1, 1, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}, {1, 0.38f, 0.21f, 0}, {1, 1, 1, 0}};
constexpr uint32_t kBeamGroundMask = 0x74F04C00;
constexpr uint32_t kFistMapMask = 0x74F04000;
const VtgVector kDown{0, 1, 0, 0};

VtgVector Translation(const VtgMatrix& m) { return {m.col[3].x, m.col[3].y, m.col[3].z, 1.0f}; }

// Ends a particle by clearing its flags and then drops the reference, so the owner keeps no hold
// on it. A reference whose particle is already gone is just cleared.
void Kill(ParticleRef& ref) {
  if (CTParticleBase* p = ref.Get()) p->m_nFlags = 0;
  ref.Clear();
}

float HorizontalTo(const VtgVector& from, const VtgVector& to) {
  const float dx = to.x - from.x, dz = to.z - from.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

CTEnemyKyo::CTEnemyKyo(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
                       uint32_t motionCount)
    : CTLargeEnemy(model, package, pictures, motionPrefix, motionCount) {
  StartKind(*this, kStates, kStateCount);
  AttachBodyShadow(*this, 7.0f);
  m_cSense.m_nReslotOdds = 1;
  m_fRadius = 16.0f;
  m_bNoSparks = 1;
  m_bNoCull = 1;
  VtgMath__MtxIdentity(&m_mBody);
  VtgMath__MtxIdentity(&m_mFistFrame);
  for (VtgMatrix& m : m_aFistFrame) VtgMath__MtxIdentity(&m);
  // Motion 7 is the hovering pose: the hover state keeps it running, and the approach, the flinch
  // and the back-off blend to it.
  PoseInMotion(*this, 7);
  m_nRootBone = MotionTrack(motion, "Bip01");
  m_bRootLock = 1;
  m_bRootHeight = 0;
  m_fRootHeight = 0;
  // The index is narrowed to int8_t, and Fists takes a negative one as a missing node, so node
  // numbers have to stay below 128.
  for (int i = 0; i < 5; ++i) m_aNode[i] = int8_t(FindNode(*this, kNodes[i]));
}

// The records and particles the machine keeps go with it, and the effects
// let go of its eye point.
CTEnemyKyo::~CTEnemyKyo() {
  CMActorHits* hits = GetActorHits();
  if (m_pMoveSphere && hits) hits->RemoveSphere(m_pMoveSphere);
  for (int s = 0; s < 2; ++s) {
    Kill(m_aFistShadow[s]);
    if (m_aFistSphere[s] && hits) hits->RemoveSphere(m_aFistSphere[s]);
    if (m_aBody[s])
      if (CMEnemyWorld* w = GetEnemyWorld()) w->FreeBody(m_aBody[s]);
  }
  // These particles were spawned with pointers to m_vBeam, m_vEye and the glow points, which are
  // members, so they have to end before the object's memory goes.
  for (ParticleRef& a : m_aArc) Kill(a);
  for (ParticleRef& g : m_aGlow) Kill(g);
  if (CMEffectMng* fx = CMEffectMng::Get()) fx->DetachPointsIn(this, sizeof *this);
}

// A machine without a status record counts as dead, as does one whose hit points have run out
// while the record still says alive.
bool CTEnemyKyo::Alive() const { return status && status->IsAlive() && status->GetHp() > 0; }

// The movement sphere stands in for the mesh record while it moves.
void CTEnemyKyo::Move(float heading, float speed) {
  // The mesh pointer is put back before returning, so the rest of the class finds the mesh record
  // in m_pHitObj again. Without a movement sphere the mesh record itself is used for the move.
  void* mesh = m_pHitObj;
  if (m_pMoveSphere) m_pHitObj = m_pMoveSphere;
  MoveAlong(*this, heading, speed);
  m_pHitObj = mesh;
}

void CTEnemyKyo::BackToHover(uint32_t) {
  // Only the wait is drawn anew; m_nTimer keeps its count. A flinch has held it at zero, but after
  // a back-off the time already counted goes towards the new wait.
  m_cSense.m_nInterval = RandomWaitLimit();
  state = kHover;
}

// Decisions.

void CTEnemyKyo::Think() {
  if (state != kHover) return;
  ReleaseAttacker(*this);
  // The returned decision is dropped on purpose, as the choice is made below from the timer and
  // the distance.
  AiDecision(*this, 0.0f);  // for what it does to the sense record
  if (!m_cSense.m_bAlerted) return;
  // Nothing is due until the timer reaches the interval. After that a target more than 100 away
  // calls for an approach and a nearer one for an attack, which is the plain 2.
  const int32_t r =
      m_cSense.m_nTimer < m_cSense.m_nInterval ? kSenseNothing : TargetDistance(*this) > 100.0f ? kSenseMove : 2;
  // Each weapon needs the other at rest, so the beam and the fists do not start on top of one
  // another.
  const bool free = BlendDone(*this) && m_nBeam == 0 && m_nRocket == kAttached;
  if (r == kSenseMove) {
    // A machine that should go home does not fly there: it waits until it is culled and is then
    // marked finished, out of view.
    if (NeedsHome(*this)) {
      if (m_bCulled) m_bFinished = 1;
    } else if (HomeSide(*this) && m_nBeam == 0) {
      state = kApproach;
      Blend(*this, 7, 1.0f, 0.2f);
      GatedSe(756, 1, position);
    }
  } else if (r == 2) {
    // The timer restarts even if a weapon is still busy, so a refused attack costs a whole further
    // wait.
    m_cSense.m_nTimer = 0;
    if (!free) return;
    // Six draws in ten start the beam, the other four launch the fists.
    if (KindRandom(10) < 6) {
      m_nBeam = 1;
      if (CMEffectMng* fx = CMEffectMng::Get()) fx->CreateEffect(91, &m_vEye, nullptr);
      PlayChannelSe(124, nullptr, 0);
    } else {
      m_nRocket = kLaunch;
      m_nRocketTimer = 0;
    }
  } else if (free && KindRandom(100) < 4) {
    // Before the wait is over, each call still has a chance of four in a hundred to launch the
    // fists, at whatever distance the target is.
    m_nRocket = kLaunch;
    m_nRocketTimer = 0;
  }
}

void CTEnemyKyo::OnHit() {
  ++m_nHitCount;
  m_fMoveSpeed = 1.5f;  // knocked back along the hit's heading
  m_cSense.m_bAlerted = 1;
  m_bRootHeight = 0;
  m_fRootHeight = 0;
  // Every sixteenth hit is sure to earn a counter, and any other hit has one chance in seven.
  // StateFlinch reads the flag.
  m_bCounter = m_nHitCount % 16 == 0 || KindRandom(7) == 0 ? 1 : 0;
  static constexpr uint32_t kFlinchMotion[4] = {1, 0, 3, 2};
  PlayFrom(*this, kFlinchMotion[m_nHitSide & 3], 1.0f, 0.1f + KindRandomFloat(0.1f));
  state = kFlinch;
  const uint32_t kind = BlowKind(*this);
  // Only a living machine is knocked down. StateFall leads back to hovering, while StateFlinch is
  // what passes a dead one on to kDeath, so a killing blow of these kinds must stay a flinch.
  if (Alive() && kind >= 18 && kind <= 20) {
    PlayFrom(*this, 5, 1.0f, 0.3f);
    state = kFall;
    GatedSe(759, 1, position);
    m_nHitGuard = 40;
  } else {
    GatedSe(758, 1, position);
  }
  // StateFlinch and StateFall wait for the motion to end, which a looping motion would not do.
  if (motion) motion->SetLoop(0);
  m_nStep = 0;
  ReactToHit(BlowCode(*this), HitPoint(*this, position), 8);
}

// States.

uint32_t CTEnemyKyo::StateStart() {
  CMActorHits* hits = GetActorHits();
  CMEnemyWorld* w = GetEnemyWorld();
  if (hits) {
    // The sphere is given the address of m_mBody, so it follows the matrix that TrackPoints
    // refreshes on each update.
    m_pMoveSphere = hits->AddSphere(&m_mBody, 4, this, 10.0f);
    if (m_pMoveSphere) hits->ChangeFlags(m_pMoveSphere, 0x100008, 0);
    const void* mesh = w ? CMPackage::FindData(w->PackageChain(), "kyo_00.vtc") : nullptr;
    m_pHitObj = hits->AddModel(&world, 4, this, mesh, scale.x);
    if (m_pHitObj) {
      hits->ChangeFlags(m_pHitObj, 0x200, 0);
      if (m_pMoveSphere) hits->SetPartner(m_pMoveSphere, m_pHitObj);
    }
  }
  const int32_t element = status ? status->GetElement() : 0;
  // An element outside 0 to 4 takes the first colour rather than reading past the table.
  const VtgVector colour = kElementGlow[element >= 0 && element < 5 ? element : 0];
  VtgVector* points[4] = {&m_vEye, &m_vGlow1, &m_vGlow2, &m_vGlow3};
  for (int i = 0; i < 4; ++i)
    if (CTParticle* g = SpawnFollowingParticle(55, 44, points[i], points[i])) {
      g->m_vScale.x = i == 0 ? 3.0f : 2.7f;
      g->m_vColor = colour;
      m_aGlow[i] = ParticleRef(g);
    }
  // Type 85 gives 2.3 and type 86 gives 3.0. StateApproach turns this into its braking distance,
  // 63 and 70 units. Without a status record, 85 is assumed.
  m_cSense.m_fScale = 2.3f + 0.7f * float((status ? status->Type() : 85) - 85);
  state = kHover;
  if (CTParticleBase* s = m_pShadow.Get()) {
    s->m_nFlags |= 0x4000;
    s->m_vScale.x = 40;
    s->m_vScale.z = 28;
  }
  return 0;
}

uint32_t CTEnemyKyo::StateHover() {
  KeepIdleMotion(*this, 7, 0.05f);
  m_fOrbit = std::fmin(m_fOrbit + 0.02f, kOrbitMax);
  // The heading closes a tenth of the gap on each frame, towards the target's direction plus
  // m_fOrbit. As that offset grows to kOrbitMax, the flight bends from straight at the target into
  // a circle around it.
  m_fHitYaw = WrapAngle(m_fHitYaw + 0.1f * GetAngleDelta(m_fHitYaw, TargetAngle(*this) + m_fOrbit));
  if (m_nRocket == kLaunch || m_nRocket == kSeparate) {
    // Fists holds the launch back until the speed is under 0.04, so this braking is what lets it
    // happen. From a speed of 0.1 it takes about 31 frames.
    m_fMoveSpeed *= 0.97f;
  } else if (HomeSide(*this)) {
    if (m_nBeam != 0 && m_fMoveSpeed > 0.1f)
      m_fMoveSpeed -= 0.01f;
    else if (m_nBeam == 0 && m_fMoveSpeed < 0.1f)
      m_fMoveSpeed += 0.01f;
  } else {
    m_fMoveSpeed *= 0.97f;
  }
  if (!m_cSense.m_bAlerted) m_fMoveSpeed = 0;
  Move(m_fHitYaw, m_fMoveSpeed);
  TurnByDelta(*this, AngleError(*this), m_fMoveSpeed, 0.1f);
  return 0;
}

uint32_t CTEnemyKyo::StateApproach() {
  // Close to the target, or off its home ground, the machine brakes by 0.02 a frame and hovers
  // once it is down to 0.4, which is 30 frames from full speed. The orbit offset widens during the
  // braking and shrinks during the run, so it flies nearly straight in and then swings round.
  if (TargetDistance3D(*this) < m_cSense.m_fScale * 10.0f + 40.0f || !HomeSide(*this)) {
    m_fMoveSpeed -= 0.02f;
    if (m_fMoveSpeed <= 0.4f) {
      state = kHover;
      Blend(*this, 7, 1.0f, 0.1f);
      m_cSense.m_nTimer = 0;
      m_cSense.m_nInterval = RandomWaitLimit();
      GatedSe(757, 1, position);
    }
    m_fOrbit = std::fmin(m_fOrbit + 0.02f, kOrbitMax);
  } else {
    m_fMoveSpeed = std::fmin(m_fMoveSpeed + 0.04f, 1.0f);
    if (m_fOrbit > 0.2f) m_fOrbit -= 0.04f;
  }
  m_fHitYaw = WrapAngle(m_fHitYaw + 0.1f * GetAngleDelta(m_fHitYaw, TargetAngle(*this) + m_fOrbit));
  Move(m_fHitYaw, m_fMoveSpeed);
  TurnByDelta(*this, GetAngleDelta(Yaw(*this), HeadingOfYaw(m_fHitYaw)), 0.04f, 0.04f);
  TurnByDelta(*this, AngleError(*this), 0.03f, 10.0f);
  return 0;
}

uint32_t CTEnemyKyo::StateFlinch() {
  m_fMoveSpeed *= 0.8f;
  // Held at zero through the whole flinch, so the wait for the next decision starts only
  // afterwards.
  m_cSense.m_nTimer = 0;
  const bool alive = Alive();
  if (!alive) m_nHitGuard = 20;
  if (MotionEnded(*this)) {
    if (!alive) {
      Blend(*this, 4, 1.0f, 0.1f, true);
      state = kDeath;
      GatedSe(764, 1, position);
      m_nStep = 0;
      for (ParticleRef& g : m_aGlow) Kill(g);
    } else {
      Blend(*this, 7, 1.0f, 0.1f);
      BackToHover();
    }
  } else if (m_bCounter && alive) {
    // A dead machine backing off would never die: it only counters alive.
    m_nHitGuard = 20;
    // A counter cuts the flinch short at half its motion. Speed and m_fTimer are cleared because
    // StateBackOff works from them.
    if (Phase(*this) > 0.5f) {
      Blend(*this, 7, 1.0f, 0.2f);
      m_cSense.m_nInterval = RandomWaitLimit();
      state = kBackOff;
      m_fMoveSpeed = 0;
      m_fTimer = 0;
      GatedSe(756, 1, position);
    }
  }
  Move(m_fHitYaw, m_fMoveSpeed);
  return 0;
}

uint32_t CTEnemyKyo::StateFall() {
  if (!MotionEnded(*this)) return 0;
  // One state plays two motions in turn. OnHit started motion 5, the fall; its end starts motion
  // 6, and the end of that one returns to hovering. The motion number alone tells the halves
  // apart.
  if (CurrentMotion(*this) == 6) {
    state = kHover;
  } else {
    Blend(*this, 6, 1.0f, 0.1f, true);  // getting up
    GatedSe(760, 1, position);
  }
  return 0;
}

uint32_t CTEnemyKyo::StateBackOff() {
  if (BackOffFrame(*this, m_fTimer, 16.0f, 0.1f) == BackOffPhase::kStopped) BackToHover();
  // The negative speed along its own facing makes it retreat while it still looks ahead.
  Move(HeadingOfYaw(Yaw(*this)), -m_fMoveSpeed);
  return 0;
}

uint32_t CTEnemyKyo::StateDeath() {
  m_nHitGuard = 20;
  // The body starts to fade at 70 percent of the death motion, by 0.01 a frame. From full alpha
  // the items drop after about 30 of those frames, and the return value becomes 1 only when alpha
  // reaches zero.
  if (m_nStep == 0 && Phase(*this) >= 0.7f) m_nStep = 1;
  if (m_nStep == 0) return 0;
  if (m_nStep == 1 && alpha < 0.7f) {
    m_nStep = 2;
    DropLargeEnemyItems(*this, false);
    if (CMActorHits* hits = GetActorHits(); hits && m_pMoveSphere) hits->ChangeFlags(m_pMoveSphere, 0, 1);
    // The record was given up by clearing its active bit, so the pointer is dropped to keep Move
    // and the destructor from using it.
    m_pMoveSphere = nullptr;
  }
  if (alpha > 0) alpha = std::fmax(alpha - 0.01f, 0.0f);
  return alpha > 0 ? 0 : 1;
}

// The eye beam.

void CTEnemyKyo::Beam() {
  // m_nBeam is the beam's clock. Counts 1 to 29 are the wind-up, 30 sets the beam down, 31 to 99
  // let it crawl, and 100 clears everything and returns the clock to 0, which means no beam.
  const uint16_t k = m_nBeam;
  if (k == 0) return;
  CMEnemyWorld* w = GetEnemyWorld();
  if (k <= 29) {
    ++m_nBeam;
    return;
  }
  if (k == 30) {
    VtgVector ahead{10, 0, 0, 0};
    RotateXZ(&ahead, HeadingOfYaw(Yaw(*this)));
    m_vBeam = {m_vEye.x + ahead.x, m_vEye.y, m_vEye.z + ahead.z, 1};
    float gy = 0;
    // The beam lands 10 units ahead of the eye and half a unit under the ground surface. If no
    // ground is found it stays at eye height.
    if (w && w->GroundAt(kBeamGroundMask, m_vBeam, &gy)) m_vBeam.y = gy + 0.5f;
    m_fBeamSpeed = 0;
    for (ParticleRef& a : m_aArc)
      if (CTParticle* p = SpawnFollowingParticle(50, 43, &m_vBeam, &m_vEye)) {
        p->m_pOwner = nullptr;
        a = ParticleRef(p);
      }
    m_nBeam = 31;
    return;
  }
  if (k <= 99) {
    ++m_nBeam;
    const VtgVector* t = TargetPosition(*this);
    const VtgVector target = t ? *t : m_vBeam;
    const float a = std::atan2(target.z - m_vBeam.z, target.x - m_vBeam.x);
    const float facing = HeadingOfYaw(Yaw(*this));
    // The heading is first set at count 32. Count 31 already runs the move below, but with a speed
    // of 0 it goes nowhere, so a heading left from an earlier beam does no harm.
    if (k == 32) {
      m_fBeamHeading = facing;
      GatedSe(137, 1, position);
      PlayChannelSe(138, &m_vBeam, 0);
    }
    // It steers only up to count 79, and only while the target lies within a quarter turn of the
    // machine's facing. For the last 20 frames it runs straight on and can be sidestepped.
    if (k >= 33 && k <= 79 && AbsError(GetAngleDelta(facing, a)) < kKindHalfPi)
      m_fBeamHeading = WrapAngle(m_fBeamHeading + 0.08f * GetAngleDelta(m_fBeamHeading, a));
    m_vBeam.x += 2.0f * m_fBeamSpeed * std::cos(m_fBeamHeading);
    m_vBeam.z += 2.0f * m_fBeamSpeed * std::sin(m_fBeamHeading);
    float gy = 0;
    // The search starts 20 units above the beam, so it can climb steps and slopes. Where no ground
    // is found the old height is kept.
    if (w && w->GroundAt(kBeamGroundMask, {m_vBeam.x, m_vBeam.y - 20.0f, m_vBeam.z, 1}, &gy)) m_vBeam.y = gy + 0.1f;
    const float dx = target.x - m_vBeam.x, dy = target.y - m_vBeam.y, dz = target.z - m_vBeam.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 10.0f) {
      if (m_fBeamSpeed > 0.3f) m_fBeamSpeed -= 0.04f;  // it lingers where the player stands
    } else if (m_fBeamSpeed < 2.0f) {
      m_fBeamSpeed += 0.06f;
    }
    for (ParticleRef& r : m_aArc)
      if (CTParticleBase* p = r.Get()) p->m_vPosition = m_vBeam;
    for (int i = 0; i < 2; ++i) {
      const float vx = KindRandomFloat(1.0f) - 0.5f, vy = -0.3f - KindRandomFloat(0.7f),
                  vz = KindRandomFloat(1.0f) - 0.5f;
      if (CTParticle* p = SpawnParticleWithVelocity(9, 2, &m_vBeam, vx, vy, vz, 0)) p->m_vColor = {0.5f, 0.7f, 1, 1.4f};
    }
    const VtgVector up{m_vBeam.x, m_vBeam.y - 2.5f, m_vBeam.z, 1};
    if (CTParticle* p = SpawnParticleWithVelocity(13, 28, &up, 0, 1.5f, 0, 0)) {
      p->m_vScale = {5, 5, 5, p->m_vScale.w};
      p->m_vColor.w = 1;
    }
    // Tested on each crawling frame, and at the ground point rather than along the arc from the
    // eye.
    AttackSphere(m_vBeam, 7, 0, 8.0f, nullptr);
    return;
  }
  for (ParticleRef& r : m_aArc) Kill(r);
  StopChannelSe(0);
  m_nBeam = 0;
  // Gives a wait of 40 to 69: a draw of 0 makes 80 / 2 = 40, a draw of 59 makes 139 / 2 = 69.
  m_cSense.m_nInterval = uint16_t((KindRandom(60) + 80) / 2);
}

// The tracking points, the thrusters.

void CTEnemyKyo::TrackPoints() {
  NodeWorldMatrix(*this, m_aNode[kBip], &m_mBody);
  // Adding to y puts the centre of the movement sphere 8 units below the bone.
  m_mBody.col[3].y += 8.0f;
  m_vEye = NodePoint(*this, m_aNode[kSpine], 116, 6, 0);
  m_vGlow1 = NodePoint(*this, m_aNode[kSpine], 109, 6, -6);
  m_vGlow2 = NodePoint(*this, m_aNode[kSpine], 109, 6, 6);
  m_vGlow3 = NodePoint(*this, m_aNode[kSpine], 82, 22, 0);
  m_vThrusterL = NodePoint(*this, m_aNode[kLeg], 0, 70, -170);
  m_vThrusterR = NodePoint(*this, m_aNode[kLeg], 0, -70, -170);
}

void CTEnemyKyo::Thrusters() {
  if (state == kFall || state == kDeath) {
    StopChannelSe(1);
    return;
  }
  if (m_bFrozen || m_nFrames % 16 != 0) return;
  SpawnFollowingParticle(120, 53, &m_vThrusterL, &m_vThrusterL);
  SpawnFollowingParticle(120, 53, &m_vThrusterR, &m_vThrusterR);
  // Channel 1 also carries the second fist's flight sound, so the hum starts only when the handle
  // shows the channel to be empty.
  if (m_aSeHandle[1] == -1) PlayChannelSe(139, nullptr, 1);  // the engine hum
}

// The rocket fists.

void CTEnemyKyo::FistFlightMatrix(int s, VtgMatrix* out) const {
  VtgMath__MtxRotateY(out, &m_mFistFrame, HeadingOfYaw(m_aFistYaw[s]));
  // The point is rebuilt with w = 1 because m_aFist[s].w holds the yaw during the flight and would
  // spoil the translation.
  const VtgVector at{m_aFist[s].x, m_aFist[s].y, m_aFist[s].z, 1};
  VtgMath__MtxTranslate(out, out, &at);
}

void CTEnemyKyo::SpawnLaunchEffect(const VtgMatrix& nodeFrame, float yaw, float offset) {
  VtgVector p;
  const VtgVector local{0, 0, offset, 1};
  VtgMath__MtxApplyVec4(&p, &nodeFrame, &local);
  VtgQuat q;
  const VtgVector up{0, 1, 0, 0};
  MakeQuatAxisAngle(&q, &up, yaw);
  for (int i = 0; i < 2; ++i)
    if (CTParticle* r = SpawnParticle(57, 16, &p)) {
      r->m_vRotation = {q.x, q.y, q.z, q.w};
      if (i == 1) r->m_vScale = {6, 6, 6, r->m_vScale.w};
    }
  for (int i = 0; i < 8; ++i) {
    // Eight directions, 45 degrees apart, form an upright ring turned to the yaw. With a yaw of 0,
    // i = 0 flies to -x and i = 2 to -y, which is up.
    const float t = float(i) * 2.0f * kKindPi / 8.0f - kKindPi;
    VtgVector v{std::cos(t), std::sin(t), 0, 0};
    RotateXZ(&v, yaw);
    SpawnParticleWithVelocity(56, 1, &p, v.x, v.y, v.z, 0);
  }
}

// The fist's shadow and sphere go; the last particle and sound only while
// the fist is there and the machine lives.
void CTEnemyKyo::EndFist(int s, bool particle) {
  Kill(m_aFistShadow[s]);
  // A record without its active bit is freed by the field: forget it.
  if (CMActorHits* hits = GetActorHits(); hits && m_aFistSphere[s]) hits->ChangeFlags(m_aFistSphere[s], 0, 1);
  m_aFistSphere[s] = nullptr;
  // The flag is read here and set at the end, so the burst and its sound come once, although Fists
  // calls this for the first fist on many frames in a row.
  if (particle && !m_abDestroyed[s] && Alive()) {
    if (CTParticle* p = SpawnParticle(59, 1, &m_aFist[s])) p->m_pOwner = this;
    KindSe(74, m_aFist[s]);
  }
  m_abDestroyed[s] = 1;
}

void CTEnemyKyo::Fists() {
  CMActorHits* hits = GetActorHits();
  CMEnemyWorld* w = GetEnemyWorld();
  VtgMatrix* nodes = motion ? motion->worldMatrices : nullptr;
  const bool haveNodes = nodes && m_aNode[kFistL] >= 0 && m_aNode[kFistL + 1] >= 0;
  // Until the launch the fists are read from their bones, so the flight starts exactly where the
  // animation has them.
  if (!m_bLaunched)
    for (int s = 0; s < 2; ++s) {
      VtgMatrix m;
      NodeWorldMatrix(*this, m_aNode[kFistL + s], &m);
      m_aFist[s] = Translation(m);
      m_aFistYaw[s] = HeadingOfYaw(Yaw(*this));
    }
  VtgMatrix inverse;
  // The flight is reckoned in world space, but the nodes are relative to the machine's world
  // matrix. Multiplying by its inverse keeps a loose fist from moving with the body.
  VtgMath__MtxInverse(&inverse, &world);
  if (!m_bFistFrameMade) {
    VtgMath__MtxIdentity(&m_mFistFrame);
    VtgMath__MtxRotateY(&m_mFistFrame, &m_mFistFrame, kKindHalfPi);
    VtgMath__MtxRotateX(&m_mFistFrame, &m_mFistFrame, -kKindHalfPi);
    VtgMath__MtxScale(&m_mFistFrame, &m_mFistFrame, &scale);
    m_bFistFrameMade = 1;
  }
  // The copies are needed by kReattach. m_bLaunched is still set then and the broken flags are
  // cleared, so the loop below writes the old flight pose over the animated one.
  VtgMatrix animated[2];
  if (haveNodes)
    for (int s = 0; s < 2; ++s) animated[s] = nodes[m_aNode[kFistL + s]];
  if (m_bLaunched)
    for (int s = 0; s < 2; ++s) {
      VtgMatrix* node = haveNodes ? &nodes[m_aNode[kFistL + s]] : nullptr;
      if (m_abBroken[s] && m_abDestroyed[s]) {
        // An all-zero matrix shrinks the fist to a point, which hides it without touching the
        // model.
        if (node) std::fill(&node->col[0].x, &node->col[0].x + 16, 0.0f);
      } else if (m_abBroken[s]) {
        VtgMatrix bodyMatrix;
        VtgVector centre;
        if (w && m_aBody[s] && w->StepBody(m_aBody[s], &bodyMatrix, &centre)) {
          VtgMatrix m;
          VtgMath__MtxMul(&m, &bodyMatrix, &m_mFistFrame);
          if (node) VtgMath__MtxMul(node, &inverse, &m);
          m_aFist[s] = {centre.x, centre.y, centre.z, m_aFist[s].w};
        }
      } else if (node) {
        VtgMatrix m;
        FistFlightMatrix(s, &m);
        VtgMath__MtxMul(node, &inverse, &m);
      }
    }

  switch (m_nRocket) {
    case kLaunch: {
      if (!(m_fMoveSpeed < 0.04f)) break;  // it comes to rest first
      m_bLaunched = 1;
      m_nRocket = kSeparate;
      for (int s = 0; s < 2; ++s) {
        m_aSideSpeed[s] = 2.0f;
        m_aRiseSpeed[s] = m_aForwardSpeed[s] = 0;
        m_abDestroyed[s] = 0;
        VtgMatrix frame;
        NodeWorldMatrix(*this, m_aNode[kFistL + s], &frame);
        SpawnLaunchEffect(frame, m_aFistYaw[s], s == 0 ? -15.0f : 20.0f);
      }
      GatedSe(134, 1, position);
      // Both shadows read their alpha from this one member, so it has to be reset before they are
      // spawned. Homing raises it to 1 in ten frames.
      m_fShadowAlpha = 0;
      for (int s = 0; s < 2; ++s) {
        if (CTParticle* p = SpawnFollowingParticleWithAlpha(4, 1, &m_aFist[s], &m_aFist[s], &m_fShadowAlpha)) {
          p->m_vScale = {12, 12, 12, p->m_vScale.w};
          p->m_nFlags |= 0x4000;
          m_aFistShadow[s] = ParticleRef(p);
        }
        VtgMath__MtxIdentity(&m_aFistFrame[s]);
        if (hits && !m_aFistSphere[s]) m_aFistSphere[s] = hits->AddSphere(&m_aFistFrame[s], 4, this, 4.0f);
        // Bit 0x80 is cleared here because the homing step takes it as the sign that the fist was
        // struck.
        if (hits && m_aFistSphere[s]) hits->ChangeFlags(m_aFistSphere[s], 0x201, 0x80);
      }
      break;
    }
    case kSeparate:
    case kHoming: {
      const VtgVector start[2] = {m_aFist[0], m_aFist[1]};
      const uint8_t action = m_nRocket;  // homing starts on the frame after the separation
      if (action == kSeparate) {
        for (int s = 0; s < 2; ++s) {
          // The sideways speed dies away quickly: 2.0 becomes 1.13, then 0.64, for about 2.6 units
          // in all. The so-called rise is added to y and therefore sinks the fist: 11 frames of
          // 0.014 and 7 of 0.094 bring it to about 0.81 by the end of the separation.
          m_aSideSpeed[s] *= 0.5656869f;
          m_aRiseSpeed[s] += 0.014f + (m_nRocketTimer >= 11 ? 0.08f : 0.0f);
        }
        if (m_nRocketTimer++ >= 17) {
          m_nRocket = kHoming;
          ++m_nLaunches;
          m_nRocketTimer = 0;
          PlayChannelSe(135, &m_aFist[0], 0);
          PlayChannelSe(135, &m_aFist[1], 1);
        }
      }
      for (int s = 0; s < 2; ++s) {
        const float side = m_aFistYaw[s] + (s == 0 ? kKindHalfPi : -kKindHalfPi);
        m_aFist[s].x += m_aSideSpeed[s] * std::cos(side);
        m_aFist[s].y += m_aRiseSpeed[s];
        m_aFist[s].z += m_aSideSpeed[s] * std::sin(side);
      }
      if (action != kHoming) break;
      const VtgVector* t = TargetPosition(*this);
      const VtgVector target = t ? *t : position;
      bool crashed[2] = {false, false};
      VtgVector moved[2];
      for (int s = 0; s < 2; ++s) {
        VtgVector& f = m_aFist[s];
        if (m_aRiseSpeed[s] > 0) m_aRiseSpeed[s] -= 0.04f;
        const float d = HorizontalTo(f, target);
        // The fist aims above the target, and higher the farther off it is: at a distance of 100
        // it flies 10 units higher than at contact. The 3 and the 7 keep the two fists at
        // different heights.
        const float want = target.y - (s == 0 ? 3.0f : 7.0f) - 0.1f * d;
        f.y += (want - f.y) * 0.05f;
        if (m_aForwardSpeed[s] < 5.0f) m_aForwardSpeed[s] += 0.1f;
        f.x += m_aForwardSpeed[s] * std::cos(m_aFistYaw[s]);
        f.z += m_aForwardSpeed[s] * std::sin(m_aFistYaw[s]);
        // The turn is 8 percent of the error, but at most 0.1 radians a frame, so a fast fist can
        // be dodged. With the target right behind, 0.25 is cut to 0.1.
        if (!m_abBroken[s])
          m_aFistYaw[s] = WrapAngle(
              m_aFistYaw[s] +
              ClampAbs(0.08f * GetAngleDelta(m_aFistYaw[s], std::atan2(target.z - f.z, target.x - f.x)), 0.1f));
        moved[s] = {f.x - start[s].x, f.y - start[s].y, f.z - start[s].z, 0};
        if (m_abBroken[s]) continue;
        const float l = std::sqrt(moved[s].x * moved[s].x + moved[s].y * moved[s].y + moved[s].z * moved[s].z);
        CTActorContact c{};
        // A fist that has not moved has no direction, and the length is divided by on the next
        // line. The ray is stretched to the forward speed plus 6, so at speed 5 it looks 11 units
        // ahead.
        if (hits && l > 0) {
          const float reach = (m_aForwardSpeed[s] + 6.0f) / l;
          const VtgVector from{f.x, f.y + 3.0f, f.z, 1};
          const VtgVector along{moved[s].x * reach, moved[s].y * reach, moved[s].z * reach, 0};
          if (hits->QueryGround(m_aFistSphere[s], kFistMapMask, from, along, &c)) {
            VtgVector r;
            const VtgVector n{c.normal[0], c.normal[1], c.normal[2], 0};
            ReflectDirection(&r, &moved[s], &n);
            // From here on moved no longer holds the frame's step but the velocity handed to the
            // wreck's corners below.
            const float k = 0.3f * m_aForwardSpeed[s];
            moved[s] = {r.x * k, r.y * k, r.z * k, 0};
            crashed[s] = true;
          }
        }
        const bool struck = m_aFistSphere[s] && hits && (hits->GetFlags(m_aFistSphere[s]) & 0x80);
        // The fist bursts whether it lands its own blow or is struck itself. It is marked
        // destroyed here and broken further down in the same frame, and that pair of flags is what
        // hides it.
        if (AttackSphere(f, 3, 1, 3.0f, nullptr) || struck) {
          moved[s] = {moved[s].x * -0.3f, moved[s].y * -0.3f - 0.4f, moved[s].z * -0.3f, 0};
          f.y -= 5.0f;
          crashed[s] = true;
          if (CMEffectMng* fx = CMEffectMng::Get()) fx->CreateEffectAt(98, f);
          KindSe(74, f);
          m_abDestroyed[s] = 1;
          Kill(m_aFistShadow[s]);
          if (hits && m_aFistSphere[s]) hits->ChangeFlags(m_aFistSphere[s], 0, 0x81);
          m_aFistSphere[s] = nullptr;
        }
      }
      // Fists that have hit nothing after 80 homing frames drop out of the air by themselves.
      if (++m_nRocketTimer == 80) crashed[0] = crashed[1] = true;
      for (int s = 0; s < 2; ++s) {
        if (!crashed[s] || m_abBroken[s]) continue;
        VtgMatrix flight, shape, m;
        FistFlightMatrix(s, &flight);
        VtgMath__MtxIdentity(&shape);
        // The model scale inside m_mFistFrame is divided out so the body gets an unscaled matrix;
        // the frame is multiplied back in when the body's matrix is turned into a node. No
        // component of the scale may be zero.
        const VtgVector inv{1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z, 1};
        VtgMath__MtxScale(&shape, &shape, &inv);
        VtgMath__MtxRotateX(&shape, &shape, -kKindHalfPi);
        VtgMath__MtxRotateY(&shape, &shape, -kKindHalfPi);
        VtgMath__MtxMul(&m, &flight, &shape);
        VtgVector velocity[8];
        for (VtgVector& v : velocity) v = moved[s];
        // One random corner is thrown harder than the other seven, so the wreck tumbles instead of
        // sliding off flat.
        const uint32_t corner = KindRandom(8);
        const float kick = 1.5f + KindRandomFloat(s == 0 ? 3.0f : 1.0f);
        velocity[corner] = {moved[s].x * kick, moved[s].y * kick, moved[s].z * kick, 0};
        if (w) m_aBody[s] = w->MakeBody(m, {2, 2, 5, 0}, velocity);
        StopChannelSe(s);
        m_abBroken[s] = 1;
      }
      if (m_nRocketTimer >= 161) EndFist(0, true);
      if (m_nRocketTimer >= 181) {
        m_nRocketTimer = 0;
        m_nRocket = kReattach;
        GatedSe(136, 1, position);
        // This is three quarters of a turn, where the sine is -1. With a wobble of 0.8 the fist
        // starts at 0.2 of its size along y and springs back to full size over some 16 frames.
        m_aForwardSpeed[0] = 4.712389f;  // the wobble's phase from here on
        m_fWobble = 0.8f;
        EndFist(1, true);
        for (int s = 0; s < 2; ++s) {
          m_abBroken[s] = 0;
          if (w && m_aBody[s]) w->FreeBody(m_aBody[s]);
          m_aBody[s] = nullptr;
        }
        break;
      }
      for (int s = 0; s < 2; ++s) {
        if (m_abBroken[s]) continue;
        const float c = std::cos(m_aFistYaw[s]), sn = std::sin(m_aFistYaw[s]);
        const VtgVector p{m_aFist[s].x - 3 * c, m_aFist[s].y, m_aFist[s].z - 3 * sn, 1};
        if (CTParticle* e = SpawnParticleWithVelocity(53, 1, &p, -3 * c, 0, -3 * sn, 0)) {
          e->m_nFlags &= ~0x20u;
          e->m_vColor = {0.7f, 0.7f, 0.7f, 0};
          e->m_vRotation.w = 0.9f;
        }
        SpawnParticleWithVelocity(58, 1, &p, -0.105f * c, 0, -0.105f * sn, 0);
        SpawnParticle(58, 1, &p);
      }
      m_fShadowAlpha = std::fmin(m_fShadowAlpha + 0.1f, 1.0f);
      for (int s = 0; s < 2; ++s) {
        m_aFist[s].w = m_aFistYaw[s];
        // The fist's hit sphere was created on this matrix, so writing the position here is what
        // moves it.
        m_aFistFrame[s].col[3] = {m_aFist[s].x, m_aFist[s].y, m_aFist[s].z, 1};
      }
      break;
    }
    case kReattach: {
      if (haveNodes)
        for (int s = 0; s < 2; ++s) {
          const VtgVector k{1, 1 + std::sin(m_aForwardSpeed[0]) * m_fWobble, 1, 1};
          VtgMath__MtxScale(&nodes[m_aNode[kFistL + s]], &animated[s], &k);
        }
      m_aForwardSpeed[0] = WrapAngle(m_aForwardSpeed[0] + 0.3f);
      m_fWobble -= 0.05f;
      if (m_fWobble < 0) {
        m_bLaunched = 0;
        m_nRocket = kAttached;
      }
      break;
    }
    default:
      break;
  }
}

// The hover, then the weapons.

void CTEnemyKyo::UpdateExtras() {
  // Kept so that the fall can be undone where there is no ground at all below.
  const float before = position.y;
  m_fFallSpeed += 0.07f;
  position.y += m_fFallSpeed;
  ++m_nFrames;
  position.w = Yaw(*this);
  m_bAirborne = 1;
  m_fBob = WrapAngle(m_fBob + 0.07f);
  const float bob = 0.8f * std::sin(m_fBob);
  // The bob is taken off for the probe and added again with the final height, so the swing is not
  // mistaken for a change in the ground.
  VtgVector probe{position.x, position.y - 6.9f - bob, position.z, 0};
  if (m_fFallSpeed >= 0) {
    CTActorContact c{};
    if (GroundSupport(*this, kKindMapMask, probe, 10.0f, &c)) {
      // On flat ground the normal's y is -1, so the probe ends 10 above the contact and the body 3
      // above it, plus the bob.
      probe.y = c.point[1] + 10.001f * c.normal[1];
      m_fFallSpeed = 0;
      position.y = probe.y + 7.0f + bob;
      m_bAirborne = 0;
    } else {
      probe.y -= 10.0f;
      if (!GroundRay(*this, kKindMapMask, probe, kDown, &c)) {
        // With nothing underneath, the old height is restored and the fall stopped, so the machine
        // does not drop out of the map.
        m_fFallSpeed = 0;
        position.y = before;
        m_bAirborne = 0;
      } else if (c.point[1] < position.y - 3.0f + bob) {
        // The ground lies higher than the body may hang, so it is lifted to its hovering height.
        // Ground farther down leaves it falling.
        position.y = c.point[1] - 3.0f + bob;
      }
    }
  }
  Beam();
  // Runs before Thrusters, which spawns at these points. Beam has already run, so it uses the eye
  // point from the update before.
  TrackPoints();
  Thrusters();
  Fists();
  m_aSeStop[0] = m_aSeStop[1] = 3;  // the channel sounds play on while it updates
}

CTObj* MakeEnemyKyo(const EnemyMakeArgs& a) { return MakeLargeKind<CTEnemyKyo>(a); }

}  // namespace enemies
