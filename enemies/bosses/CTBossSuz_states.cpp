// The bird's states: set-up, the flights and attacks, the fall, the grounded
// phase and the take-off, and its death.
#include <cmath>
#include <cstring>

#include "actors/CTPlayer.h"
#include "core/Random.h"
#include "enemies/EnemyState.h"
#include "enemies/KindCommon.h"
#include "enemies/bosses/CTBossSuz.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "iface/CTObj.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgEachLayer.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgModelDraw.h"

namespace enemies {

namespace {

constexpr float kPi = kKindPi;
// World y grows downward: falling adds to y and a greater height is a more negative number. This
// is the landing height StateFall uses when the ground query finds nothing, and the base for the
// swoops' dive end.
constexpr float kFloorY = -215.0f;
constexpr float kCentreX = -28.0f, kCentreZ = 400.0f;
constexpr uint32_t kFallGroundMask = 0x74f04000;

// The alpha of every layer of the model's materials, or only of those whose
// name holds `name`; the renderer sees each touched material changed.
void SetMaterialAlpha(const VtgModelFile* model, float value, const char* name = nullptr) {
  VtgModel__WriteEachLayer(
      model, [value](uint8_t* l) { std::memcpy(l + kVtgLayerAlpha, &value, sizeof value); }, name);
}

void BodyHit(void*, void* owner) {
  // The owner comes back as a raw pointer, so it is checked against the live enemies before any
  // use. StateInit registers it as a CTLargeEnemy pointer, and the cast back from void must name
  // that same type.
  if (!CTLargeEnemy::IsLive(owner)) return;
  if (auto* suz = dynamic_cast<CTBossSuz*>(static_cast<CTLargeEnemy*>(owner))) suz->OnBodyHit();
}

void BlendOnce(CTLargeEnemy& e, uint32_t m, float speed, float rate) { Blend(e, m, speed, rate, true); }

void SetMotionSpeed(CTLargeEnemy& e, float s) {
  if (e.motion) e.motion->SetSpeed(s);
}
float MotionSpeed(const CTLargeEnemy& e) { return e.motion ? e.motion->GetSpeed() : 0.0f; }
bool Looping(const CTLargeEnemy& e) { return e.motion && e.motion->IsLoop(); }

// Both tests run in one call, so the speed hovers within a step of the goal instead of landing on
// it. With goal 10 and step 0.2, 9.9 goes up to 10.1 and the second test takes it back to 9.9.
void SpeedToward(float& speed, float goal, float step) {
  if (speed < goal) speed += step;
  if (speed > goal) speed -= step;
}

}  // namespace

uint32_t CTBossSuz::StateInit() {
  if (CMActorHits* hits = GetActorHits()) {
    m_pHitObj = hits->AddSphere(&m_mBody, 4, static_cast<CTLargeEnemy*>(this), 20.0f);
    if (m_pHitObj) {
      hits->ChangeFlags(m_pHitObj, 0x400000 | 0x200, 0);
      hits->SetHitHandler(m_pHitObj, BodyHit);
    }
  }
  state = kAwaitFight;
  if (motion) {
    motion->Play(18, 1.0f);
    motion->Update();
    motion->ApplyPose();
  }
  m_fCircleStep = 0;
  m_fMoveSpeed = 0;
  m_fVerticalSpeed = -8.0f;
  m_fCircleOffset = 0.3f * kPi;
  // Turns the model's yaw into a flight heading: yaw 0 gives minus a quarter turn. StateTurn uses
  // the same mirror to get from a target angle to a yaw. Filling the whole history with it leaves
  // no stale headings behind.
  const float heading = WrapAngle(-kKindHalfPi - Yaw(*this));
  for (int i = 0; i < kHistory; ++i) m_aHeading[i] = heading, m_aPitch[i] = 0;
  m_nStep = 0;
  UpdateExtras();
  // With w at 0 the translation drops out, leaving the bird's own z axis as turned and scaled by
  // the world matrix.
  const VtgVector f = [&] {
    const VtgVector z{0, 0, 1, 0};
    VtgVector out;
    VtgMath__MtxApplyVec4(&out, &world, &z);
    return out;
  }();
  // Lays the chain out straight: point 0 on the anchor, each later one a further step along that
  // axis, so point 6 sits six steps away. Previous positions equal the current ones and velocities
  // are zero, so it starts at rest.
  if (m_cChain.count == kChainPoints) {
    for (int k = 0; k < kChainPoints; ++k) {
      VtgVector p = m_vChainAnchor;
      if (k > 0) {
        const VtgVector& q = m_cChain.positions[k - 1];
        p = {q.x + f.x, q.y + f.y, q.z + f.z, q.w};
      }
      m_cChain.positions[k] = p;
      m_cChain.previous[k] = p;
      m_cChain.velocities[k] = {0, 0, 0, 0};
    }
  }
  HitFlags(0x800, 0);
  InitBossCamera();
  // The body shows half see-through; the fire material starts unseen.
  SetMaterialAlpha(model, 0.6f);
  // Must follow the call for all layers, which would otherwise overwrite this zero with 0.6.
  SetMaterialAlpha(model, 0.0f, "Material0002");
  return 0;
}

uint32_t CTBossSuz::StateHover() {
  KeepIdleMotion(*this, 18, 0.05f);
  return 0;
}

uint32_t CTBossSuz::StateAwaitFight() {
  if (!IsEventFlagSet(453)) return 0;
  // Counts just the calls made while the flag is set, so the flight begins on the 121st of them.
  if (++m_nStep < 121) return 0;
  m_fLastRootHeight = m_vRoot.z;
  m_fRootHeight = RootTrackHeight();
  m_bRootHeight = 0;
  Blend(*this, 5, 1.0f, 0.03f);
  if (CTParticleBase* s = m_pShadow.Get()) s->m_nFlags |= PF_VISIBLE;
  SetBattle(true);
  GatedSe(152, 0, position);
  state = kFlyAwayCircle;
  return 0;
}

uint32_t CTBossSuz::StateAwaitCircling() {
  if (!IsEventFlagSet(389)) return 0;
  Blend(*this, 5, 4.0f, 0.1f);
  state = kCircle;
  m_fCircleOffset = kPi;
  SetBattle(true);
  return 0;
}

uint32_t CTBossSuz::StateFlyAwaySwoopA() {
  FlyAwayCore();
  // FlyAwayCore reports that the fly-away is over by setting kStompRun; this wrapper swaps in its
  // own follow-up. StateFlyAwayCircle and StateClimb catch the same signal.
  if (state == kStompRun) state = kSwoopA;
  return 0;
}

uint32_t CTBossSuz::StateFlyAwayCircle() {
  FlyAwayCore();
  if (state == kStompRun) state = kCircle;
  return 0;
}

uint32_t CTBossSuz::StateStompRun() {
  const float d = TargetDistance(*this);
  auto backToCircle = [&] {
    state = kCircle;
    m_fCircleStep = 0;
    if (CurrentMotion(*this) != 5) Blend(*this, 5, 1.0f, 0.1f);
  };
  // Coming within 100 latches m_nStep, so the pass goes on in this branch even when the distance
  // opens up again. The latch also keeps the sound to one play per run.
  if (d < 100.0f || m_nStep != 0) {
    if (m_nStep == 0) GatedSe(142, 2, position);
    m_nStep = 1;
    m_fCircleOffset = kPi;
    Fly(0, d > 100.0f ? -150.0f : -40.0f);
  } else {
    Fly(5, -50.0f);
    // Outside 180 the bird gains speed up to about 12 in motion 5; inside it brakes towards 4 and
    // changes to motion 1, the one the foot attack below requires.
    if (d > 180.0f) {
      if (m_fMoveSpeed < 12.0f) m_fMoveSpeed += 0.4f;
      if (CurrentMotion(*this) == 1) Blend(*this, 5, 2.0f, 0.1f);
    } else {
      if (m_fMoveSpeed > 4.0f) m_fMoveSpeed -= 0.4f;
      if (CurrentMotion(*this) != 1) BlendOnce(*this, 1, 2.0f, 0.3f);
    }
    if (++m_fTimer > 300.0f) {
      backToCircle();
      Fly(4, -120.0f);
    }
  }
  if (m_nStep != 0 && state == kStompRun) {
    if (++m_fTimer > 120.0f || d > 200.0f) backToCircle();
  }
  if (position.y > -250.0f) {
    // The horizontal velocity turned by a right angle, so low flight throws a spray to either side
    // of the path. Moving along +z gives (-1, 0), and side flips it. A zero length skips the
    // division and leaves the sideways speed at zero.
    float nx = -m_vVelocity.z, nz = m_vVelocity.x;
    const float l = std::sqrt(nx * nx + nz * nz);
    if (l > 0) nx /= l, nz /= l;
    const VtgVector at{position.x, -225.0f, position.z, 0};
    for (int side = -1; side <= 1; side += 2) {
      const float s = float(side) * (3.0f + GetRandomFloat(5.0f));
      SpawnParticleWithVelocity(76, 1, &at, s * nx, 0, s * nz, 0);
    }
  }
  const float ph = Phase(*this);
  if (d < 180.0f && CurrentMotion(*this) == 1 && ph > 0.13f && ph < 0.7f) {
    for (int foot = 0; foot < 2; ++foot) {
      VtgVector p = NodePoint(*this, m_aFootNodes[foot], 0, 0, 0);
      // The spheres are put three velocity steps ahead of the feet, so that they lead the moving
      // bird.
      p = {p.x + 3 * m_vVelocity.x, p.y + 3 * m_vVelocity.y, p.z + 3 * m_vVelocity.z, 0};
      SplashAt(p);
      AttackSphere(p, 7, 0, 18.0f, nullptr);
    }
  }
  return 0;
}

uint32_t CTBossSuz::StateCircle() {
  const float d = TargetDistance(*this);
  const int32_t mode = d < 50.0f ? 0 : d < 150.0f ? 1 : d < 200.0f ? 2 : 3;
  SpeedToward(m_fMoveSpeed, 10.0f, 0.2f);
  Fly(mode, -64.0f);
  const float s = MotionSpeed(*this);
  // Closes a fifth of the gap to 1.5 per call: 4.0 becomes 3.5, then 3.1.
  SetMotionSpeed(*this, s + (1.5f - s) * 0.2f);
  return 0;
}

namespace {
// Height settings that tell the two swoops apart: h1 goes to Fly on the approach, h2 once braking
// starts, and diveEnd is added to the floor height. Row A thus ends its dive at y -240 and row B
// at -235.
struct SwoopRow {
  float h1, diveEnd, h2;
};
constexpr SwoopRow kRowA{-60.0f, -25.0f, -60.0f};
constexpr SwoopRow kRowB{-40.0f, -20.0f, -70.0f};
}  // namespace

// Serves both swoop states, so it must keep testing state to choose the row and the follow-up. It
// approaches until within 120, then m_nStep holds it in the braking part until the speed is gone.
uint32_t CTBossSuz::StateSwoopA() {
  const float d = TargetDistance(*this);
  if (d > 120.0f && m_nStep == 0) {
    SpeedToward(m_fMoveSpeed, 10.0f, 0.2f);
    if (d < 200.0f) m_bRear = 1;
    if (d < 160.0f) SetMotionSpeed(*this, 4.5f);
    Fly(6, (state == kSwoopA ? kRowA : kRowB).h1);
  } else {
    const SwoopRow& row = state == kSwoopA ? kRowA : kRowB;
    // The dive's start and end are fixed once, when the bird has nearly stopped. From speed 10,
    // twelve calls of braking leave 0.4, so the thirteenth sets the dive and then brings the speed
    // to zero.
    if (!m_bDive && m_fMoveSpeed < 0.5f) {
      m_bDive = 1;
      m_fDiveAngle = 0;
      m_vDiveStart = position;
      m_vDiveEnd = {position.x, kFloorY + row.diveEnd, position.z, position.w};
    }
    if (m_fMoveSpeed > 0) m_fMoveSpeed = std::fmax(m_fMoveSpeed - 0.8f, 0.0f);
    m_bRear = 1;
    m_nStep = 1;
    Fly(7, row.h2);
    // Eases the motion speed towards 1: 4.5 gives 3.8, then 3.24. While it is above 2, the spark
    // request alternates between 1 and 2 with the frame's parity.
    const float s = 0.8f * MotionSpeed(*this) + 0.2f;
    SetMotionSpeed(*this, s);
    if (s > 2.0f) m_nSparkRequest = uint8_t(1 + m_nFrame % 2);
  }
  const int32_t now = CurrentMotion(*this);
  if (d < 200.0f && now != 26 && !(state == kSwoopA && now == 14)) Blend(*this, 26, 1.0f, 0.1f);
  if (d < 160.0f && Looping(*this) && position.y > -260.0f) Ring(12);
  if (++m_fTimer > 300.0f) {
    state = kCircle;
    Fly(4, -100.0f);
    m_fCircleStep = 0;
    m_bRear = m_bDive = 0;
    return 0;
  }
  // m_bDive is left set here while m_bRear is cleared; StateFireballs and StateScreech clear both
  // flags when they go on to the fly-away.
  if (m_fMoveSpeed <= 0) {
    if (state == kSwoopA) {
      state = kFireballs;
      BlendOnce(*this, 2, 1.0f, 0.1f);
    } else {
      state = kScreech;
      BlendOnce(*this, 7, 1.0f, 0.1f);
      // StateScreech undoes both this zero target and the cleared 0x800 on its way out.
      SetTarget(0, 0, 0, 0);
      HitFlags(0, 0x800);
    }
    m_nStep = 0;
    m_bRear = 0;
    m_fTimer = 0;
  }
  return 0;
}

uint32_t CTBossSuz::StateSwoopB() { return StateSwoopA(); }

uint32_t CTBossSuz::StateScreech() {
  if (TargetDistance(*this) > 100.0f) {
    if (m_fMoveSpeed < 0.5f) m_fMoveSpeed += 0.1f;
  } else if (m_fMoveSpeed > 0) {
    m_fMoveSpeed = -0.1f;
  }
  // Motion 7 alternates with waits of just over 60 calls in motion 26. m_nStep counts the endings
  // of motion 7, and the third one leaves for the fly-away.
  if (CurrentMotion(*this) == 26) {
    if (++m_fTimer > 60.0f) {
      m_fTimer = 0;
      BlendOnce(*this, 7, 1.0f, 0.04f);
      GatedSe(153, 2, position);
    }
  } else if (MotionEnded(*this)) {
    if (++m_nStep < 3) {
      Blend(*this, 26, 1.0f, 0.04f);
    } else {
      state = kFlyAwayCircle;
      m_fCircleStep = 0;
      m_bRear = m_bDive = 0;
      Blend(*this, 5, 1.0f, 0.03f);
      SetTarget(1, 1, 1, 1);
      HitFlags(0x800, 0);
    }
  }
  Fly(7, -30.0f);
  return 0;
}

uint32_t CTBossSuz::StateSettle() {
  if (Phase(*this) > 0.8f) Blend(*this, 18, 1.3f, 0.2f);
  return 0;
}

uint32_t CTBossSuz::StateEmpty() { return 0; }

uint32_t CTBossSuz::StateFireballs() {
  if (NextOnMotionEnd(*this, kFlyAwayCircle, 5, 0.03f)) {
    m_fCircleStep = 0;
    m_bRear = m_bDive = 0;
  }
  const float ph = Phase(*this);
  if (ph > 0.4f && ph < 0.6f) {
    ++m_nStep;
    const int hand = (m_nStep & 1) ? 1 : 0;  // odd counts throw with the left
    // The tip is worked out afresh on counts 2, 3, 6, 7 and so on; counts 4 and 5 reuse the tips
    // stored by 2 and 3.
    if (m_nStep & 2) m_aTip[hand] = NodePoint(*this, m_aHandNodes[hand], 150, 0, 0);
    const VtgVector pp = PlayerPos();
    float ux = pp.x - position.x, uy = pp.y - position.y, uz = pp.z - position.z;
    const float l = std::sqrt(ux * ux + uy * uy + uz * uz);
    if (l > 0) ux /= l, uy /= l, uz /= l;
    // A unit aim scaled to 5.4 with 0.6 added to y, which tips the throw slightly downward. A
    // level aim along x gives (5.4, 0.6, 0).
    const VtgVector v{6 * 0.9f * ux, 6 * (0.9f * uy + 0.1f), 6 * 0.9f * uz, 0};
    const VtgVector arm = NodePoint(*this, m_aForeArmNodes[hand], 0, 0, 0);
    // Slides the starting point from the tip towards the forearm as the count grows: count 3 takes
    // 0.3 of the arm and 0.7 of the tip. The random r then sets it back along the throw and lower.
    const float k = float(m_nStep) * 0.1f;
    const VtgVector& tip = m_aTip[hand];
    const float r = GetRandomFloat(10.0f);
    const VtgVector at{arm.x * k + tip.x * (1 - k) - r * v.x, arm.y * k + tip.y * (1 - k) + r,
                       arm.z * k + tip.z * (1 - k) - r * v.z, 0};
    if (CTParticle* p = SpawnParticleWithVelocity(78, 29, &at, v.x, v.y, v.z, 0))
      p->m_pOwner = static_cast<CTLargeEnemy*>(this);
    GatedSe(151, 2, position);
  }
  Fly(7, -50.0f);
  return 0;
}

uint32_t CTBossSuz::StateDown() {
  // A missing status counts as dead and takes the path below to kDying.
  if (status && status->GetHp() > 0) {
    KeepIdleMotion(*this, 9, 0.2f);
    if (m_nDownTimer < 120) {
      state = kGrounded;
      BlendOnce(*this, 10, 1.5f, 0.2f);
      Guard(2);
    }
    return 0;
  }
  Guard(4);
  if (MotionEnded(*this)) {
    state = kDying;
    BlendOnce(*this, 24, 1.0f, 0.2f);
    m_nStep = 0;
    GatedSe(156, 1, position);
  }
  return 0;
}

uint32_t CTBossSuz::StateReturnToCentre() {
  Guard(10);
  const float dx = kCentreX - position.x, dz = kCentreZ - position.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  // The fall waits for both the distance and the end part of the current motion. The 0x200 cleared
  // here is set again in StateClimb.
  if (d < 300.0f && Phase(*this) > 0.8f) {
    BlendOnce(*this, 11, 1.0f, 0.07f);
    state = kFall;
    m_fVerticalSpeed = 0;
    HitFlags(0, 0x200);
    SetTarget(0, 0, 0, 0);
  }
  if (d > 300.0f) {
    if (m_fMoveSpeed < 3.0f) m_fMoveSpeed += 0.3f;
  } else if (m_fMoveSpeed > 1.0f) {
    m_fMoveSpeed -= 0.3f;
  }
  m_fRoll *= 0.9f;
  Fly(8, -400.0f);
  PullTowardCentre();
  return 0;
}

uint32_t CTBossSuz::StateFall() {
  Guard(2);
  m_fPitch *= 0.9f;
  m_fRoll *= 0.9f;
  float floor = kFloorY;
  float ground = 0;
  CMEnemyWorld* w = GetEnemyWorld();
  if (w && w->GroundAt(kFallGroundMask, position, &ground)) floor = ground - 2.0f;
  // The factor is 1 / 0.38, so the speed falls from 1 at phase 0 to 0.5 at 0.19 and to nothing at
  // 0.38. However long the drop, the motion waits near that phase, and the landing resumes it from
  // 0.38.
  SetMotionSpeed(*this, (0.38f - Phase(*this)) * 2.63158f);
  m_fVerticalSpeed += 0.2f;
  position.y += m_fVerticalSpeed;
  m_vVelocity.y = m_fVerticalSpeed;
  if (position.y > floor) {
    position.y = floor;
    if (motion) motion->PlayBlendFromOnce(11, 1.0f, 0.2f, 0.38f);
    state = kLevelOut;
    m_fTimer = 0;
    Ring(24);
    GatedSe(115, 1, position);
  }
  PullTowardCentre();
  return 0;
}

uint32_t CTBossSuz::StateLevelOut() {
  m_fPitch *= 0.9f;
  m_fRoll *= 0.9f;
  if (MotionEnded(*this)) {
    state = kGrounded;
    BlendOnce(*this, 10, 1.5f, 0.2f);
    m_nDownTimer = 480;
    m_fTimer = 0;
    m_bWalk = 0;
  }
  return 0;
}

uint32_t CTBossSuz::StateGrounded() {
  if (!MotionEnded(*this)) return 0;
  // With down time left the bird walks. Otherwise it must pass through motion 18 first, and takes
  // off when that motion ends.
  if (m_nDownTimer != 0) {
    state = kWalk;
    m_vRootPrev = m_vRoot;
    Blend(*this, 18, 1.3f, 0.2f);
    m_bWalk = 1;
    m_fTimer = 0;
  } else if (CurrentMotion(*this) == 18) {
    StartTakeOff();
  } else {
    Blend(*this, 18, 1.3f, 0.2f);
  }
  return 0;
}

uint32_t CTBossSuz::StateWalk() {
  VtgVector v;
  GetRootMotionVelocity(&v);
  position.x += v.x, position.y += v.y, position.z += v.z;
  if (m_nDownTimer == 0) {
    m_bWalk = 0;
    StartTakeOff();
    GatedSe(152, 1, position);
    GatedSe(150, 0, position);
  }
  return 0;
}

uint32_t CTBossSuz::StateTakeOff() {
  Guard(4);
  // Passes part of the root's rise in the motion on to the world position. With a factor of 0.1, a
  // root going from 10 to 30 lifts the bird by 2, a smaller y.
  position.y -= (m_vRoot.z - m_fLastRootHeight) * m_fRiseFactor;
  m_fLastRootHeight = m_vRoot.z;
  if (NextOnMotionEnd(*this, kClimb, 5, 0.03f)) {
    m_bDowned = 0;
    GatedSe(150, 0, position);
  }
  return 0;
}

uint32_t CTBossSuz::StateClimb() {
  Guard(4);
  FlyAwayCore();
  if (state == kStompRun) {
    // Holds the state in kClimb after the fly-away reports its end, because the finished blend
    // below decides when to leave.
    state = kClimb;
    HitFlags(0x200, 0);
  }
  if (BlendDone(*this)) {
    // Uses the old reference height, so it has to run before the next line replaces it.
    position.y += (m_vRoot.z - m_fRootHeight) * 0.1f;
    m_fRootHeight = RootTrackHeight();
    m_bRootHeight = 0;
    if (CTParticleBase* s = m_pShadow.Get()) s->m_nFlags |= PF_VISIBLE;
    state = kFlyAwayCircle;
  }
  return 0;
}

uint32_t CTBossSuz::StateTurn() {
  const VtgVector* t = TargetPosition(*this);
  // Without a target the wanted yaw is the present one, so the difference is zero and the bird
  // goes straight back to hovering.
  const float wanted = t ? WrapAngle(-kKindHalfPi - TargetAngle(*this)) : Yaw(*this);
  const float delta = GetAngleDelta(Yaw(*this), wanted);
  if (std::fabs(delta) < 0.3f) {
    state = kHover;
    Blend(*this, 18, 1.0f, 0.1f);
    m_cSense.m_nTimer = m_cSense.m_nInterval;
  }
  // Turns by a tenth of the difference, at most 0.1 radians before the slow factor: 0.5 gives
  // 0.05, while 2.0 is held to 0.1.
  SetYaw(*this, Yaw(*this) + ClampAbs(0.1f * delta, 0.1f) * SlowFactor(*this));
  return 0;
}

uint32_t CTBossSuz::StateDying() {
  m_nHitGuard = 20;
  const float ph = Phase(*this);
  if (ph > 0.5f && model && motion) {
    const uint32_t nodes = VtgModelFile__GetNodeCount(model);
    for (int i = 0; i < 7 && nodes > 0; ++i) {
      const VtgVector at = NodePoint(*this, int32_t(GetRandom(nodes)), 0, 0, 0);
      if (CTParticle* p = SpawnParticle(70, 2, &at)) {
        p->m_vColor = {1.0f, 0.3f, 0.0f, 1.0f};
        p->m_vVelocity.y -= 0.3f;
      }
    }
  }
  // Fading from 1 takes about 200 calls. A bird with no motion fades at once, so its death still
  // completes. The clamp at zero triggers the block below, which runs once since it moves on to
  // kDead.
  if (ph > 0.7f || !motion) alpha = std::fmax(alpha - 0.005f, 0.0f);
  if (alpha <= 0.0f) {
    DropLargeEnemyItems(*this, true);
    TestAndSetDefeatFlag(467);
    CMEnemyWorld* w = GetEnemyWorld();
    if (auto* p = w ? dynamic_cast<actors::CTPlayer*>(w->PlayerObject()) : nullptr) p->keepSwordOut = 0;
    HitFlags(16, 0);
    state = kDead;
  }
  return 0;
}

}  // namespace enemies
