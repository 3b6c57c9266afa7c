/*
 * Runs a large ground beast. Think acts only in idle and hands over to a turn, a short action or a
 * rush, each of which finds its own way back to idle; OnHit cuts in with a flinch that leads to
 * idle or death. Four part spheres take the blows. The hit registry holds pointers to their frames
 * in m_aFrame, which UpdateExtras rewrites after settling gravity and slope, and the rush and the
 * bite read the head position from the same frames. World y grows downward.
 */
#include "enemies/kinds/CTEnemyBul.h"

#include <cmath>

#include "enemies/EnemyFactory.h"
#include "enemies/KindCommon.h"
#include "enemies/LargeKindMaker.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgMotion.h"

namespace enemies {

namespace {

using B = CTEnemyBul;

const CTLargeEnemy::StateHandler kStates[B::kStateCount] = {
    KindState(&B::StateStart), KindState(&B::StateIdle),       KindState(&B::StateFlinch),
    KindState(&B::StateTurn),  KindState(&B::StateWalkToGoal), KindState(&B::StateRush),
    KindState(&B::StateBite),  KindState(&B::StateAction),     KindState(&B::StateDeath),
};

// The three part tables run in parallel, one entry per sphere. The drop is added to y, so it sets
// the sphere's frame below its node.
const char* const kPartNodes[B::kParts] = {"Bip02 Head", "Bip02 Neck", "Bip02 Spine1", "Bip02"};
const float kPartDrop[B::kParts] = {6.0f, 10.0f, 5.0f, 5.5f};
const float kPartRadius[B::kParts] = {8.0f, 9.0f, 9.0f, 5.0f};
const char* const kFeet[4] = {"Bip02 L Toe0", "Bip02 R Toe0", "Bip02 L Hand", "Bip02 R Hand"};
// In radians, about 10.8 degrees: 27 units ahead, the two front slope probes lie about 5 units to
// either side.
constexpr float kSlopeSpread = 0.1884956f;
const VtgVector kDown{0, 1, 0, 0};

}  // namespace

CTEnemyBul::CTEnemyBul(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
                       uint32_t motionCount)
    : CTLargeEnemy(model, package, pictures, motionPrefix, motionCount) {
  StartBeast(*this, kStates, kStateCount);
  m_fRadius = 20.0f;
  for (VtgMatrix& f : m_aFrame) VtgMath__MtxIdentity(&f);
  PoseInMotion(*this, 7);
  m_nNeckTrack = MotionTrack(motion, "Bip02 Neck");
  for (int i = 0; i < kParts; ++i) m_aPartNode[i] = int8_t(FindNode(*this, kPartNodes[i]));
  for (int i = 0; i < 4; ++i) m_aFootNode[i] = int8_t(FindNode(*this, kFeet[i]));
}

// The part spheres leave the registry with the beast.
CTEnemyBul::~CTEnemyBul() {
  // StateStart gave the registry the addresses of this object and of m_aFrame, so the spheres have
  // to go before that memory does.
  RemovePartSpheres(m_aPart, kParts);
}

void CTEnemyBul::PartFlags(uint32_t set, uint32_t clear) {
  if (CMActorHits* hits = GetActorHits())
    for (void* p : m_aPart)
      if (p) hits->ChangeFlags(p, set, clear);
}

bool CTEnemyBul::Hold(VtgVector* point) const {
  CMEnemyWorld* w = GetEnemyWorld();
  return w && w->HoldPoint(point);
}

// The lure while the hold is on, else the target; at the beast's own height.
VtgVector CTEnemyBul::LookPoint() const {
  VtgVector p = position;
  if (!Hold(&p))
    if (const VtgVector* t = TargetPosition(*this)) p = *t;
  p.y = position.y;
  return p;
}

void CTEnemyBul::BackToIdle() {
  state = kIdle;
  m_cSense.m_nTimer = 0;
  m_cSense.m_nInterval = RandomWaitLimit();
}

// The part spheres are no obstacle to the beast's own move.
void CTEnemyBul::Move(float heading, float speed) {
  PartFlags(0x200, 0);
  MoveAlong(*this, heading, speed);
  PartFlags(0, 0x200);
}

bool CTEnemyBul::GroundHeightAt(uint32_t mask, const VtgVector& point, float* height) const {
  CTActorContact c{};
  // The ray starts 15 above the point, so a point slightly under the surface still finds it. On a
  // miss the output is left untouched.
  if (!GroundRay(*this, mask, {point.x, point.y - 15.0f, point.z, 0}, kDown, &c)) return false;
  *height = c.point[1];
  return true;
}

int32_t CTEnemyBul::ProcessHit() {
  CMActorHits* hits = GetActorHits();
  if (hits)
    for (void* part : m_aPart) {
      // The first part with 0x80 set wins, in table order from the head. Clearing 0x80 on all
      // parts keeps one blow that touched several from counting again; UpdateExtras takes the 0x8
      // back off once m_nHitGuard is 0.
      if (!part || !(hits->GetFlags(part) & 0x80)) continue;
      // The blow is read from the part the way it would be from the body's
      // record; then every part is shut until the guard runs out.
      void* body = m_pHitObj;
      m_pHitObj = part;
      const int32_t r = CTLargeEnemy::ProcessHit();
      m_pHitObj = body;
      PartFlags(0x8, 0x80);
      return r;
    }
  return CTLargeEnemy::ProcessHit();
}

// Decisions.

void CTEnemyBul::Think() {
  if (state != kIdle) return;
  // Idle keeps the tick at zero, so the sound ticks tested in StateRush count from the moment idle
  // was left.
  m_nTick = 0;
  ReleaseAttacker(*this);
  const int32_t r = AiDecision(*this, 200.0f);
  VtgVector hold;
  if (r != kSenseNothing && Hold(&hold)) {
    state = kIdle;
    m_cSense.m_nTimer = 0;
    return;
  }
  if (r == kSenseMove) {
    if (NeedsHome(*this)) {
      if (m_bCulled) m_bFinished = 1;  // only out of view
      return;
    }
    // The turn needs both an error above 0.8 radians (about 46 degrees) and a draw of 1; otherwise
    // the short action plays.
    if (AbsError(AngleError(*this)) > 0.8 && KindRandom(2) == 1) {
      m_cSense.m_nTimer = 0;
      state = kTurn;
      Blend(*this, 9, 1.0f, 0.1f);
    } else {
      Blend(*this, 5, 1.0f, 0.1f, true);
      state = kAction;
      m_cSense.m_nTimer = 0;
    }
  } else if (r == kSenseAttack) {
    if (TargetBusy(*this)) return;
    m_cSense.m_nTimer = 0;
    state = kRush;
    Blend(*this, 10, 1.0f, 0.1f, true);
    GatedSe(104, 0, position);
    m_nRun = 0;
    m_nCooldown = 0;
    m_nStep = 0;
  }
}

void CTEnemyBul::OnHit() {
  ++m_nHitCount;
  m_bRootHeight = 0;
  m_cSense.m_bAlerted = 1;
  m_fMoveSpeed = 1.5f;
  m_fRootHeight = 0;
  KindSe(108, position);
  if (motion) motion->PlayFromOnce(0, 1.0f, 0.05f + KindRandomFloat(0.1f));
  state = kFlinch;
  m_nStep = 0;
  const VtgVector h = HitPoint(*this, position);
  const VtgVector up{position.x, position.y - 15.0f, position.z, 0};
  // The effect sits 85% of the way from a point 15 above the origin to the hit point: a hit 20
  // units out puts it at 17.
  const VtgVector at{up.x + (h.x - up.x) * 0.85f, up.y + (h.y - up.y) * 0.85f, up.z + (h.z - up.z) * 0.85f, 0};
  const uint8_t code = BlowCode(*this);
  ReactToHit(code, at, -1);
  ReactToHit(code, at, 5);
  GatedSe(BlowClass(*this) != 0 ? 108 : 109, 1, position);
}

void CTEnemyBul::OverrideBones() {
  const bool tracking = state == kIdle || state == kTurn || state == kRush || state == kBite || state == kAction;
  const VtgVector p = LookPoint();
  const float dx = p.x - position.x, dz = p.z - position.z;
  if (tracking && std::sqrt(dx * dx + dz * dz) < 250.0f && CurrentMotion(*this) != 8) {
    // The neck aims at 1.4 times the angle, capped at 1.15, and closes a fifth of the gap per
    // call, at most 0.5. With the target 1.0 radian aside, wanted is 1.15 and a straight neck
    // first turns 0.23.
    const float wanted = ClampAbs(1.4f * GetAngleDelta(Yaw(*this), YawToward(position, p)), 1.15f);
    m_fNeckYaw = WrapAngle(m_fNeckYaw + ClampAbs(0.2f * GetAngleDelta(m_fNeckYaw, wanted), 0.5f));
  } else {
    m_fNeckYaw *= 0.97f;
  }
  if (!motion || !motion->poses || m_nNeckTrack < 0 || uint32_t(m_nNeckTrack) >= motion->nodeCount) return;
  const VtgVector up{0, 1, 0, 0};
  VtgQuat q;
  MakeQuatAxisAngle(&q, &up, m_fNeckYaw);
  VtgQuat& r = motion->poses[m_nNeckTrack].rotation;
  VtgQuat__Mul(&r, &q, &r);
}

// States.

uint32_t CTEnemyBul::StateStart() {
  if (CMActorHits* hits = GetActorHits()) {
    m_pHitObj = hits->AddSphere(&m_aFrame[kNeck], 4, this, 9.0f);
    if (m_pHitObj) hits->ChangeFlags(m_pHitObj, 0x10, 0);  // never struck itself
    for (int i = 0; i < kParts; ++i) {
      m_aPart[i] = hits->AddSphere(&m_aFrame[i], 4, this, kPartRadius[i]);
      if (m_aPart[i]) hits->ChangeFlags(m_aPart[i], 0x1000000, 0);
    }
  }
  state = kIdle;
  if (CTParticleBase* s = m_pShadow.Get()) s->m_nFlags |= 0x4000;
  return 0;
}

uint32_t CTEnemyBul::StateIdle() {
  KeepIdleMotion(*this, 7, 0.1f);
  return 0;
}

uint32_t CTEnemyBul::StateTurn() {
  const float d = AngleError(*this);
  if (AbsError(d) < 0.3) {
    state = kIdle;
    m_cSense.m_nTimer = m_cSense.m_nInterval;  // the next decision comes at once
  }
  SetYaw(*this, Yaw(*this) + SlowFactor(*this) * 0.08f * d);
  return 0;
}

uint32_t CTEnemyBul::StateAction() {
  if (Phase(*this) > 0.8f) state = kIdle;
  return 0;
}

uint32_t CTEnemyBul::StateRush() {
  VtgVector hold;
  const bool held = Hold(&hold);
  const int32_t m = CurrentMotion(*this);
  // The current motion stands for the rush's phase: 10 winds up, 9 runs, 8 brakes. A hold during
  // the wind-up cancels the rush outright; later it only starts the braking.
  if (m == 10) {
    if (held) {
      BackToIdle();
      return 0;
    }
    if (m_nTick == 63 || m_nTick == 105 || m_nTick == 150) GatedSe(104, 2, position);
    if (Phase(*this) > 0.9f) {
      Blend(*this, 9, 1.0f, 0.1f);
      m_fMoveSpeed = 0;
    }
    return 0;
  }
  if (m != 8 && motion) motion->SetSpeed(std::fmin(0.7f * m_fMoveSpeed, 6.0f));
  const float d0 = TargetDistance(*this);
  ++m_nRun;
  // Once begun, braking goes on. Without a hold the run lasts at least 60 frames, then ends when
  // the target is within 50, when the distance has grown on 21 fast frames (the beast has run
  // past), or at frame 181.
  const bool brake = m == 8 || held || (m_nRun >= 61 && (d0 < 50.0f || m_nStep >= 21 || m_nRun >= 181));
  if (brake) {
    if (m != 8) {
      BlendFrom(*this, 8, 0.7f, 0.1f, 0.3f, true);
      GatedSe(106, 0, position);
    }
    // The speed holds until phase 0.56 of the braking motion, then falls 0.1 a frame: from the
    // full 2.4 that takes about 24 frames.
    if (CurrentMotion(*this) == 8 && Phase(*this) >= 0.56f) {
      m_fMoveSpeed -= 0.1f;
      if (m_fMoveSpeed <= 0) {
        m_fMoveSpeed = 0;
        BackToIdle();
        return 0;
      }
    }
  } else {
    TurnTowardTarget(*this, 0.2f, 0.1f);
    m_fMoveSpeed = std::fmin(m_fMoveSpeed + 0.15f, 2.4f);
    if (m_nTick8 % 16 == 0) GatedSe(105, 0, position);
  }
  if (m_nCooldown > 0) {
    --m_nCooldown;
  } else if (m_fMoveSpeed > 1.2f) {
    const VtgVector head{m_aFrame[kHead].col[3].x, m_aFrame[kHead].col[3].y, m_aFrame[kHead].col[3].z, 0};
    if (AttackSphere(head, 3, 2, 16.0f, nullptr)) m_nCooldown = 8;
  }
  Move(HeadingOfYaw(Yaw(*this)), m_fMoveSpeed);
  if (TargetDistance(*this) > d0 && m_fMoveSpeed > 1.2f) ++m_nStep;
  FootDust();
  return 0;
}

void CTEnemyBul::FootDust() {
  // One foot is looked at per call. UpdateExtras steps m_nFoot, so the four take turns.
  VtgVector f = NodePoint(*this, m_aFootNode[m_nFoot & 3], 0, 0, 0);
  float ground = 0;
  if (GroundHeightAt(0x1004000, f, &ground)) {
    if (!(ground < f.y)) return;  // the foot is not down yet
    f.y = ground;
    for (int i = 0; i < 3; ++i) SpawnParticle(23, uint16_t(23 + KindRandom(2)), &f);
    if (CTParticle* p = SpawnParticle(39, 36, &f)) {
      const float s = motion && motion->GetSpeedScaleFlag() ? 0.5f : 0.35f;
      p->m_vScale = {s, s, s, p->m_vScale.w};
    }
  } else if (CTParticle* p = SpawnParticle(1, 1, &f)) {
    p->m_vScale = {5, 5, 5, p->m_vScale.w};
    p->m_vColor = {0.7f, 0.6f, 0.5f, 0};
  }
}

uint32_t CTEnemyBul::StateFlinch() {
  m_fMoveSpeed *= 0.7f;
  m_cSense.m_nTimer = 0;
  const bool alive = status && status->IsAlive() && status->GetHp() > 0;
  // Renewed on each call here and in StateDeath, the guard cannot run out, so the parts stay shut
  // on a dying beast. A missing status counts as dead.
  if (!alive) m_nHitGuard = 20;
  if (MotionEnded(*this)) {
    if (!alive) {
      Blend(*this, 3, 1.0f, 0.1f, true);
      state = kDeath;
      m_nStep = 0;
      m_nTick = 0;
    } else {
      m_cSense.m_nInterval = RandomWaitLimit();
      state = kIdle;
    }
  }
  return 0;
}

uint32_t CTEnemyBul::StateDeath() {
  m_nHitGuard = 20;
  if (m_nTick == 150) GatedSe(115, 2, position);
  // Step 0 waits for phase 0.7, step 1 fades, and step 2 fades on with the items already dropped,
  // so they drop once. From alpha 1 that happens after about 30 frames of fading, and the handler
  // returns 1 after about 100.
  if (m_nStep == 0 && Phase(*this) >= 0.7f) m_nStep = 1;
  if (m_nStep == 0) return 0;
  if (m_nStep == 1 && alpha < 0.7f) {
    m_nStep = 2;
    DropLargeEnemyItems(*this, false);
    PartFlags(0x10, 0);
  }
  alpha -= 0.01f;
  if (alpha > 0) return 0;
  alpha = 0;
  return 1;
}

uint32_t CTEnemyBul::StateWalkToGoal() {
  VtgVector goal;
  const bool held = Hold(&goal);
  if (!held && !SenseHeldSlotPoint(m_cSense, &goal)) {
    const VtgVector* t = TargetPosition(*this);
    goal = t ? *t : position;
  }
  goal.y = position.y;
  if (motion) motion->SetSpeed(std::fmin(1.2f * m_fMoveSpeed, 1.0f));
  auto distance = [&] {
    const float dx = goal.x - position.x, dz = goal.z - position.z;
    return std::sqrt(dx * dx + dz * dz);
  };
  const float d = distance();
  Move(m_fHitYaw, m_fMoveSpeed);
  // The braking distance grows with speed: at 0.7 it is (0.7 + 1.3) * 20 = 40 units.
  if (d < (m_fMoveSpeed + 1.3f) * 20.0f) {
    m_fMoveSpeed -= 0.04f;
    if (m_fMoveSpeed <= 0.2f) BackToIdle();
  } else {
    m_fHitYaw = WrapAngle(m_fHitYaw + 0.1f * GetAngleDelta(m_fHitYaw, std::atan2(goal.z - position.z,
                                                                                goal.x - position.x)));
    // d was taken before Move, so a larger distance now means the beast is travelling away from
    // the goal; it slows while the heading comes round.
    if (distance() > d)
      m_fMoveSpeed -= 0.08f;
    else
      m_fMoveSpeed = std::fmin(m_fMoveSpeed + 0.04f, 0.7f);
  }
  const VtgVector look = held ? goal : LookPoint();
  TurnByDelta(*this, AngleErrorTo(*this, look), 0.1f, 10.0f);
  return 0;
}

uint32_t CTEnemyBul::StateBite() {
  const float p = Phase(*this);
  if (p > 0.8f) {
    state = kIdle;
    return 0;
  }
  if (m_nCooldown > 0) {
    --m_nCooldown;
    return 0;
  }
  if (p < 0.25f) return 0;
  const VtgVector head{m_aFrame[kHead].col[3].x, m_aFrame[kHead].col[3].y, m_aFrame[kHead].col[3].z, 0};
  // The first radius that connects ends the tries and starts the cooldown, so a call lands one hit
  // at most.
  for (float radius : {14.0f, 16.0f, 12.0f})
    if (AttackSphere(head, 2, 0, radius, nullptr)) {
      m_nHitStop = 1;
      m_nCooldown = 8;
      break;
    }
  return 0;
}

// Gravity, the slope and the part frames.

void CTEnemyBul::UpdateExtras() {
  if (m_nHitGuard == 0) PartFlags(0, 0x8);
  const float before = position.y;
  m_fFallSpeed += 0.14f;
  position.y += m_fFallSpeed;
  ++m_nFoot;
  const float h = HeadingOfYaw(Yaw(*this));
  // One ground probe just behind the origin and two ahead span the slope. If any of them misses,
  // m_qYaw is not rebuilt from it.
  const VtgVector points[3] = {
      {position.x - 2.0f * std::cos(h), position.y - 16.0f, position.z - 2.0f * std::sin(h), 0},
      {position.x + 27.0f * std::cos(h - kSlopeSpread), position.y - 16.0f,
       position.z + 27.0f * std::sin(h - kSlopeSpread), 0},
      {position.x + 27.0f * std::cos(h + kSlopeSpread), position.y - 16.0f,
       position.z + 27.0f * std::sin(h + kSlopeSpread), 0},
  };
  VtgVector q[3];
  bool all = true;
  for (int i = 0; i < 3 && all; ++i) {
    CTActorContact c{};
    all = GroundRay(*this, kKindMapMask, points[i], kDown, &c);
    q[i] = {c.point[0], c.point[1], c.point[2], 0};
  }
  if (all) {
    VtgVector n;
    TriangleNormal(q, &n);
    MakeQuatFromUnitDirection(&m_qYaw, &n, Yaw(*this));
  }
  if (m_fFallSpeed >= 0) {
    CTActorContact c{};
    const VtgVector probe{position.x, position.y - 14.85f, position.z, 0};
    if (GroundSupport(*this, kKindMapMask, probe, 15.0f, &c)) {
      // The support sphere's centre lies 15.001 from the contact along the normal, and adding 15
      // leads back down to the origin. With ground at y 100 and a normal y of -1 this gives
      // 99.999, just above the surface.
      position.y = c.point[1] + 15.001f * c.normal[1] + 15.0f;
      m_fFallSpeed = 0;
      VtgQuat__Slerp(&m_qOrientation, &m_qOrientation, &m_qYaw, 0.8f);
    } else {
      float ground = 0;
      // With no ground below at all, this frame's fall is undone, so the beast cannot drop out of
      // the map. Ground more than 5 above the origin means it has sunk in: with ground at 100, a
      // body at 106 is lifted to 100. Otherwise it keeps falling.
      if (!GroundHeightAt(kKindMapMask, probe, &ground)) {
        m_fFallSpeed = 0;
        position.y = before;
      } else if (ground < position.y - 5.0f) {
        position.y = ground;
      }
    }
  }
  for (int i = 0; i < kParts; ++i) {
    NodeWorldMatrix(*this, m_aPartNode[i], &m_aFrame[i]);
    m_aFrame[i].col[3].y += kPartDrop[i];
  }
}

CTObj* MakeEnemyBul(const EnemyMakeArgs& a) { return MakeLargeKind<CTEnemyBul>(a); }

}  // namespace enemies
