// The beast's attacks: by element, the bite and the roar.
#include <cmath>

#include "actors/CTParticleSpawn.h"
#include "core/Random.h"
#include "enemies/KindCommon.h"
#include "enemies/bosses/CTBossBankou.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEffectMng.h"
#include "iface/CMEnemyWorld.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"

namespace enemies {

namespace {

// With w = 1 the matrix moves a point, translation included; with w = 0 it turns a direction and
// leaves the translation out. The callers below rely on both.
VtgVector ApplyMatrix(const VtgMatrix& m, float x, float y, float z, float w) {
  const VtgVector in{x, y, z, w};
  VtgVector out;
  VtgMath__MtxApplyVec4(&out, &m, &in);
  return out;
}
// Steps n units against the camera's direction, so a sprite drawn there stands in front of the
// body. Without a world or a direction the point comes back unchanged.
VtgVector TowardCamera(const VtgVector& p, float n) {
  CMEnemyWorld* w = GetEnemyWorld();
  const VtgVector* d = w ? w->CameraDirection() : nullptr;
  if (!d) return p;
  return {p.x - n * d->x, p.y - n * d->y, p.z - n * d->z, p.w};
}
CTEffect* Effect(int32_t kind, const VtgVector* at, const void* second) {
  CMEffectMng* mng = CMEffectMng::Get();
  return mng ? mng->CreateEffect(kind, at, second) : nullptr;
}

}  // namespace

// Refreshes the ribbon ends and ray ends in place. StateElementAttack has handed the addresses of
// these arrays to its following particles, so the elements must stay where they are while those
// particles live.
void CTBossBankou::Rays() {
  const float phase = Phase(*this);
  for (int32_t i = 0; i < 8; ++i) {
    // A ribbon that is switched off asks for node -1 instead of reading its node table.
    m_aRibbonA[i] = NodePoint(*this, m_aRibbonOn[0] ? m_aRibbonNode[0][i] : -1, 0, 0, 0);
    m_aRibbonB[i] = NodePoint(*this, m_aRibbonOn[1] ? m_aRibbonNode[1][i] : -1, 0, 0, 0);
  }
  // One direction, turned with the head (w = 0), serves all ten rays, so they run parallel.
  m_vAttack = ApplyMatrix(m_mHead, 300, 200, 0, 0);
  for (int32_t i = 0; i < 10; ++i) {
    const float a = WrapAngle(-kKindPi - float(i) * kKindPi / 4);
    // The rays start on a circle of radius 30 about (20, 60, 0) in head space. For i = 0 the angle
    // is half a turn, which gives the point (-10, 60, 0).
    m_aRayTop[i] = ApplyMatrix(m_mHead, 20 + 30 * std::cos(a), 60, 30 * std::sin(a), 1);
    CTActorContact c{};
    const bool found = GroundRay(*this, kKindMapMask, m_aRayTop[i], m_vAttack, &c);
    // On a miss the ray keeps the ground point of its last hit, and m_aRayFound stays as it was.
    if (found) {
      m_aRayGround[i] = {c.point[0], c.point[1], c.point[2], 1};
      m_aRayFound[i] = 1;
    }
    // The ends are updated in every call, but spray and damage belong to the middle of the motion.
    if (!(phase > 0.3f && phase < 0.8f)) continue;
    // Staggers the work over the rays. At frame 100 the odd rays 1, 3, 5, 7 and 9 throw spray,
    // while 0, 4 and 8 may attack; a given ray's turn to attack comes every fourth frame.
    const uint32_t k = m_nFrame + uint32_t(i);
    if (k & 1)
      if (CTParticle* s = SpawnParticle(9, 2, &m_aRayGround[i])) {
        // The y part lies between -1 and about -0.3. Since y grows downward, the spray rises.
        s->m_vVelocity = {GetRandomFloat(1) - 0.5f, GetRandomFloat(0.7f) - 1, GetRandomFloat(1) - 0.5f,
                          s->m_vVelocity.w};
        s->m_vColor = {0.5f, 0.7f, 1.0f, 1.4f};
      }
    // A ray that never met the ground attacks nothing.
    if (k % 4 == 0 && m_aRayFound[i]) {
      // A copy is raised by 2.5, because m_aRayGround itself is still needed for the attack below
      // and by the particles that follow it.
      VtgVector at = m_aRayGround[i];
      at.y -= 2.5f;
      if (CTParticle* b = SpawnParticle(13, 28, &at)) {
        b->m_vScale = {5, 5, 5, b->m_vScale.w};
        b->m_vVelocity.y = 1.5f;
        b->m_vColor.w = 1.0f;
      }
      AttackSphere(m_aRayGround[i], 7, 0, 12.0f, nullptr);
    }
  }
}

// One state serves several attacks: the current motion picks the case, the phase times it, and
// m_nStep makes its one-time actions happen once. The exit at the bottom is common to all of them.
uint32_t CTBossBankou::StateElementAttack() {
  BankouStage& st = GetBankouStage();
  // Dims the arena on each frame of the attack; the exit below brings the lights back to full.
  st.ScaleLights(0.35f);
  StandardTurn();
  const float phase = Phase(*this);
  const float f = HeadingOfYaw(Yaw(*this));
  const int32_t m = CurrentMotion(*this);
  auto streaks = [&](const VtgVector* at, const VtgVector& colour) {
    if (CTParticle* p = SpawnFollowingParticle(105, 0, at, at)) {
      p->m_vColor = colour;
      p->m_pOwner = &m_mHead;
    }
  };
  switch (m) {
    case 42:
      if (phase > 0.2f && phase < 0.6f)
        for (int32_t i = 0; i < 2; ++i) streaks(&m_vMouth, ElementColour(m_nAttackElement));
      // Written again on each frame past half way, so it still stands at 60 when the motion
      // closes.
      if (phase > 0.5f) m_nPillars = 60;
      // The aim is taken once, at a quarter of the motion, and does not follow the target
      // afterwards. This leaves the target until phase 0.4, when the impact particles appear, to
      // get away. The height is set to the floor, so a target in the air does not lift the strike.
      if (m_nStep == 0 && phase > 0.25f) {
        if (const VtgVector* p = TargetPosition(*this)) m_vImpact = *p;
        m_vImpact.y = kArenaFloor;
        m_pBeam = ParticleRef(SpawnFollowingParticle(109, 0, &m_vMouth, &m_vImpact));
        PlayChannelSe(191, &m_vMouth, 0);
        m_nStep = 1;
      }
      if (m_nStep == 1 && phase > 0.4f) {
        VtgVector at = m_vImpact;
        at.y -= 0.2f;
        SpawnParticle(111, 0, &at);
        SpawnParticle(112, 84, &at);
        PlayChannelSe(192, &m_vImpact, 1);
        m_nStep = 2;
      }
      // The two slots match the channels given to PlayChannelSe above, 0 for the beam and 1 for
      // the impact. Each is refilled to 3 while its part of the motion lasts.
      if (m_nStep == 1 || m_nStep == 2) {
        if (phase < 0.7f) m_aSeStop[0] = 3;
        if (phase > 0.4f && phase < 0.8f) m_aSeStop[1] = 3;
        // The mouth moves with the head, so the beam's start is copied again each frame. The
        // reference is asked anew because the particle may already be gone.
        if (CTParticleBase* b = m_pBeam.Get()) b->m_vPosition = m_vMouth;
        // The beam has to be ended here, ahead of NextOnMotionEnd below. Once that call has
        // brought in motion 7, this case is no longer reached. Raising the step to 3 closes the
        // block.
        if (MotionEnded(*this) && m_pBeam.Get()) {
          m_pBeam.Get()->m_nFlags = 0;
          m_pBeam = ParticleRef();
          ++m_nStep;
        }
      }
      break;
    case 11:
    case 12:
      if (m == 12 && phase > 0.2f && phase < 0.6f)
        for (int32_t i = 0; i < 2; ++i) streaks(&m_vMouth, ElementColour(m_nAttackElement));
      // Recomputed on each frame of the motion, since the effect was given the address of
      // m_vAttack.
      m_vAttack = ApplyMatrix(m_mHead, 40, 20, 0, 0);
      if (m_nStep == 0) {
        Effect(m == 11 ? 396 : 403, &m_vMouth, &m_vAttack);
        m_nStep = 1;
      }
      break;
    case 34: {
      if (m_nStep == 0 && phase >= 0.2f) {
        // Cleared before the particles are made, because they receive the addresses of these two
        // bytes as their owner.
        m_bGlowEnd = m_bRayEnd = 0;
        // Two particles per ribbon make sixteen in all. The alpha pointer is used here to pass the
        // ribbon's far end, by the address of its first float.
        for (int32_t i = 0; i < 8; ++i)
          for (int32_t n = 0; n < 2; ++n)
            if (CTParticle* p = SpawnFollowingParticleWithAlpha(115, 0, &m_aRibbonA[i], &m_aRibbonA[i],
                                                                &m_aRibbonB[i].x))
              p->m_pOwner = &m_bGlowEnd;
        for (int32_t i = 0; i < 10; ++i)
          if (CTParticle* p = SpawnFollowingParticleWithAlpha(115, 0, &m_aRayTop[i], &m_aRayTop[i],
                                                              &m_aRayGround[i].x))
            p->m_pOwner = &m_bRayEnd;
        m_nStep = 1;
      } else if (m_nStep == 1 || m_nStep == 2) {
        Rays();
      }
      const VtgVector flare = TowardCamera(m_vMouth, 13.0f);
      // The rays are told to end first, at 0.55, and the ribbons at 0.7. Raising a byte reaches
      // all the particles that hold its address.
      if (phase > 0.55f) m_bRayEnd = 1;
      if (phase > 0.7f) m_bGlowEnd = 1;
      if (phase > 0.25f && phase < 0.8f)
        if (CTParticle* p = SpawnParticle(8, 52, &flare)) {
          // The alpha falls with the phase, from about 1.03 at 0.25 to 0.64 at 0.8.
          p->m_vColor = {1, 1, 1, 1.2f - 0.7f * phase};
          p->m_vScale = {40, 40, 40, p->m_vScale.w};
        }
      if (phase > 0.2f && phase < 0.7f && m_nTick8 % 16 == 0) GatedSe(143, 2, position);
      break;
    }
    case 35:
      // The points follow the hands until the throw. From step 2 they are the flying fires' own
      // positions and must not be overwritten.
      if (m_nStep < 2) {
        m_vRightHand = NodePoint(*this, m_nRightHand, 0, 60, 0);
        m_vLeftHand = NodePoint(*this, m_nLeftHand, 0, 60, 0);
      }
      if (m_nStep == 0) {
        m_pLeftFire = Effect(387, &m_vLeftHand, nullptr);
        m_pRightFire = Effect(387, &m_vRightHand, nullptr);
        m_nStep = 1;
      } else if (m_nStep == 1 && phase > 0.57f) {
        // Eight forward and eight down per frame, so the fires drop at 45 degrees along the
        // heading held at the moment of release.
        m_vAttack = {8 * std::cos(f), 8, 8 * std::sin(f), 0};
        m_nStep = 2;
      } else if (m_nStep == 2) {
        for (VtgVector* h : {&m_vLeftHand, &m_vRightHand}) h->x += m_vAttack.x, h->y += m_vAttack.y, h->z += m_vAttack.z;
        // A larger y is lower, so this is true once the fire has passed the floor. The left one
        // decides for both.
        if (m_vLeftHand.y > kArenaFloor) {
          // The pointers are dropped even when there is no manager to stop the effects, so neither
          // is used again.
          for (CTEffect** e : {&m_pLeftFire, &m_pRightFire}) {
            if (*e)
              if (CMEffectMng* mng = CMEffectMng::Get()) mng->StopEffect(*e);
            *e = nullptr;
          }
          if (CMEffectMng* mng = CMEffectMng::Get()) {
            mng->CreateEffectAt(390, m_vLeftHand);
            mng->CreateEffectAt(390, m_vRightHand);
          }
          m_nStep = 3;
        }
      }
      break;
    case 41:
      // The hand points and the direction are rewritten each frame, as the particles made in step
      // 0 were given their addresses.
      m_vRightHand = NodePoint(*this, m_nRightHand, 0, 60, 0);
      m_vLeftHand = NodePoint(*this, m_nLeftHand, 0, 60, 0);
      m_vAttack = ApplyMatrix(m_mHead, 20, 13, 0, 0);
      if (m_nStep == 0) {
        for (VtgVector* h : {&m_vLeftHand, &m_vRightHand})
          if (CTParticle* b = SpawnFollowingParticleWithAlpha(43, 80, h, h, &m_vAttack.x)) b->m_pOwner = this;
        PlayChannelSe(193, nullptr, 0);
        // Restarted so that sound 194, due at tick 100, is counted from the start of this attack.
        m_nTick = 0;
        m_nStep = 1;
      } else if (m_nStep == 1 && m_nTick == 100) {
        GatedSe(194, 2, position);
      }
      if (phase < 0.6f)
        m_aSeStop[0] = 3;
      else
        StopChannelSe(0);
      if (phase > 0.2f && phase < 0.6f)
        for (VtgVector* h : {&m_vLeftHand, &m_vRightHand}) streaks(h, {1.0f, 0.2f, 0.2f, 0});
      break;
    default:
      break;
  }
  // The wait uses m, read at the top, because the motion has been replaced by now. Motion 42 gives
  // 90 frames; the others give 30 to 44, half of 60 to 89.
  if (NextOnMotionEnd(*this, kFaceTarget, 7, 0.1f)) {
    m_cSense.m_nInterval = m == 42 ? 90 : uint16_t((GetRandom(30) + 60) / 2);
    m_bAttacking = 0;
    st.ScaleLights(1.0f);
  }
  return 0;
}

uint32_t CTBossBankou::StateBite() {
  const float phase = Phase(*this);
  const float f = HeadingOfYaw(Yaw(*this));
  // m_nHitDone is tested before AttackSphere, so once a bite has landed no further attack is made
  // and the beast is healed once per bite.
  if (phase > 0.2f && phase < 0.5f && m_nHitDone == 0 && AttackSphere(m_vMouth, 17, 2, 14.0f, nullptr)) {
    ++m_nHitDone;
    if (status) status->Heal(100);
    const VtgVector* eye = CameraEyePosition();
    actors::SpawnDamageNumber(100, 2, TowardCamera(position, 15.0f), 0, eye ? *eye : position);
  }
  if (phase > 0.28f && phase < 0.4f) {
    const float s = 2.0f + GetRandomFloat(1);
    if (CTParticle* p = SpawnParticleWithVelocity(108, 1, &m_vMouth, s * std::cos(f), 0, s * std::sin(f), 0)) {
      const float b = WrapAngle(f + kKindHalfPi);
      // Shifts the particle up to 0.2 to either side, along the bearing at right angles to its
      // flight.
      const float r = GetRandomFloat(0.4f) - 0.2f;
      p->m_vOffset = {r * std::cos(b), 0, r * std::sin(b), p->m_vOffset.w};
    }
    if (CTParticle* p = SpawnParticle(70, 2, &m_vMouth)) p->m_vColor = {1, 1, 1, 1};
  }
  if (m_nTick == 8) GatedSe(200, 2, position);
  EndAttackWithMotion();
  return 0;
}

uint32_t CTBossBankou::StateRoar() {
  StandardTurn();
  if (m_nTick == 20) GatedSe(147, 2, position);
  const float f = HeadingOfYaw(Yaw(*this));
  if (Phase(*this) > 0.15f) {
    // Here m_nStep counts frames from phase 0.15 on. The windows below overlap: 1 to 15, 11 to 31
    // and 21 to 33. The state must be entered with the count at zero.
    const uint16_t n = ++m_nStep;
    if (n >= 1 && n <= 15)
      for (int32_t i = 0; i < 2; ++i) {
        // 0.9 pi is 162 degrees from the heading. Together with the 100 units back, the point lies
        // about 140 behind the beast, 13 to one side and 120 above it, before the scatter.
        const float g = f + 0.9f * kKindPi;
        VtgVector at{position.x - 100 * std::cos(f) + 42 * std::cos(g), position.y - 120,
                     position.z - 100 * std::sin(f) + 42 * std::sin(g), 1};
        at.x += GetRandomFloat(20) - 10, at.y += GetRandomFloat(20) - 10, at.z += GetRandomFloat(20) - 10;
        if (CTParticle* p = SpawnParticle(106, 0, &at)) {
          p->m_vRotation.y = WrapAngle(f - kKindHalfPi);
          p->m_vVelocity.x = 0.12f;
          p->m_vColor = GetRandom(3) != 0
                            ? VtgVector{GetRandomFloat(0.1f), 0.2f + GetRandomFloat(0.8f), GetRandomFloat(0.1f), 0}
                            : VtgVector{0, 0, 0, 0};
        }
      }
    if (n >= 11 && n <= 31) {
      // A fan of 18 degrees to either side of the heading. Each particle then flies outward along
      // its own bearing.
      const float b = WrapAngle(f + GetRandomFloat(kKindPi / 5) - kKindPi / 10);
      const float r = 20 + GetRandomFloat(80);
      const VtgVector at{position.x - 30 * std::cos(f) + r * std::cos(b), position.y - 8,
                         position.z - 30 * std::sin(f) + r * std::sin(b), 1};
      SpawnParticleWithVelocity(107, 1, &at, 8 * std::cos(b), 0, 8 * std::sin(b), 0);
    }
    if (n >= 21 && n <= 33 && m_nHitDone == 0) {
      const VtgVector at{position.x + 30 * std::cos(f), position.y, position.z + 30 * std::sin(f), 1};
      // The value passed grows with the count, from 20.4 at frame 21 to 61.2 at frame 33. The
      // first hit ends the attempts.
      if (AttackSphere(at, 15, 1, float(n - 15) * 3.4f, nullptr)) ++m_nHitDone;
    }
  }
  EndAttackWithMotion();
  return 0;
}

// Back to facing the target once the attack's motion ends, the next choice
// 30 to 39 frames away.
void CTBossBankou::EndAttackWithMotion() {
  if (!MotionEnded(*this)) return;
  Blend(*this, 7, 1.0f, 0.1f);
  state = kFaceTarget;
  m_bAttacking = 0;
  m_cSense.m_nInterval = uint16_t((GetRandom(20) + 60) / 2);
}

}  // namespace enemies
