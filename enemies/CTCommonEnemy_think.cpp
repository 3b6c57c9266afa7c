// The common enemy's fight: the idle decision, the chase to an attack slot
// or home, the combos, the kbo throw and the hal club.
#include <cmath>

#include "actors/CTParticleSpawn.h"
#include "core/Random.h"
#include "enemies/CTCommonEnemy.h"
#include "enemies/EnemyState.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"

namespace enemies {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kStrafe = 0.4712389f;

constexpr uint16_t kIntervals[9] = {50, 40, 30, 20, 15, 10, 5, 3, 0};

// One club swing: the motion number, the phase range in which it can hit, and the attack number
// for SetAttack.
struct Swing {
  int32_t motion;
  float start, end;
  int32_t attack;
};
constexpr Swing kSwings[3] = {{1, 0.5f, 0.54f, 16}, {2, 0.32f, 0.45f, 17}, {3, 0.37f, 0.43f, 15}};

float Horizontal(const VtgVector& a, const VtgVector& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

float Distance3(const VtgVector& a, const VtgVector& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void SetRootMode(actors::ActorRecord& r, uint32_t mode) { r.flags = (r.flags & ~actors::AF_ROOT_MODE) | mode; }

}  // namespace

// Indexed by state minus kStateEnterAction, so the order here must follow the numbering of the
// state constants; a handler moved on one side only would run for the wrong state.
const CTCommonEnemy::Handler CTCommonEnemy::kHandlers[13] = {
    &CTCommonEnemy::StateEnterAction, &CTCommonEnemy::StateLeaveAction, &CTCommonEnemy::InitBodyHit,
    &CTCommonEnemy::StateCombo,       &CTCommonEnemy::StateChase,       &CTCommonEnemy::StateStop,
    &CTCommonEnemy::StateRunIn,       &CTCommonEnemy::StateLeapIn,      &CTCommonEnemy::StateSpinIn,
    &CTCommonEnemy::StateSpinOut,     &CTCommonEnemy::StateThrow,       &CTCommonEnemy::StateClub,
    &CTCommonEnemy::StateJump,
};

void CTCommonEnemy::UpdateCustomState() {
  const int32_t i = rec.state - kStateEnterAction;
  if (i >= 0 && i < 13) (this->*kHandlers[i])();
}

bool CTCommonEnemy::SlowMotion() { return TimeSlowFlag != 0 || motion.slow != 0; }

// Draws the wait with up to about half extra. Byte 0 gives 50 plus 0 to 24; index 7 gives 3 plus
// GetRandom(1), which is 0; index 8 gives exactly 0.
int32_t CTCommonEnemy::GetDecisionInterval() {
  // Bytes past the table take its last entry; a range of 0 adds nothing
  // (the generator would answer its raw value).
  const uint32_t t = kIntervals[m_nAttackByte < 9 ? m_nAttackByte : 8];
  return int32_t(t + (t / 2 ? GetRandom(t / 2) : 0));
}

void CTCommonEnemy::Turn(float goalYaw, float rate) {
  if (SlowMotion()) rate *= 0.02f;
  yaw = WrapAngle(yaw + GetAngleDelta(yaw, goalYaw) * rate);
}

void CTCommonEnemy::TurnTowardTarget(float rate) {
  if (m_cSense.m_pTarget) TurnTowardHeading(SenseAngle(m_cSense), rate);
}

void CTCommonEnemy::EndGuard() {
  m_bGuarding = 0, m_nGuardTimer = 0;
  ChangeSphereFlags(0, kBodyGuarding);
}

// Common exit of the combo, throw and club. It undoes the root mode and speed scale flag set when
// the attack began; an attack that leaves by another path has to do the same.
void CTCommonEnemy::BackToIdle() {
  rec.state = 1;
  PlaySlot(GetIdleMotion(), 1.0f, 0.05f, 0.0f, false);
  SetRootMode(rec, 0x20000000);
  motion.SetSpeedScaleFlag(0);
  m_cSense.m_nTimer = 0;
}

int32_t CTCommonEnemy::Think(actors::ActorRecord& r) {
  EnemyState& shared = GetEnemyState();
  // The player may come after the enemies a field starts with.
  if (!m_cSense.m_pTarget)
    if (CMEnemyWorld* w = GetEnemyWorld()) m_cSense.m_pTarget = w->PlayerObject();
  if (m_nSubType != 3) {
    // Two thresholds keep the leash from flickering: with a near range of 50 the sphere flag
    // changes at 50, but m_bFarFromHome is raised only past 70 and stays up until StateChase
    // stops.
    const float d = Horizontal(m_vHome, position);
    if (d - m_cSense.m_fNearRange > 20.0f) m_bFarFromHome = 1;
    ChangeSphereFlags(d > m_cSense.m_fNearRange ? kBodyOutsideNear : 0, d > m_cSense.m_fNearRange ? 0 : kBodyOutsideNear);
  }
  int32_t decision = kSenseNothing;
  if (!SlowMotion()) {
    // An attack claimed by an earlier decision is handed back before a new one is asked for, and
    // only at normal speed. The test on attackerCount keeps the shared count from dropping below
    // zero.
    if (m_cSense.m_bAttacking) {
      if (shared.attackerCount > 0) --shared.attackerCount;
      m_cSense.m_bAttacking = 0;
    }
    if (m_cSense.m_pTarget) decision = SenseDecide(m_cSense);
  }
  // Going home outranks whatever was sensed, an attack included, and holds in slow motion too,
  // when no decision was asked for.
  if (m_bFarFromHome) decision = kSenseMove;
  if (m_nGuardTimer != 0 && --m_nGuardTimer == 0) {
    m_bGuarding = 0;
    ChangeSphereFlags(0, kBodyGuarding);
  }
  // The comparison relies on the order of the sense constants: an enemy whose decision ranks as an
  // attack or higher is not removed. Once CheckDespawn succeeds nothing more may be started, hence
  // the return.
  if (m_cSense.m_bAlerted && decision < kSenseAttack && m_cSense.m_pTarget &&
      SenseNeedsHome(m_cSense, m_vHome) && CheckDespawn())
    return 0;

  auto drawFirst = [&] {
    targetYaw = yaw;
    SetAction(4u, nullptr);
    actors::PlaySe3D(1, position);
  };
  if (decision == kSenseMove) {
    const bool go = SenseHeldSlotReachable(m_cSense) && (SenseTowardTarget(m_cSense, m_vHome) || m_bFarFromHome) &&
                    !m_bHoldUntilHit;
    if (go && sword.model && !SwordInHand()) {
      drawFirst();
    } else if (go) {
      const float dist = SenseDistance(m_cSense);
      int32_t want;
      // Inside 36 units it walks, further out it runs. A shield bearer raises its guard for 150
      // counts in four of five cases; a guard still up from before also selects role motion 22
      // over the plain walk.
      if (dist < 36.0f) {
        if (shieldNode != -1 && GetRandom(5) != 0) {
          m_bGuarding = 1, m_nGuardTimer = 150;
          ChangeSphereFlags(kBodyGuarding, 0);
        }
        want = m_bGuarding ? RoleMotion(22) : RoleMotion(GetWalkMotion());
      } else {
        want = RoleMotion(GetRunMotion());
      }
      if (!PlayingMotionNumber(want)) PlayMotion(want, 1.0f, 0.07f, false);
      r.flags |= AF_ENGAGED;
      r.state = kStateChase;
      m_nNoProgress = 0;
      motion.SetSpeedScaleFlag(0);
      m_fLastDistance = 99999.0f;
      m_cSense.m_nTimer = 0;
      m_cSense.m_nInterval = uint16_t(GetDecisionInterval() / 2);
      m_fStrafeAngle = (GetRandom(0) & 1) ? -kStrafe : kStrafe;
      m_vStuckPoint = position, m_fStuckDistance = 0, m_nStuckChecks = 0;
    }
  } else if (decision == kSenseAttack) {
    // Two of three attack decisions are dropped here, as are those made without a sword node,
    // during a blend or outside state 1. A dropped one only restarts the timer.
    if (swordNode == -1 || GetRandom(3) != 0 || SenseTargetUnhittable(m_cSense) ||
        !IsBlendDone() || r.state != 1) {
      m_cSense.m_nTimer = 0;
    } else {
      m_cSense.m_nTimer = 0;
      m_cSense.m_nInterval = uint16_t(GetDecisionInterval() / 2);
      if (!m_cSense.m_bAttacking) ++shared.attackerCount;
      m_cSense.m_bAttacking = 1;
      // Both the combo and the throw start from these zeros. In StateThrow m_bChainRequest means
      // the missile has left, so a stale 1 would suppress the throw.
      m_bChainRequest = 0;
      m_nComboStep = 0, m_nAttackHit = 0;
      bool started = false;
      if (sword.model && !SwordInHand()) {
        drawFirst();
      } else if (m_nSubType == 2) {
        if (!SenseTargetUnhittable(m_cSense)) {
          PlayMotion(1, 1.0f + float(m_nAttackByte) * 0.26f, 0.2f, true);
          r.state = kStateThrow;
          PlayVoice(2, &position, 0);
          started = true;
        }
      } else if (m_nSubType == 3) {
        StartClub();
        started = true;
      } else {
        if (m_nSubType == 6) {
          // The first entry is 0 to 4 and so a real attack; the four after it are -1 to 4, and a
          // -1 ends the chain. A draw of 2, 4, -1, 3 plays at most attacks 2 and 4 and never
          // reaches the 3.
          m_aCombo[0] = int32_t(GetRandom(5));
          for (int32_t i = 1; i <= 4; ++i) m_aCombo[i] = int32_t(GetRandom(6)) - 1;
          m_aCombo[5] = -1;
        } else {
          int32_t chain[11];
          for (int32_t& c : chain) c = -1;
          int32_t n = status ? status->CountEnemyChains() : 0;
          if (n < 1) n = 1;
          if (status) status->GetEnemyChain(int32_t(GetRandom(uint32_t(n))), chain);
          for (int32_t i = 0; i < 10; ++i) m_aCombo[i] = chain[i];
          if (m_nSubType == 0) EndGuard();
          r.flags |= AF_ENGAGED;
        }
        m_aCombo[10] = -1;
        // Combo entries are offsets: attack 2 is motion 32. The scale depends on that motion's
        // length, so StateCombo works it out again for the next attack.
        attackFrameScale = 60.0f * MotionLength(m_aCombo[0] + 30);
        PlayMotion(m_aCombo[0] + 30, 1.0f, 0.2f, true);
        r.state = kStateCombo;
        attackEventPending = 0;
        motionEventsFired = 0;
        chainStep = 0;
        PlayVoice(2, &position, 0);
        started = true;
      }
      // Only an attack that really began switches root motion on. The rebase comes with it so that
      // travel stored from the previous motion is not applied to the enemy as a jump.
      if (started) {
        ChangeSphereFlags(0, kBodyInterrupted);
        motion.SetSpeedScaleFlag(1);
        SetRootMode(r, 0x10000000);
        r.flags |= actors::AF_REBASE_ROOT;
        RebaseRootMotion(r);
      }
    }
  } else if (decision == kSenseNoticed) {
    if (auto* t = m_cSense.m_pTarget) SetTarget(t->GetPosition());
    AlertPack();
    PlayVoice(18, &position, 0);
    if (m_nGroup != 0) StartChase();
  }

  // The idle tail.
  if (r.state != 1) return 0;
  r.speed -= 0.06f;
  if (r.speed < 0) r.speed = 0;
  if ((r.flags & actors::AF_CULLED) && !(r.flags & AF_ENGAGED)) return 0;
  if (m_bGuarding) {
    if (!PlayingMotionNumber(RoleMotion(21)) && IsMotionEnded()) PlayMotion(RoleMotion(21), 1.0f, 0.07f, false);
  } else {
    const int32_t idle = GetIdleMotion();
    if (!IsPlayingSlot(idle) && IsMotionEnded()) PlaySlot(idle, 1.0f, 0.05f, 0.0f, false);
  }
  if (push[0] != 0.0f || push[1] != 0.0f || r.velocity.y != 0.0f) MoveForward(r);
  return 0;
}

// Judges by the average step since the counters were last reset, not by recent steps, and needs 11
// calls. Twenty steps of 0.5 followed by standing still count as stuck only after about 100 calls,
// when 10 / n falls below 0.1.
bool CTCommonEnemy::IsStuck() {
  ++m_nStuckChecks;
  m_fStuckDistance += Distance3(m_vStuckPoint, position);
  m_vStuckPoint = position;
  return m_nStuckChecks >= 11 && m_fStuckDistance / float(m_nStuckChecks) < 0.1f;
}

// An enemy with a defeat flag is never removed this way; others must be culled and have reached 17
// in m_nOffScreen. On true the removal is already requested, and Think and StateChase return at
// once.
bool CTCommonEnemy::CheckDespawn() {
  if (m_nDefeatFlag == 0 && (rec.flags & actors::AF_CULLED) && m_nOffScreen >= 17) {
    RequestRemove();
    return true;
  }
  return false;
}

void CTCommonEnemy::Footsteps() {
  if (m_nSubType == 0 && rec.surfaceType != 8 && rec.surfaceType != 9) {
    const uint8_t keep = rec.surfaceType;
    rec.surfaceType = 100;
    UpdateFootsteps(true);
    rec.surfaceType = keep;
  } else {
    UpdateFootsteps(true);
  }
}

void CTCommonEnemy::StateChase() {
  actors::ActorRecord& r = rec;
  if (IsStuck() && CheckDespawn()) return;
  const int32_t run = RoleMotion(GetRunMotion());
  if (m_cSense.m_pTarget && SenseDistance(m_cSense) > 30.0f && r.speed > 0.55f) {
    if (!PlayingMotionNumber(run)) PlayMotion(run, 1.0f, 0.07f, false);
    EndGuard();
  }
  m_cSense.m_bAlerted = 1;
  VtgVector g = m_vHome;
  // With no slot point the goal becomes the enemy's own place, so the distance is 0 and the stop
  // branch below is taken.
  if (!m_bFarFromHome && !SenseHeldSlotPoint(m_cSense, &g)) g = position;
  VtgVector v{g.x - position.x, 0, g.z - position.z, 0};
  const float dist = std::sqrt(v.x * v.x + v.z * v.z);
  const int32_t m = int32_t(PlayingMotion());
  const bool walking = m == RoleMotion(GetWalkMotion()) || m == RoleMotion(22);
  const bool running = m == run;
  SetMotionSpeed(walking ? std::fmin(6.0f * r.speed, 4.0f) : 2.0f * r.speed);
  if (running) {
    if (std::fabs(m_fLastDistance - dist) < 0.1f) {
      // Four running steps that change the distance by less than 0.1 are taken as blocked, and
      // subtypes 0 and 1 jump. Steps at speed 0.3 or less are not counted but do not clear the
      // count either.
      if (r.speed > 0.3f && ++m_nNoProgress >= 4 && m_nSubType <= 1) {
        m_fLastDistance = dist;
        StartJump();
        return;
      }
    } else {
      m_nNoProgress = 0;
    }
  }
  m_fLastDistance = dist;
  // The stopping distance grows with speed to leave room for the slide in StateStop: at 0.8 it is
  // 1.2 * 16 = 19.2 units.
  if (dist < (r.speed + 0.4f) * 16.0f || (!SenseTowardTarget(m_cSense, m_vHome) && !m_bFarFromHome) ||
      !SenseHeldSlotReachable(m_cSense)) {
    r.state = kStateStop;
    m_nStuckChecks = 0;
    if (m_bFarFromHome) m_cSense.m_bAlerted = 0, m_bFarFromHome = 0;
    if (m_bGuarding) {
      PlayMotion(RoleMotion(21), 1.0f, 0.07f, false);
    } else if (r.speed > 0.8f) {
      PlaySlot(GetStopMotion(), 1.0f, 0.1f, 0.0f, false);
      SetMotionLoop(false);
      actors::PlaySe3D(10, position);
    } else {
      PlaySlot(GetIdleMotion(), 1.0f, 0.05f, 0.0f, false);
    }
  } else {
    // Approaches on a curve: the strafe offset shrinks to about zero in 47 calls and then hovers
    // there, while the cosine sways the heading by up to 0.3 radians over about 157 calls.
    r.moveYaw = WrapAngle(std::atan2(v.z, v.x) + m_fStrafeAngle + 0.3f * std::cos(m_fWobblePhase));
    r.speed += 0.04f;
    if (r.speed > r.maxSpeed) r.speed = r.maxSpeed;
    m_fStrafeAngle += m_fStrafeAngle > 0 ? -0.01f : 0.01f;
    m_fWobblePhase = WrapAngle(m_fWobblePhase + 0.04f);
  }
  MoveForward(r);
  ++m_cSense.m_nTimer;
  if (running)
    TurnTowardHeading(r.moveYaw, 0.1f);
  else
    TurnTowardTarget(0.1f);
  if (running) Footsteps();
}

void CTCommonEnemy::StateStop() {
  actors::ActorRecord& r = rec;
  r.speed -= 0.06f;
  if (r.speed < 0) r.speed = 0, r.state = 1;
  MoveForward(r);
  if (r.speed > 0.3f && GetMotionBlend() > 0.7f) {
    const bool left = footStep[0] >= footStep[1];
    SpawnFootDust(rec.surfaceType, left ? r.leftFootPos : r.rightFootPos);
  }
  TurnTowardTarget(0.2f);
}

void CTCommonEnemy::StartJump() {
  actors::ActorRecord& r = rec;
  const float keep = r.speed;
  r.speed = 0;
  MoveForward(r);
  r.speed = keep;
  r.velocity.y = -1.3f;
  r.flags |= actors::AF_AIRBORNE;
  // A landed bit left over from the ground would end the jump on the first StateJump call. Up is
  // negative y, so the -1.3 above lifts the enemy.
  r.flags &= ~actors::AF_LANDED;
  r.state = kStateJump;
  PlayRole(26, 1.0f, -1.0f, true);
  SpawnLandingDust();
  PlayVoice(16, &position, 0);
}

void CTCommonEnemy::StateJump() {
  actors::ActorRecord& r = rec;
  MoveForward(r);
  if ((r.flags & actors::AF_AIRBORNE) && !(r.flags & actors::AF_LANDED)) return;
  SpawnLandingDust();
  PlaySlot(GetLandMotion(), 1.0f, 0.34f, 0.0f, true);
  r.state = r.speed != 0.0f ? kStateStop : 1;
}

void CTCommonEnemy::GlideWithCollision(bool rootMotion) {
  actors::ActorRecord& r = rec;
  r.speed -= 0.06f;
  if (r.speed < 0) r.speed = 0;
  r.velocity.x = std::cos(r.moveYaw) * r.speed;
  r.velocity.z = std::sin(r.moveYaw) * r.speed;
  if (rootMotion) AddRootMotionVelocity(r);
  MoveWithCollision(&r.velocity);
  // Saved even when root motion is not applied; otherwise the skipped travel would come out as one
  // jump when it is next used.
  rootPrev = motion.rootPosition;
}

// Plays the attacks listed in m_aCombo. RunAttackEvents raises m_bChainRequest, and a later call
// moves to the next entry once CanChainAttack agrees; step 10 means no more attacks, and the
// motion plays out to BackToIdle.
void CTCommonEnemy::StateCombo() {
  actors::ActorRecord& r = rec;
  RebaseRootMotion(r);
  // The interrupted bit ends the combo through state 4, except for subtypes 2 and 3. BackToIdle is
  // skipped, so its clean-up is repeated here.
  if (m_nSubType != 2 && m_nSubType != 3 && (SphereFlags() & kBodyInterrupted)) {
    PlayRole(14, 1.0f, -1.0f, true);
    r.state = 4;
    SetRootMode(r, 0x20000000);
    r.flags &= ~0x02400000u;
    motion.SetSpeedScaleFlag(0);
    r.flags |= actors::AF_REBASE_ROOT;
    return;
  }
  if (IsMotionEnded()) {
    BackToIdle();
    return;
  }
  if (m_bChainRequest && m_nComboStep < 10 &&
      CanChainAttack(int32_t(PlayingMotion()) + m_nAttackEventBase - 30)) {
    ++m_nComboStep;
    m_bChainRequest = 0;
    if (m_aCombo[m_nComboStep] == -1) m_nComboStep = 10;
    if (m_nComboStep < 10) {
      const int32_t a = m_aCombo[m_nComboStep];
      attackFrameScale = 60.0f * MotionLength(a + 30);
      // The next attack starts partway in. Updating, setting the phase again and only then storing
      // rootPrev keeps the skipped part of the motion from moving the enemy.
      const float s = GetComboTime(a);
      PlayMotion(a + 30, 1.0f, 0.2f, true, s);
      motionEventsFired = 0;
      chainStep = int8_t(m_nComboStep);
      m_nAttackHit = 0;
      SetMotionLoop(false);
      motion.Update();
      motion.SetPhase(s);
      rootPrev = motion.rootPosition;
      PlayVoice(2, &position, 0);
    }
  }
  if (m_nComboStep > 10) m_nComboStep = 10;
  if (m_nComboStep < 10) {
    const int32_t index = int32_t(PlayingMotion()) + m_nAttackEventBase - 30;
    if (RunAttackEvents(index, kCommonAttackMask)) {
      // The next entry exists for every step: entry 10 is the spare -1.
      if (GetRandom(3) == 0 || SenseTargetUnhittable(m_cSense)) m_aCombo[m_nComboStep + 1] = -1;
      m_aCombo[10] = -1;
      m_bChainRequest = 1;
    }
  }
  GlideWithCollision(true);
  TurnTowardTarget(0.1f);
}

void CTCommonEnemy::StateThrow() {
  actors::ActorRecord& r = rec;
  RebaseRootMotion(r);
  const float p = GetMotionPhase();
  if (p > 0.8f) {
    BackToIdle();
  } else if (p > 0.1f && !m_bChainRequest && m_cSense.m_pTarget) {
    const VtgVector& tp = *m_cSense.m_pTarget->GetPosition();
    const VtgVector t{tp.x, tp.y - 10.0f, tp.z, 1};
    const VtgVector s{position.x, position.y - 11.5f, position.z, 1};
    const float d = Distance3(s, t);
    VtgVector v{0, 0, 0, 0};
    // Speed is 5 along the line to the target, and the lift added below grows with distance: 100
    // units away gives 0.95 more upward speed. At distance 0 the division is skipped and the
    // missile starts at rest.
    if (d > 0) v = {(t.x - s.x) / d * 5.0f, (t.y - s.y) / d * 5.0f, (t.z - s.z) / d * 5.0f, 0};
    v.y -= d * 0.0095f;
    m_bChainRequest = 1;
    if (m_nVariant == 2) {
      ThrowBomb(s, yaw, v, 0);
    } else {
      actors::CTParticleRequest q;
      q.kind = 71;
      q.textureSet = m_nVariant == 1 ? int32_t(86 + 1 + GetRandom(2)) : 86;
      q.position = s;
      q.velocity = v;
      q.owner = this;
      q.mask = kCommonAttackMask;
      actors::SpawnParticle(q);
    }
  }
  GlideWithCollision(false);
  TurnTowardTarget(0.1f);
}

void CTCommonEnemy::StartClub() {
  const uint32_t i = GetRandom(3);
  // The index is kept for StateClub, and the motion speed has to be taken from m_nAttackByte
  // before it is cleared below: a value of 3 gives 1.3.
  m_nComboStep = uint8_t(i);
  rec.flags |= AF_SWINGING;
  PlayMotion(kSwings[i].motion, 1.0f + float(m_nAttackByte) * 0.1f, 0.2f, true);
  rec.state = kStateClub;
  // From now on it marks the hit window as entered.
  m_nAttackByte = 0;
  // A w of -1 means no weapon point is stored yet; StateClub tests it before joining points and to
  // strike the ground once.
  m_vPrevWeapon.w = -1.0f;
}

bool CTCommonEnemy::WeaponPoint(VtgVector* out) {
  const uint8_t newest = uint8_t((trailIndex + 7) & 7);
  *out = trailTip[newest];
  out->y = position.y;
  return true;
}

void CTCommonEnemy::StateClub() {
  actors::ActorRecord& r = rec;
  RebaseRootMotion(r);
  if (IsMotionEnded()) {
    BackToIdle();
    r.flags &= ~AF_SWINGING;
    m_nAttackByte = 0;  // the next swing starts at normal speed
    return;
  }
  const float p = GetMotionPhase();
  const uint8_t i = m_nComboStep < 3 ? m_nComboStep : 0;
  const Swing& e = kSwings[i];
  CMActorHits* hits = ::GetActorHits();
  const float facing = WrapAngle(-kHalfPi - yaw);
  if (p >= e.start && p <= e.end) {
    if (m_nAttackByte == 0) {
      actors::PlaySe3D((i & 1) ? 131 : 130, position);
      ++m_nAttackByte;
      PlayVoice(2, &position, 0);
    }
    if (status) status->SetAttack(7, e.attack, 0, 0);
    VtgVector w;
    WeaponPoint(&w);
    if (hits && hitSphere) {
      // The capsule follows the weapon itself; the sphere of radius 16, halfway between body and
      // weapon, catches a target standing closer in. It is tried only when the capsule hits
      // nothing.
      CTActorAttack a{};
      a.start[0] = (w.x + position.x) * 0.5f, a.start[1] = (w.y + position.y) * 0.5f;
      a.start[2] = (w.z + position.z) * 0.5f, a.vector[3] = 16.0f;
      a.power = facing;
      a.kind = 7;
      const uint8_t n = uint8_t((trailIndex + 7) & 7);
      CTActorAttack path{};
      path.start[0] = trailBase[n].x, path.start[1] = trailBase[n].y, path.start[2] = trailBase[n].z;
      path.vector[0] = trailTip[n].x - trailBase[n].x, path.vector[1] = trailTip[n].y - trailBase[n].y;
      path.vector[2] = trailTip[n].z - trailBase[n].z;
      path.power = facing;
      path.kind = 7;
      if (hits->AttackCapsule(hitSphere, kCommonAttackMask, path) ||
          hits->AttackSphere(hitSphere, kCommonAttackMask, a))
        m_nAttackHit = 2;
    }
    trailFlash = 1.0f;
    if (i == 1 || i == 2) {
      if (m_vPrevWeapon.w != -1.0f) {
        const float d = Distance3(w, m_vPrevWeapon);
        if (d > 5.0f) {
          // Fills the gap to the previous weapon point at steps of 4: for a gap of 10 it spawns at
          // 4, 8 and 12, the last one slightly beyond.
          for (int32_t k = 1;; ++k) {
            const float f = 4.0f * float(k) / d;
            const VtgVector pt{w.x + (m_vPrevWeapon.x - w.x) * f, w.y + (m_vPrevWeapon.y - w.y) * f,
                               w.z + (m_vPrevWeapon.z - w.z) * f, 1};
            VtgVector n{pt.x - position.x, pt.y - position.y, pt.z - position.z, 0};
            const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (l > 0) n.x /= l, n.y /= l, n.z /= l;
            actors::CTParticleRequest q;
            q.kind = 76, q.textureSet = 1;
            q.position = {pt.x, pt.y - 4.0f, pt.z, 1};
            const float s1 = 0.3f + GetRandomFloat(1.5f);
            q.velocity = {n.x * s1, n.y * s1, n.z * s1, 0};
            q.size = {20, 20, 20, 0};
            actors::SpawnParticle(q);
            actors::CTParticleRequest g;
            g.kind = 96, g.textureSet = 77;
            g.position = {pt.x, pt.y - 1.0f, pt.z, 1};
            const float s2 = 0.5f + GetRandomFloat(5.5f);
            g.velocity = {n.x * s2, -0.6f - GetRandomFloat(1.0f), n.z * s2, 0};
            const float size = 0.5f + GetRandomFloat(1.0f);
            g.size = {size, size, size, 0};
            g.parameter = 0.04f;
            actors::SpawnParticle(g);
            if (4.0f * float(k) >= d) break;
          }
        }
      }
      m_vPrevWeapon = w;
      m_vPrevWeapon.w = 0;
    }
  }
  // Swing 0 strikes the ground: dust while the phase is between 0.6 and 0.65, and one shock after
  // 0.55. The code above leaves m_vPrevWeapon alone for this swing, so its -1 still marks the
  // shock as due.
  if (i == 0) {
    VtgVector w;
    WeaponPoint(&w);
    w.y = position.y - 1.0f;
    if (p > 0.6f && p < 0.65f) {
      for (int32_t k = 0; k < 3; ++k) {
        actors::CTParticleRequest q;
        q.kind = 36, q.textureSet = 1;
        q.position = w;
        q.velocity = {GetRandomFloat(2) - 1, -1 - GetRandomFloat(1.5f), GetRandomFloat(2) - 1, 0};
        q.colour = {0.7f, 0.6f, 0.5f, 0.6f};
        q.flags = 0x20;  // cleared after creation: alpha blended
        actors::SpawnParticle(q);
        actors::CTParticleRequest g;
        g.kind = 96, g.textureSet = 77;
        g.position = w;
        g.velocity = {GetRandomFloat(2) - 1, -0.8f - GetRandomFloat(1.5f), GetRandomFloat(2) - 1, 0};
        const float size = 0.5f + GetRandomFloat(2);
        g.size = {size, size, size, 0};
        g.parameter = 0.03f;
        actors::SpawnParticle(g);
      }
    }
    if (p > 0.55f && m_vPrevWeapon.w == -1.0f) {
      m_vPrevWeapon.w = 0;
      if (CMEnemyWorld* world = GetEnemyWorld()) world->ShakeScreen(2.5f, 0.0f, 1.0f);
      actors::CTParticleRequest f;
      f.kind = 69, f.textureSet = 49;
      f.position = w;
      f.size = {2, 2, 2, 0};
      actors::SpawnParticle(f);
      actors::PlaySe3D(132, position);
      if (status) status->SetAttack(7, 16, 0, 0);
      if (hits && hitSphere) {
        CTActorAttack a{};
        a.start[0] = w.x, a.start[1] = w.y, a.start[2] = w.z, a.vector[3] = 10.0f;
        a.power = facing;
        a.kind = 7;
        if (hits->AttackSphere(hitSphere, kCommonAttackMask, a)) m_nAttackHit = 2;
      }
    }
  }
  VtgVector slot;
  if (m_cSense.m_pTarget && SenseHeldSlotPoint(m_cSense, &slot)) {
    const VtgVector v{slot.x - position.x, 0, slot.z - position.z, 0};
    // Only the direction of the slide is bent toward the slot, and only from 16 units out; the
    // speed keeps falling.
    if (std::sqrt(v.x * v.x + v.z * v.z) >= 16.0f && SenseHeldSlotReachable(m_cSense))
      r.moveYaw = std::atan2(v.z, v.x);
  }
  GlideWithCollision(true);
  TurnTowardTarget(0.1f);
}

void CTCommonEnemy::StateEnterAction() {
  m_bActionMode = 1;
  motionTable = m_pArmedMotionMap ? m_pArmedMotionMap : m_pMotionMap;
  if (CMActorHits* hits = ::GetActorHits(); hits && hitSphere) hits->SetKind(hitSphere, 7);
  motion.blend = 0.5f;
  PlayRole(13, 1.0f, 0.05f, false);
  rec.state = 11;
}

void CTCommonEnemy::StateLeaveAction() {
  m_bActionMode = 0;
  motionTable = m_pMotionMap;
  ChangeSphereFlags(0, kBodyRecentlyHit);
  if (CMActorHits* hits = ::GetActorHits(); hits && hitSphere) hits->SetKind(hitSphere, 4);
}

// Spreads one step only: a warned neighbour within 30 units does not warn others from here. The
// same status type is required, and those already alerted are skipped so their chase is not
// restarted.
void CTCommonEnemy::AlertPack() {
  for (CTCommonEnemy* other : LiveCommonEnemies()) {
    if (other == this || other->statusType != statusType || other->m_cSense.m_bAlerted) continue;
    if (Distance3(other->position, position) >= 30.0f) continue;
    other->m_cSense.m_bAlerted = 1;
    if (auto* t = other->m_cSense.m_pTarget) other->SetTarget(t->GetPosition());
    if (other->m_nGroup != 0) other->StartChase();
  }
}

}  // namespace enemies
