/*
 * Drives a large ground enemy as a state machine: while idle, Think picks a turn, a walk or an
 * attack, and the handler of the current state then moves the body, times blows and sounds by the
 * phase of the playing motion and chooses the next state. UpdateExtras is the physical half: it
 * adds gravity, probes the ground and sets m_bAirborne, which the leaps and the knock-down read.
 * OnHit can interrupt with a flinch, a knock-down or an early pounce. World y grows downward, so a
 * negative m_fFallSpeed rises.
 */
#include "enemies/kinds/CTEnemySas.h"

#include <cmath>

#include "enemies/EnemyFactory.h"
#include "enemies/KindCommon.h"
#include "enemies/LargeKindMaker.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEffectMng.h"
#include "iface/CMEnemyWorld.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgMotion.h"

namespace enemies {

namespace {

using S = CTEnemySas;

// Indexed by the state number, so the order must match the enum in the class: entry 8 is
// StateBigLeap because kBigLeap is 8.
const CTLargeEnemy::StateHandler kStates[S::kStateCount] = {
    KindState(&S::StateSetUp),        KindState(&S::StateIdle),       KindState(&S::StateFlinch),
    KindState(&S::StateWalk),         KindState(&S::StateJumpAttack), KindState(&S::StateCrouchStart),
    KindState(&S::StateCrouchAim),    KindState(&S::StatePounce),     KindState(&S::StateBigLeap),
    KindState(&S::StateTailSweep),    KindState(&S::StateTailStab),   KindState(&S::StateFireSpit),
    KindState(&S::StateWindupFlinch), KindState(&S::StateKnockDown),  KindState(&S::StateTurn),
    KindState(&S::StateBackOff),      KindState(&S::StateDying),
};

// The last entry is the end of the tail, not a leg: UpdateExtras reads it as m_aLegNodes[6] for
// the tail flame, so its place in the list matters.
const char* const kLegNodes[7] = {
    "fire_asi_Bone_LH_01_smplf3", "fire_asi_Bone_LH_02_smplf3", "fire_asi_Bone_LH_03_smplf3",
    "fire_asi_Bone_RH_01_smplf3", "fire_asi_Bone_RH_02_smplf3", "fire_asi_Bone_RH_03_smplf3",
    "sippo_05_smplf3",
};
const char* const kTailNodes[4] = {"sippo_02_smplf3", "sippo_03_smplf3", "sippo_04_smplf3", "sippo_05_smplf3"};

constexpr float kFront = 0.6283f;  // the front probes, 36 degrees to either side
const VtgVector kDown{0, 1, 0, 0};

VtgVector Sub(const VtgVector& a, const VtgVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }

VtgVector Translation(const VtgMatrix& m) { return {m.col[3].x, m.col[3].y, m.col[3].z, 1.0f}; }

}  // namespace

CTEnemySas::CTEnemySas(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
                       uint32_t motionCount)
    : CTLargeEnemy(model, package, pictures, motionPrefix, motionCount) {
  StartBeast(*this, kStates, kStateCount);
  m_bNoCull = 1;
  m_bRootRotDirty = 1;
  m_bRootHeight = 0;
  m_fRootHeight = 0;
  m_fRadius = 15.0f;
  VtgMath__MtxIdentity(&m_mHitSphere);
  m_nRootBone = MotionTrack(motion, "all_move");
  PoseInMotion(*this, 6);
  // Node indices are kept in int8_t, with -1 for an unset one, so an index above 127 would not
  // survive the cast.
  for (int i = 0; i < 7; ++i) m_aLegNodes[i] = int8_t(FindNode(*this, kLegNodes[i]));
  m_nBipNode = int8_t(FindNode(*this, "Bip01"));
  m_nHeadNode = int8_t(FindNode(*this, "body_head"));
  m_fFallSpeed = 0;
  m_bAirborne = 0;
  m_nHitCount = 0;
}

// The fire charge follows the head point, which lies past the base part the
// base's own detach covers.
CTEnemySas::~CTEnemySas() {
  if (CMEffectMng* fx = CMEffectMng::Get()) fx->DetachPointsIn(this, sizeof *this);
}

// Without a status it reports 1, so such an enemy counts as alive in OnHit and StateFlinch.
int32_t CTEnemySas::HpLeft() const { return status ? status->GetHp() : 1; }

// The decisions.

void CTEnemySas::Think() {
  if (state != kIdle) return;
  // The attack states time their sounds by small values of m_nTick, so the count restarts with the
  // decision.
  m_nTick = 0;
  ReleaseAttacker(*this);
  const int32_t r = AiDecision(*this, 48.0f);
  const float err = AngleError(*this);
  const double e = AbsError(err);
  if (r == kSenseMove) {
    if (!HomeSide(*this)) return;  // holds its ground
    // An error above 0.8 radians, about 46 degrees, favours turning. With an error of 0.9 and a
    // range band other than 3, half the draws turn here, two thirds of the rest turn below, and
    // the remaining sixth attack.
    if (e > 0.8 && KindRandom(2) != 0) {
      StartTurn(err);
    } else if (RangeBand(*this) == 3 || KindRandom(3) != 0) {
      if (e > 0.8) {
        StartTurn(err);
      } else {
        state = kWalk;
        Blend(*this, 4, 1.0f, 0.2f);
      }
    } else {
      ChooseAttack(e);
    }
  } else if (r == kSenseNothing) {
    if (m_cSense.m_bAlerted && KindRandom(10) == 0 && e > 0.8) StartTurn(err);
  } else if (r == kSenseAttack) {
    ChooseAttack(e);
  }
}

void CTEnemySas::StartTurn(float error) {
  state = kTurn;
  // Played backwards, the motion has to start from its end, hence the start phase of 1.0.
  if (error < 0)
    BlendFrom(*this, 16, -3.0f, 0.1f, 1.0f);  // turns the other way: backwards
  else
    Blend(*this, 16, 3.0f, 0.1f);
}

void CTEnemySas::ChooseAttack(double e) {
  if (TargetBusy(*this)) return;
  m_cSense.m_nTimer = 0;
  m_fMoveSpeed = 0;
  const bool small = KindRandom(100) < 10;
  // Angle decides first, then range: an error above 1.0 gives the tail sweep, a range band above 0
  // the spit or the big leap. Otherwise one draw in ten crouches for the pounce and the rest take
  // the last branch.
  const int32_t c = e > 1.0 ? 3 : RangeBand(*this) > 0 ? 2 : small ? 1 : 0;
  if (c == 3) {
    StartTailSweep();
    GatedSe(125, 2, position);
  } else if (c == 1) {
    state = kCrouchStart;
    Blend(*this, 20, 2.0f, 0.2f, true);
    GatedSe(126, 2, position);
  } else if (c == 2) {
    if (KindRandom(2) == 0)
      StartFireSpit();
    else
      StartBigLeap();
  } else {
    // At half health or less, a third of these close attacks become the fire spit. The tail stab
    // is what remains when the target is within 26, at most 0.4 radians off, and the last draw
    // does not choose the jump.
    const bool weak = status && status->GetHpPercent() < 51;
    if (weak && KindRandom(3) == 0) {
      StartFireSpit();
    } else if (TargetDistance(*this) > 26.0f || e > 0.4 || KindRandom(3) == 0) {
      StartAttack(kJumpAttack, 10, 1.0f);
      HoldRootHeight();
    } else {
      StartAttack(kTailStab, 14, 1.0f);
    }
  }
}

void CTEnemySas::StartAttack(uint32_t attack, uint32_t m, float speed) {
  state = attack;
  Blend(*this, m, speed, 0.2f, true);
  m_nStep = 0;
  m_bAttackDone = 0;
}

void CTEnemySas::StartFireSpit() {
  StartAttack(kFireSpit, 15, 1.0f);
  if (CMEffectMng* fx = CMEffectMng::Get()) fx->CreateEffect(84, &m_vHead, nullptr);
  PlayChannelSe(124, &position, 0);
}

void CTEnemySas::StartBigLeap() { StartAttack(kBigLeap, 12, 0.6f); }

void CTEnemySas::StartTailSweep() { StartAttack(kTailSweep, 13, 1.0f); }

// The root track's height is held where it is while a jump carries the body.
void CTEnemySas::HoldRootHeight() {
  m_bRootHeight = 1;
  m_fRootHeight = m_vRoot.z;
}

void CTEnemySas::Footstep() {
  CMEnemyWorld* w = GetEnemyWorld();
  // A non-zero gate mutes the step; with no world there is no gate and the step may sound. The
  // tick test lets one frame in eight through.
  const uint8_t* gate = w ? w->SoundGate(8) : nullptr;
  if ((!gate || *gate == 0) && m_nTick8 % 8 == 0) GatedSe(128, 0, position);
}

void CTEnemySas::LandingBurst() {
  for (int i = 0; i < 20; ++i) {
    // Spaces the 20 particles 18 degrees apart over a full circle, from -180 degrees at i = 0
    // through -90 at i = 5. The negative vertical speed throws them upwards.
    const float a = 2.0f * kKindPi * float(i) / 20.0f - kKindPi;
    const float vy = -0.05f - KindRandomFloat(0.1f);
    SpawnParticleWithVelocity(52, 1, &position, std::cos(a), vy, std::sin(a), 0);
  }
}

// The states.

uint32_t CTEnemySas::StateSetUp() {
  if (CMActorHits* hits = GetActorHits()) {
    m_pHitObj = hits->AddSphere(&m_mHitSphere, 4, this, 13.0f);
    if (m_pHitObj) hits->ChangeFlags(m_pHitObj, 0x1000000, 0);
  }
  if (CTParticleBase* s = m_pShadow.Get()) s->m_nFlags |= 0x4000;
  CreateHpGauge();
  if (CTParticleBase* g = m_pHpGauge.Get()) {
    g->m_vOffset.y = -15.0f;
    g->m_vScale.y = -10.0f;
  }
  state = kIdle;
  return 0;
}

uint32_t CTEnemySas::StateIdle() {
  KeepIdleMotion(*this, 6, 0.05f);
  return 0;
}

// The slide loses a fifth of its speed per frame: OnHit's 1.5 becomes 1.2, then 0.96, adding up to
// less than 6. With health gone, the state waits for the motion to end and hands over to kDying,
// whose fade needs m_nStep at 0.
uint32_t CTEnemySas::StateFlinch() {
  m_fMoveSpeed *= 0.8f;
  m_cSense.m_nTimer = 0;
  const bool dead = HpLeft() == 0;
  if (dead) m_nHitGuard = 20;
  if (MotionEnded(*this)) {
    if (dead) {
      Blend(*this, 2, 1.0f, 0.1f, true);
      m_nStep = 0;
      state = kDying;
    } else {
      IdleReturn(*this, 6);
    }
  } else if (m_bCounter && !dead) {
    m_nHitGuard = 20;
    if (Phase(*this) > 0.5f) {
      const int32_t m = CurrentMotion(*this);
      // OnHit plays 17, 18 and 8 for hit sides 0, 2 and 3; these are answered with a leap, or with
      // a retreat when HomeSide fails. Side 1, motion 19, gets the tail sweep.
      if (m == 17 || m == 8 || m == 18) {
        if (HomeSide(*this)) {
          StartBigLeap();
          if (motion) motion->SetLoop(0);
        } else {
          Blend(*this, 0, 1.0f, 0.1f);
          m_cSense.m_nInterval = RandomWaitLimit();
          m_fMoveSpeed = 0;
          m_fTimer = 0;
          state = kBackOff;
        }
      } else {
        StartTailSweep();
      }
    }
  }
  MoveAlong(*this, m_fHitYaw, m_fMoveSpeed);
  return 0;
}

uint32_t CTEnemySas::StateWalk() {
  // Ties the gait to the ground speed: a speed of 1.5 plays at 3.0, and from 2.0 upwards the rate
  // stays at 4.0.
  if (motion && CurrentMotion(*this) == 4) motion->SetSpeed(std::fmin(2.0f * m_fMoveSpeed, 4.0f));
  if (TargetDistance3D(*this) < 48.0f || !HomeSide(*this)) {
    // Braking from the top speed of 4.0 takes about 30 frames to reach 0.4 and idle.
    m_fMoveSpeed -= 0.12f;
    if (m_fMoveSpeed <= 0.4f) IdleReturn(*this, 6);
  } else {
    // m_fHitYaw, the knock-back heading elsewhere, is the walking heading here. It closes a fifth
    // of the gap to the target per frame, and the body's yaw is turned after it below.
    m_fHitYaw = WrapAngle(m_fHitYaw + 0.2f * GetAngleDelta(m_fHitYaw, TargetAngle(*this)));
    m_fMoveSpeed = std::fmin(m_fMoveSpeed + 0.08f, 4.0f);
  }
  Footstep();
  MoveAlong(*this, m_fHitYaw, m_fMoveSpeed);
  TurnByDelta(*this, GetAngleDelta(Yaw(*this), HeadingOfYaw(m_fHitYaw)), 0.3f, 0.08f);
  return 0;
}

uint32_t CTEnemySas::StateBackOff() {
  const BackOffPhase phase = BackOffFrame(*this, m_fTimer, 32.0f, 0.2f);
  if (phase == BackOffPhase::kSpeedingUp) Footstep();
  if (phase == BackOffPhase::kStopped) {
    m_cSense.m_nInterval = RandomWaitLimit();
    state = kIdle;
  }
  MoveForward(*this, -m_fMoveSpeed);
  return 0;
}

void CTEnemySas::LandOnce(bool heavy) {
  if (m_nStep != 1) return;
  m_nStep = 2;
  LandingBurst();
  if (heavy) CameraShake(2.5f, 0, 1.0f);
  KindSe(117, position);
}

bool CTEnemySas::AttackEnded(float phase) {
  if (!(phase > 0.8f)) return false;
  state = kIdle;
  return true;
}

bool CTEnemySas::LeapFlight(float gravity, float power, bool big) {
  // This comes on top of the 0.14 from UpdateExtras. The jump attack thus gains 0.24 per frame and
  // peaks about 8 frames after take-off; the big leap gains 0.26 and peaks after about 16.
  m_fFallSpeed += gravity;
  // m_bAttackDone is set by a hit and not by a miss, so the sphere is tried again on each airborne
  // frame until a blow lands.
  if (m_bAirborne && !m_bAttackDone && AttackSphere(position, 3, power, 15.0f, nullptr)) {
    m_bAttackDone = 1;
    m_nHitStop = 1;
  }
  if (m_bAirborne) return false;
  if (big) m_bRootHeight = 0;
  LandOnce(big);
  // The slide on the ground lasts 27 frames from the jump's 4.0 and 22 from the big leap's 3.2.
  m_fMoveSpeed -= 0.15f;
  if (!(m_fMoveSpeed < 0)) return false;
  m_fMoveSpeed = 0;
  return true;
}

uint32_t CTEnemySas::StateJumpAttack() {
  if (Phase(*this) >= 0.2f) {
    // Take-off has a frame to itself. m_bAirborne still describes the standing body until
    // UpdateExtras has run with the upward speed, so calling LeapFlight right away would count as
    // a landing.
    if (m_nStep == 0) {
      m_nStep = 1;
      m_fMoveSpeed = 4.0f;
      m_fFallSpeed = -1.838473f;
      GatedSe(125, 2, position);
    } else if (LeapFlight(0.1f, 1.0f, false)) {
      m_bRootHeight = 0;
      state = kIdle;
    }
  }
  MoveForward(*this, m_fMoveSpeed);
  return 0;
}

uint32_t CTEnemySas::StateBigLeap() {
  if (Phase(*this) >= 0.1f) {
    if (m_nStep == 0) {
      m_nStep = 1;
      m_fMoveSpeed = 3.2f;
      m_fFallSpeed = -4.24263f;
      KindSe(118, position);
      HoldRootHeight();
      LandingBurst();
      GatedSe(125, 2, position);
    } else if (LeapFlight(0.12f, 2.0f, true)) {
      Blend(*this, 6, 1.0f, 0.08f);
      state = kIdle;
    }
  }
  MoveForward(*this, m_fMoveSpeed);
  return 0;
}

uint32_t CTEnemySas::StateCrouchStart() {
  if (m_nTick == 1) GatedSe(126, 2, position);
  if (Phase(*this) > 0.9f) {
    Blend(*this, 23, 1.0f, 0.03f);
    if (motion) motion->Update();
    m_nStep = 0;
    state = kCrouchAim;
  }
  return 0;
}

uint32_t CTEnemySas::StateCrouchAim() {
  // The count starts from 0, so the aim tracks the target for 61 frames; StatePounce then no
  // longer turns.
  if (++m_nStep >= 61) {
    Blend(*this, 22, 1.0f, 0.1f, true);
    m_nStep = 0;
    state = kPounce;
  }
  TurnTowardTarget(*this, 0.2f, 0.1f);
  return 0;
}

uint32_t CTEnemySas::StatePounce() {
  const float p = Phase(*this);
  if (p >= 0.27f && m_nStep == 0) {
    m_nStep = 1;
    m_fMoveSpeed = 4.0f;
    GatedSe(125, 2, position);
  }
  // Unlike the leaps, the pounce is timed by phase and leaves m_fFallSpeed alone. The sphere is
  // tried on each frame of this window, while LandOnce acts on the first and then finds m_nStep at
  // 2.
  if (p > 0.45f && p < 0.56f) {
    if (AttackSphere(position, 7, 3, 15.0f, nullptr)) m_nHitStop = 1;
    LandOnce(true);
  }
  if (p >= 0.5f) m_fMoveSpeed *= 0.8f;
  if (MotionEnded(*this)) state = kIdle;
  MoveForward(*this, m_fMoveSpeed);
  return 0;
}

uint32_t CTEnemySas::StateTailSweep() {
  const float p = Phase(*this);
  if (AttackEnded(p)) return 0;
  // Spheres along the tail are tried in turn, and the first to hit ends the loop, so at most one
  // lands per frame.
  if (p >= 0.1f && p < 0.3f) {
    for (const char* name : kTailNodes) {
      const VtgVector at = NodePoint(*this, FindNode(*this, name), 0, 0, 0);
      if (AttackSphere(at, 7, 2, 6.0f, nullptr)) {
        m_nHitStop = 1;
        break;
      }
    }
  }
  if (m_nTick == 4) GatedSe(114, 2, position);
  if (p < 0.7f) TurnTowardTarget(*this, 0.1f, 0.1f);
  return 0;
}

uint32_t CTEnemySas::StateTailStab() {
  const float p = Phase(*this);
  if (AttackEnded(p)) return 0;
  if (p >= 0.25f && !m_bAttackDone) {
    // Set before the test: the stab gets one try and a miss uses it up, unlike a leap.
    m_bAttackDone = 1;
    if (AttackSphere(m_vTailTip, 1, 0, 5.0f, nullptr)) m_nHitStop = 1;
  }
  if (m_nTick == 2) GatedSe(127, 2, position);
  return 0;
}

uint32_t CTEnemySas::StateFireSpit() {
  const float p = Phase(*this);
  if (AttackEnded(p)) return 0;
  if (!m_bAttackDone) {
    TurnTowardTarget(*this, 0.2f, 0.03f);
    if (p <= 0.3f) {
      m_aSeStop[0] = 3;  // the charge keeps sounding
    } else {
      // Closes this branch, so one ball is spat per attack and the aiming stops with it.
      m_bAttackDone = 1;
      const VtgVector f = FacingDirection(Yaw(*this));
      if (CTParticle* ball = SpawnParticleWithVelocity(41, 30, &m_vHead, 2 * f.x, 2 * f.y, 2 * f.z, 0))
        ball->m_pOwner = this;
      KindSe(121, position);
      GatedSe(125, 2, position);
    }
  }
  return 0;
}

uint32_t CTEnemySas::StateWindupFlinch() {
  m_fMoveSpeed *= 0.8f;
  m_cSense.m_nTimer = 0;
  bool cut = false;
  if (m_bCounter) {
    m_nHitGuard = 20;
    cut = Phase(*this) > 0.5f;
  }
  // A blow during the crouch leads to the pounce without the full aim: when motion 21 ends, or
  // from its middle if OnHit drew a counter. StatePounce needs m_nStep at 0 to take off.
  if (cut || (CurrentMotion(*this) == 21 && MotionEnded(*this))) {
    Blend(*this, 22, 1.0f, 0.1f, true);
    m_nStep = 0;
    state = kPounce;
  }
  MoveAlong(*this, m_fHitYaw, m_fMoveSpeed);
  return 0;
}

uint32_t CTEnemySas::StateKnockDown() {
  switch (KnockDownFrame(*this, m_fTimer, 120.0f)) {
    case KnockDownStep::kThrown:
      m_fFallSpeed = -1.5f;  // tossed up
      break;
    case KnockDownStep::kLanded:
      KindSe(116, position);
      break;
    case KnockDownStep::kStoodUp:
      state = kIdle;
      break;
    case KnockDownStep::kNone:
      break;
  }
  // Friction works on the ground alone, so a thrown body keeps its speed in the air.
  if (!m_bAirborne) m_fMoveSpeed *= 0.8f;
  MoveAlong(*this, m_fHitYaw, m_fMoveSpeed);
  return 0;
}

uint32_t CTEnemySas::StateTurn() {
  // Turns start above 0.8 radians and stop below 0.3, so a finished turn does not set off the next
  // one at once.
  if (AbsError(AngleError(*this)) < 0.3) {
    Blend(*this, 6, 1.0f, 0.1f);
    m_cSense.m_nTimer = m_cSense.m_nInterval;  // the next decision comes at once
    state = kIdle;
  }
  Footstep();
  TurnTowardTarget(*this, 0.2f, 0.2f);
  return 0;
}

uint32_t CTEnemySas::StateDying() {
  m_nHitGuard = 20;
  const float p = Phase(*this);
  if (p > 0.5f) {
    const VtgVector* eye = CameraEyePosition();
    const uint32_t nodes = motion ? motion->nodeCount : 0;
    for (int k = 0; k < 2; ++k) {
      const int32_t node = nodes ? int32_t(KindRandom(nodes)) : -1;
      VtgVector at = NodePoint(*this, node, 0, 0, 0);
      VtgVector d = eye ? Sub(*eye, at) : VtgVector{0, 0, 1, 0};
      // Flattens the direction to the eye. The tiny y keeps the length above zero when the eye is
      // straight overhead, so the division below holds.
      d.y = 0.001f;
      const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      d = {d.x / l, d.y / l, d.z / l, 0};
      const VtgVector side{-d.z, d.y, d.x, 0};
      static constexpr uint8_t kKind[3] = {3, 3, 6};
      SpawnParticleWithOffset(kKind[m_nBurnCycle], m_nBurnCycle, &at, side);
      m_nBurnCycle = uint8_t((m_nBurnCycle + 1) % 3);
    }
  }
  // The fade takes 0.01 per frame, about 100 frames from full alpha. The items drop on the way,
  // below 0.6, and m_nStep 2 bars a second drop. Returning 1 reports that the fade is complete.
  if (p > 0.7f && m_nStep == 0) m_nStep = 1;
  if (m_nStep >= 1) {
    if (m_nStep == 1 && alpha < 0.6f) {
      DropLargeEnemyItems(*this, false);
      m_nStep = 2;
    }
    alpha -= 0.01f;
    if (alpha <= 0) {
      alpha = 0;
      return 1;
    }
  }
  return 0;
}

// Hits.

void CTEnemySas::OnHit() {
  ++m_nHitCount;
  m_fMoveSpeed = 1.5f;  // knocked back along the hit's heading
  m_bRootHeight = 0;
  m_fRootHeight = 0;
  m_cSense.m_bAlerted = 1;
  // A counter is certain on each sixteenth hit and otherwise a one in seven draw. The 8-bit count
  // wraps at 256, a multiple of 16, so the rhythm holds.
  m_bCounter = m_nHitCount % 16 == 0 || KindRandom(7) == 0 ? 1 : 0;
  const int32_t hp = HpLeft();
  // While health remains, a hit does not cancel these states: a pounce runs on and the crouch
  // passes to kWindupFlinch.
  const bool windup = state == kCrouchStart || state == kCrouchAim || state == kPounce || state == kWindupFlinch;
  if (windup && hp > 0) {
    if (state != kPounce) {
      if (motion) motion->PlayOnce(21, 1.0f);
      state = kWindupFlinch;
      m_nStep = 0;
    }
  } else if (!(state == kKnockDown && hp > 0)) {
    // Reached with health left from states other than the wind-up and the knock-down, and with
    // none left from whatever state it was in, so that death passes through the flinch.
    static constexpr uint32_t kFlinchMotion[4] = {17, 19, 18, 8};
    PlayFrom(*this, kFlinchMotion[m_nHitSide & 3], 1.0f, 0.1f + KindRandomFloat(0.1f));
    state = kFlinch;
    const uint32_t kind = BlowKind(*this);
    if (status && status->IsAlive() && hp > 0 && kind >= 18 && kind <= 20) {
      PlayFrom(*this, 1, 1.0f, 0.3f);
      state = kKnockDown;
    }
    // StateFlinch waits for MotionEnded, so the motion must not loop.
    if (motion) motion->SetLoop(0);
    m_nStep = 0;
  }
  if (hp == 0) m_nHitGuard = 255;
  const VtgVector at = BlowPoint(*this, 0.6f, 0.4f, 15.0f, position, 0);
  const uint8_t code = BlowCode(*this);
  ReactToHit(code, at, -1);
  ReactToHit(code, at, 5);
  GatedSe(116, 1, position);
}

// Gravity, the ground under it and the tail flame.

void CTEnemySas::Tilt() {
  const float a = HeadingOfYaw(Yaw(*this));
  const VtgVector base{position.x, position.y - 16.0f, position.z, 0};
  auto probe = [&](float angle, float r) {
    return VtgVector{base.x + r * std::cos(angle), base.y, base.z + r * std::sin(angle), 0};
  };
  const VtgVector probes[3] = {probe(a + kFront, 11.0f), probe(a - kFront, 11.0f), probe(a + kKindPi, 13.0f)};
  // Assumed airborne until Contact finds ground, which is why Tilt has to run first. A probe that
  // misses leaves the previous tilt in place.
  m_bAirborne = 1;
  VtgVector q[3];
  for (int i = 0; i < 3; ++i) {
    CTActorContact c{};
    if (!GroundRay(*this, kKindMapMask, probes[i], kDown, &c)) return;
    q[i] = {c.point[0], c.point[1], c.point[2], 0};
  }
  const VtgVector u = Sub(q[1], q[0]), v = Sub(q[2], q[1]);
  // The probe order gives the normal its sign. On level ground with heading 0, u is (0, 0, -12.9)
  // and v is (-21.9, 0, 6.5), so n is about (0, 283, 0), pointing down like kDown.
  VtgVector n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x, 0};
  const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (!(l > 0)) return;
  n = {n.x / l, n.y / l, n.z / l, 0};
  MakeQuatFromUnitDirection(&m_qTilt, &n, Yaw(*this));
}

