/*
 * Runs a creature that swims about its home point until it notices a target, then leaps out and
 * flies, aiming to stay 18 above the surface and dashing at the target. Think makes the choices in
 * the swim and fly states. The state handlers steer and adjust m_fClimb, while UpdateExtras adds
 * gravity, applies that speed to the height and reports ground contact through m_bAirborne, which
 * StateFall waits for. OnHit can start a leap, a knock-back or a fall; from the ground it leaps up
 * again or, if dead, fades away. A positive m_fClimb moves it down.
 */
#include "enemies/kinds/CTEnemyTob.h"

#include <cmath>
#include <cstdio>

#include "core/Random.h"
#include "enemies/CTCommonEnemy.h"
#include "enemies/EnemyState.h"
#include "enemies/KindCommon.h"
#include "enemies/kinds/FlyerCommon.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"

namespace enemies {

namespace {

constexpr float kTwoPi = 2.0f * kKindPi;
constexpr uint32_t kSurfaceMask = 0xF5FF7FFF;  // water surfaces too
constexpr uint32_t kWaterMask = 0x01004000;    // water surfaces only
constexpr float kMap61Water = -77.1135f;       // that map's water has no surface record

float Frac(float x) { return x - std::floor(x); }

void Scaled(CTParticle* p, float x, float y, float z) {
  if (p) p->m_vScale = {x, y, z, p->m_vScale.w};
}

// The code sets states by bare number, so the order is binding: 1 swims, 2 flies, 3 leaps, 4 is
// knocked back, 5 falls, 6 lies on the ground and 7 dashes. The constructor passes the count of 8.
const CTLargeEnemy::StateHandler kStates[] = {
    KindState(&CTEnemyTob::StateInit),     KindState(&CTEnemyTob::StateSwim),      KindState(&CTEnemyTob::StateFly),
    KindState(&CTEnemyTob::StateLeap),     KindState(&CTEnemyTob::StateKnockBack), KindState(&CTEnemyTob::StateFall),
    KindState(&CTEnemyTob::StateGrounded), KindState(&CTEnemyTob::StateDash),
};

}  // namespace

CTEnemyTob::CTEnemyTob(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
                       uint32_t motionCount)
    : CTLargeEnemy(model, package, pictures, motionPrefix, motionCount) {
  StartKind(*this, kStates, 8);
  m_bCounted = 1;
  m_fRadius = 8.0f;
  PoseInMotion(*this, 9);
}

void CTEnemyTob::Splash(const VtgVector& at) {
  Scaled(SpawnParticle(39, 36, &at), 0.8f, 1.2f, 0.8f);
  SpawnParticle(39, 36, &at);
  Scaled(SpawnParticle(22, 22, &at), 0.8f, 0.8f, 0.8f);
  CMEnemyWorld* w = GetEnemyWorld();
  uint8_t* gate = w ? w->SoundGate(10) : nullptr;
  if (gate && *gate != 0) return;
  // Closes the gate behind this splash; others stay silent while it is non-zero.
  if (gate) *gate = 4;
  KindSe(38, at);
}

bool CTEnemyTob::Dead() const { return status && !status->IsAlive(); }

void CTEnemyTob::KeepHeight(float k) {
  const float h = m_fSurface - 18.0f;
  const double d = std::fabs(double(h) - double(position.y));
  // Too low by more than 2 adds k, which callers pass as negative to lift. Too high adds nothing
  // and leaves the descent to gravity. With k at -0.14 and gravity at 0.07, the net lift is 0.07
  // per frame.
  if (d > 2.0 && h < position.y)
    m_fClimb += k;
  else if (d <= 2.0)
    m_fClimb *= 0.9f;
  m_fClimb = m_fClimb < -2.0f ? -2.0f : (m_fClimb > 1.0f ? 1.0f : m_fClimb);
}

void CTEnemyTob::Face() {
  // In flight a hold point, if there is one, takes the target's place as the thing to look at.
  const VtgVector* hold = state == 2 ? FlyerHoldPoint() : nullptr;
  TurnByDelta(*this, hold ? AngleErrorTo(*this, *hold) : AngleError(*this), 0.1f, 100.0f);
}

uint32_t CTEnemyTob::StateInit() {
  FlyerBodyAndShadow(*this, 5.0f, false);
  state = 1;
  m_fDriveSpeed = m_fSwimSpeed = 0;
  m_fMoveSpeed = 0.5f;
  m_fSurface = position.y;
  // The kinds share one texture: the newest one set up shows its colours.
  uint8_t& shown = GetCommonColourCache().tob;
  if (shown != m_nSubKind && m_nVariant < 2) {
    shown = m_nSubKind;
    char act[24];
    std::snprintf(act, sizeof act, "tob_%02d.act", m_nSubKind + 1);
    // The enemies' palette writer finds the texture among the field's registered pictures.
    if (!ApplyEnemyActPalette("tob_01", act)) EnemyLog("colour table %s: not written to tob_01", act);
  }
  return 0;
}

uint32_t CTEnemyTob::StateSwim() {
  if (NeedsHome(*this) && m_bCulled) m_bFrozen = 1;
  const VtgVector v{m_vHome.x - position.x, m_vHome.y - position.y, m_vHome.z - position.z, m_vHome.w - position.w};
  const float dh = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // The tiny term keeps the length above zero when it is exactly over its home, since facing
  // divides by it.
  const float ul = std::sqrt(v.x * v.x + 0.0001f * 0.0001f + v.z * v.z);
  const float a = HeadingOfYaw(Yaw(*this));
  const float facing = (std::cos(a) * v.x + std::sin(a) * v.z) / ul;
  // A new stroke needs home to be near or ahead, and then a 4 in 100 draw. It resets the yaw to
  // the home yaw, give or take 0.3.
  if ((dh < 16.0f || facing > 0) && GetRandom(100) < 4) {
    m_fDriveSpeed = 2.0f;
    SetYaw(*this, m_vHome.w + GetRandomFloat(0.6f) - 0.3f);
  }
  // A stroke fades from 2.0 to the floor of -0.4 in about 80 frames, a slight drift backwards;
  // m_fSwimSpeed follows it by a fifth of the gap per frame.
  m_fDriveSpeed -= 0.03f;
  if (m_fDriveSpeed < -0.4f) m_fDriveSpeed = -0.4f;
  if (m_nLife % (m_fDriveSpeed > 0.8f ? 4 : 16) == 0) Scaled(SpawnParticle(22, 22, &position), 0.8f, 0.8f, 0.8f);
  if (motion) motion->SetSpeed((m_fDriveSpeed + 1.4f) * 1.8f);
  m_fSwimSpeed += (m_fDriveSpeed - m_fSwimSpeed) * 0.2f;
  const float h = HeadingOfYaw(Yaw(*this));  // the yaw may have just changed
  // Besides the stroke, a hundredth of the offset to home is added per frame, which keeps the
  // swimmer from straying.
  MoveBy({m_fSwimSpeed * std::cos(h) + v.x * 0.01f, v.y * 0.01f, m_fSwimSpeed * std::sin(h) + v.z * 0.01f, 0});
  return 0;
}

uint32_t CTEnemyTob::StateLeap() {
  m_fClimb += 0.1f;
  // The leap ends once its motion is over and it is sinking again. With gravity it gains 0.17 per
  // frame, so a start at -3.0 takes about 18 frames and one at -4.0 about 24.
  if (MotionEnded(*this) && m_fClimb >= 0.1f) {
    if (CurrentMotion(*this) != 6) Blend(*this, 6, 1.0f, 0.1f);
    state = 2;
    GatedSe(99, 0, position);
  }
  Face();
  return 0;
}

uint32_t CTEnemyTob::StateFly() {
  m_bFrozen = 0;
  if (NeedsHome(*this) && m_bCulled) {
    if (m_nKeep == 0) {
      m_bFinished = 1;
      return 0;
    }
    m_bFrozen = 1;
  }
  CTActorContact c;
  if (GroundRay(*this, kSurfaceMask, {position.x, position.y - 15.0f, position.z, 0}, {0, 1, 0, 0}, &c))
    m_fSurface = c.point[1];
  if (m_nTick8 % 8 == 0) GatedSe(103, 0, position);
  KeepHeight(-0.14f);
  const VtgVector g = FlyerGoal(*this);
  const float dx = g.x - position.x, dz = g.z - position.z;
  const float dist = std::sqrt(dx * dx + dz * dz);
  if (motion) motion->SetSpeed(std::fmin(m_fMoveSpeed + 1.5f, 2.4f));
  // The braking distance grows with speed: 21 at the top speed of 2.0, 8.4 at the lowest of 0.2.
  const float r = (m_fMoveSpeed * 0.5f + 0.5f) * 14.0f;
  if (dist < r || !HomeSide(*this)) {
    // Motions 5 and 6 are swapped at the same phase so the movement does not jump, and after the
    // last blend is done so that it is not restarted each frame.
    if (CurrentMotion(*this) == 6 && BlendDone(*this)) BlendFrom(*this, 5, 1.0f, 0.05f, Phase(*this));
    m_fMoveSpeed -= 0.1f;
    if (m_fMoveSpeed < 0.2f) m_fMoveSpeed = 0.2f;
  } else {
    m_fHitYaw = WrapAngle(m_fHitYaw + 0.1f * GetAngleDelta(m_fHitYaw, std::atan2(dz, dx)));
    m_fMoveSpeed += 0.1f;
    if (m_fMoveSpeed > 2.0f) m_fMoveSpeed = 2.0f;
    if (m_fMoveSpeed > 0.4f && BlendDone(*this) && CurrentMotion(*this) != 6)
      BlendFrom(*this, 6, 1.0f, 0.1f, Phase(*this));
  }
  MoveAlong(*this, m_fHitYaw, m_fMoveSpeed);
  ++m_cSense.m_nTimer;
  Face();
  return 0;
}

uint32_t CTEnemyTob::StateDash() {
  m_cSense.m_nTimer = 0;
  CMActorHits* hits = GetActorHits();
  // The dash runs through three motions: 12 winds up while facing the target, 13 charges and
  // strikes, and 14 brakes.
  switch (CurrentMotion(*this)) {
    case 12:
      if (Phase(*this) > 0.7f) {
        Blend(*this, 13, 1.0f, 0.2f, true);
        // KeepHeight below limits the climb to 1.0 in this same call, so the plunge is no faster
        // than that.
        m_fClimb += 2.0f;  // a downward plunge
        m_fDriveSpeed = 5.0f;
        if (hits && m_pHitObj) hits->SetRadius(m_pHitObj, 1.0f);
        GatedSe(99, 2, position);
      }
      Face();
      break;
    case 13: {
      if (m_nLatch == 0) {
        if (AttackSphere(position, 13, 0, 5.5f, nullptr)) {
          m_nHitStop = 1;
          // After a hit, the next 15 frames count down without a test, so one pass does not strike
          // on successive frames.
          m_nLatch = 15;
        }
      } else {
        --m_nLatch;
      }
      const VtgVector* t = TargetPosition(*this);
      float along = 1.0f;
      if (t) {
        const float ux = t->x - position.x, uz = t->z - position.z;
        const float l = std::sqrt(ux * ux + 0.0001f * 0.0001f + uz * uz);
        const VtgVector f = FacingDirection(Yaw(*this));
        along = (f.x * ux + f.z * uz) / l;
      }
      ++m_nStep2;
      // The charge ends when the target is more than about 72 degrees off the nose, or on its 31st
      // frame. With no target, along stays at 1 and the frame limit decides.
      if (along < 0.3f || m_nStep2 >= 31) {
        Blend(*this, 14, 1.0f, 0.1f, true);
        ReleaseAttacker(*this);
      }
      break;
    }
    case 14:
      m_fDriveSpeed -= 0.2f;
      if (m_fDriveSpeed < 0.4f) {
        state = 2;
        if (hits && m_pHitObj) hits->SetRadius(m_pHitObj, 5.0f);
      }
      break;
    default:
      break;
  }
  KeepHeight(-0.22f);
  MoveForward(*this, m_fDriveSpeed);
  return 0;
}

uint32_t CTEnemyTob::StateKnockBack() {
  m_cSense.m_nTimer = 0;
  if (Dead()) m_nHitGuard = 10;
  m_fMoveSpeed *= 0.9f;
  MoveAlong(*this, m_fHitYaw, m_fMoveSpeed);
  KeepHeight(-0.14f);
  // From the 3.0 set by OnHit, losing a tenth per frame, this is reached on the 18th frame.
  if (m_fMoveSpeed < 0.5f) state = 2;
  return 0;
}

uint32_t CTEnemyTob::StateFall() {
  if (Dead()) m_nHitGuard = 10;
  m_fClimb += 0.05f;
  CTActorContact c;
  const bool water =
      GroundRay(*this, kWaterMask, {position.x, position.y - 20.0f, position.z, 0}, {0, 1, 0, 0}, &c);
  // The surface lies above the body, so it has gone under. m_nLatch allows one splash per fall and
  // later tells StateGrounded that it lay in water.
  if (water && c.point[1] < position.y && m_nLatch == 0) {
    m_nLatch = 1;
    Splash(position);
    m_fClimb = 0;
    if (motion) motion->Play(8, 1.0f);
    GatedSe(100, 0, position);  // it sinks to the bottom
  }
  if (!water && FlyerMapNumber() == 61 && position.y > kMap61Water && m_nLatch == 0) {
    m_nLatch = 1;
    position.y = kMap61Water;
    Splash(position);
    m_fClimb = 0;
    if (motion) motion->Play(8, 1.0f);
    GatedSe(100, 0, position);
    if (CTParticleBase* s = m_pShadow.Get()) s->m_vPosition.y = kMap61Water;
    // Makes the landing below run in this same frame; in other water it goes on sinking until
    // UpdateExtras finds ground.
    m_bAirborne = 0;
  }
  if (!m_bAirborne) {
    float ground;
    if (ShadowGround(*this, &ground)) position.y = ground;
    if (Dead()) {
      Blend(*this, 2, 1.0f, 0.1f, true);
    } else if (motion) {
      motion->Play(8, 1.0f);
      motion->Update();
    }
    GatedSe(101, 0, position);
    state = 6;
    m_nHitStop = 1;
    m_nStep = 0;
  }
  return 0;
}

uint32_t CTEnemyTob::StateGrounded() {
  if (!Dead()) {
    if (++m_nStep >= 61) {
      // After 61 frames it still waits for the motion's last tenth before leaping up.
      if (Phase(*this) > 0.9f) {
        PlayFrom(*this, 4, 1.0f, 0.2f);
        state = 3;
        position.y -= 2.0f;
        m_fClimb = -3.0f;
        if (m_nLatch) Splash(position);  // it lay in water
      }
      if (motion) motion->SetSpeed(motion->GetSpeed() * 0.8f + 0.5f);
    }
    return 0;
  }
  m_nHitGuard = 10;
  if (!MotionEnded(*this)) return 0;
  if (m_nStep == 0) m_nStep = 1;
  // The items drop once, below 0.6. At 0.02 per frame the fade from full alpha takes about 50
  // frames.
  if (m_nStep == 1 && alpha < 0.6f) {
    m_nStep = 2;
    DropEnemyItems(*this);
  }
  if (alpha <= 0.0f) return 1;
  alpha -= 0.02f;
  return 0;
}

void CTEnemyTob::OnHit() {
  const int32_t hp = status ? status->GetHp() : 0;
  if (state == 6) {
    if (motion) motion->SetSpeed(4.0f);
  } else if (state == 1 && hp > 0) {
    if (motion) motion->Play(1, 1.0f);
    m_cSense.m_nInterval = 15;
    state = 3;
    m_fClimb = -3.0f;
    Splash(position);
  } else if (GetRandom(3) == 0 || hp == 0) {
    state = 5;
    BlendFrom(*this, 3, 1.0f, 0.1f, 0.8f, true);
    m_nLatch = 0;
  } else {
    state = 4;
    m_fMoveSpeed = 3.0f;
    PlayFrom(*this, 7, 1.0f, 0.1f + GetRandomFloat(0.2f), true);
  }
  const VtgVector at = BlowPoint(*this, 0.6f, 0.4f, 4.0f, {position.x, position.y - 4.0f, position.z, 0}, 0);
  ReactToHit(BlowCode(*this), at, -1);
}

void CTEnemyTob::UpdateExtras() {
  m_fClimb += 0.07f;
  m_bFrozen = 0;
  ++m_nLife;
  position.y += m_fClimb;
  m_bAirborne = 1;
  TraceFlyer(*this);
  // Keeps a swimmer 6 clear of the bottom in the ray test below: with ground at 50, a swimmer
  // under 44 is put back to 44.
  const float l = state == 1 ? -6.0f : 0.0f;
  VtgVector q{position.x, position.y - (3.96f - l), position.z, 0};
  // Without this, a leap would be caught by the ground it starts from.
  if (m_fClimb < 0) return;  // rising
  CTActorContact c;
  if (GroundSupport(*this, kKindMapMask, q, 4.0f, &c)) {
    q = {c.point[0] + c.normal[0] * 4.001f, c.point[1] + c.normal[1] * 4.001f, c.point[2] + c.normal[2] * 4.001f, 0};
    m_fClimb = 0;
    position.y = q.y + 4.0f + l;
    m_bAirborne = 0;
    return;
  }
  if (!GroundRay(*this, kKindMapMask, {q.x, q.y - 4.0f, q.z, 0}, {0, 1, 0, 0}, &c)) {
    m_fClimb = 0;
    return;
  }
  if (c.point[1] < position.y - l) {
    position.y = c.point[1] + l;
    m_bAirborne = 0;
  }
}

void CTEnemyTob::Think() {
  FlyerFindTarget(*this);
  // The shadow's width swings between 4 and 12 with the phase of the motion.
  if (CTParticleBase* s = m_pShadow.Get())
    s->m_vScale.x = 8.0f + 4.0f * std::sin(kTwoPi * Frac(Phase(*this) + 0.2f) - kKindPi);
  position.w = rotation.y;
  if (state != 1 && state != 2) return;
  int32_t d = FlyerDecision(*this, true);
  if (state == 1 && d != 0) {
    // Noticed: out of the water.
    if (motion) motion->Play(5, 1.0f);
    m_cSense.m_nInterval = 15;
    state = 3;
    m_fClimb = -4.0f;
    Splash(position);
    return;
  }
  if (FlyerHoldPoint() && d != 0) d = 1;
  if (d != kSenseAttack) return;
  // No attack in the first 60 frames of life, and after that 29 draws in 100 go through; a refusal
  // restarts the timer.
  if (m_nLife < 61 || GetRandom(100) < 71) {
    m_cSense.m_nTimer = 0;
    return;
  }
  state = 7;
  m_nStep = 0;
  m_nStep2 = 0;
  // The flag keeps one creature from being counted twice among the attackers.
  if (!m_cSense.m_bAttacking) {
    ++GetEnemyState().attackerCount;
    m_cSense.m_bAttacking = 1;
  }
  m_cSense.m_nTimer = 0;
  // Gives an interval of 30 to 45.
  m_cSense.m_nInterval = uint16_t((GetRandom(32) + 60) / 2);
  m_fClimb = -0.8f;
  m_fTimer = 0;
  if (motion) {
    motion->PlayBlendOnce(12, 1.0f, 0.1f);
  }
  // The latch is shared: the dash uses it as its strike pause and the fall as its splash mark, so
  // each use starts from 0.
  m_nLatch = 0;
}

}  // namespace enemies