void CTEnemySas::Contact() {
  if (m_fFallSpeed < 0) return;  // still rising
  CTActorContact c{};
  const VtgVector centre{position.x, position.y - 14.85f, position.z, 0};
  if (GroundSupport(*this, kKindMapMask, centre, 15.0f, &c)) {
    // Level ground has a normal with y = -1, so a surface at 100 gives 100 - 15.001 + 15 = 99.999,
    // a hair above it.
    position.y = c.point[1] + 15.001f * c.normal[1] + 15.0f;
    m_fFallSpeed = 0;
    m_bAirborne = 0;
    VtgQuat__Slerp(&m_qOrientation, &m_qOrientation, &m_qTilt, 0.8f);
    return;
  }
  // The sphere missed, so a ray from higher up looks for ground the body has sunk below. With the
  // margin of 5, a surface at 90 lifts a body at 100 and one at 97 does not.
  const VtgVector start{position.x, position.y - 29.85f, position.z, 0};
  if (!GroundRay(*this, kKindMapMask, start, kDown, &c)) {
    // Nothing below at all: it stays where this frame's fall put it.
    m_fFallSpeed = 0;
    m_bAirborne = 0;
  } else if (c.point[1] < position.y - 5.0f) {
    position.y = c.point[1];
  }
}

void CTEnemySas::UpdateExtras() {
  m_fFallSpeed += 0.14f;
  position.y += m_fFallSpeed;
  Tilt();
  Contact();
  NodeWorldMatrix(*this, m_nBipNode, &m_mHitSphere);
  // Adding to y lowers the hit sphere by 20 while it crouches.
  if (state == kCrouchAim || state == kWindupFlinch) m_mHitSphere.col[3].y += 20.0f;
  VtgMatrix head;
  NodeWorldMatrix(*this, m_nHeadNode, &head);
  m_vHead = Translation(head);
  ++m_nFrame;
  // The tail tip is refreshed on odd frames, so StateTailStab may strike with a point one frame
  // old.
  if (state != kDying && (m_nFrame & 1)) {
    m_vTailTip = NodePoint(*this, m_aLegNodes[6], 200.0f, 0, 0);
    if (CTParticle* p = SpawnParticle(8, 16, &m_vTailTip)) p->m_vColor = {0.4f, 0.5f, 1.6f, 1.5f};
  }
}

CTObj* MakeEnemySas(const EnemyMakeArgs& a) {
  auto* e = NewLargeKind<CTEnemySas>(a);
  // Motion 0 first, so the idle state blends to its idle when it ends.
  if (e->motion) e->motion->Play(0, 1.0f);
  SetUpLargeEnemy(*e, a);
  return e;
}

}  // namespace enemies

