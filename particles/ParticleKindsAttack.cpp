/*
 * Moves and ends the particles that strike: a blade flying back to its owner, a lobbed fireball,
 * an explosion and a sword wave. Each update is a state machine on m_nPhase, where phase 0 does
 * setup at most and returns, and later phases move, attack and end the particle. What must last
 * between updates lives in the work area, whose bytes mean something different for each kind, so
 * the two helpers called from outside check the kind first. Blade, fireball and wave attack only
 * while m_pOwner is set; the explosion attacks as the player.
 */
#include "particles/ParticleKindsAttack.h"

#include <cmath>
#include <cstring>

#include "core/Random.h"
#include "iface/CMActorHits.h"
#include "iface/CMEffectMng.h"
#include "iface/CMSoundMng.h"
#include "math/MathUtil.h"
#include "particles/AreaAttacker.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTParticle.h"
#include "particles/ParticleKindBasics.h"
#include "particles/ParticleOwners.h"
#include "particles/ParticleSpawn.h"
#include "particles/ParticleWorld.h"

using namespace kindstep;

namespace {

// One bit with two meanings: on the blade it records that the catch has been prepared, on the
// explosion it holds back the ground flash and the final attack.
constexpr uint32_t kNearLatch = 0x4000;
constexpr uint32_t kConfirmButton = 64;

VtgQuat ToQuat(const VtgVector& v) { return {v.x, v.y, v.z, v.w}; }
VtgVector ToVector(const VtgQuat& q) { return {q.x, q.y, q.z, q.w}; }
VtgQuat AboutZ(float angle) { return {0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)}; }

// The effect a particle keeps, by handle.
struct EffectSlot {
  CTEffect* effect;
  uint32_t serial;
};
// The fireball keeps its age at byte 16 of the work area, right behind this slot, so a larger slot
// would overwrite the count.
static_assert(sizeof(EffectSlot) <= 16);

}  // namespace

// The returning blade. Work area: the arc midpoint, then the last target
// (flown to once the owner is forgotten).
void etpa_returnblade(CTParticleBase& p) {
  static const VtgQuat kFlat{0.707107f, 0.0f, 0.0f, 0.707107f};
  ParticleOwners* owners = GetParticleOwners();
  VtgVector& mid = *Work<VtgVector>(p, 0);
  VtgVector& target = *Work<VtgVector>(p, 16);
  if (p.m_nPhase == 0) {
    p.m_nPhase = 1;
    return;
  }
  if (p.m_pOwner) owners->BladePoint(p.m_pOwner, &target);
  if (p.m_nPhase == 1) {
    // With no owner from the start the target is the blade's own place: the distance is 0, below
    // 1.2 times the first speed of 0.2, and the blade ends in this same update.
    if (!p.m_pOwner) target = p.m_vPosition;
    p.m_vColor = {0.7f, 0.7f, 0.7f, 0.7f};
    p.m_vScale = {2.0f, 2.0f, 2.0f, p.m_vScale.w};
    p.m_nDrawKind = 16;
    // The blade's m_vVelocity is no vector: x holds the speed along the heading and y the angle by
    // which the heading swings off the target.
    p.m_vVelocity.x = 0.0f;
    p.m_fWork = 0.0f;
    p.m_vRotation = ToVector(kFlat);
    p.m_nFlags |= 0x200232;
    p.m_nPhase = 2;
    mid = {p.m_vPosition.x + (target.x - p.m_vPosition.x) * 0.5f, p.m_vPosition.y + (target.y - p.m_vPosition.y) * 0.5f,
           p.m_vPosition.z + (target.z - p.m_vPosition.z) * 0.5f, 1.0f};
    const CMParticleMngImp* mng = CMParticleMngImp::Instance();
    const VtgVector* eye = mng ? mng->GetEyePosition() : nullptr;
    const VtgVector* view = mng ? mng->GetViewDirection() : nullptr;
    if (p.m_pOwner && eye && view && (owners->HeldButtons(p.m_pOwner) & kConfirmButton) &&
        !GetParticleWorld()->AdhocPlay()) {
      // The camera's yaw turns its view onto +z: x is then across the view.
      const float yaw = std::atan2(view->x, view->z);
      const float vx = p.m_vPosition.x - eye->x, vz = p.m_vPosition.z - eye->z;
      const float across = vx * std::cos(-yaw) + vz * std::sin(-yaw);
      // The blade swings out on the side of the view it is already on. With the view along +z the
      // yaw is 0, so a blade 3 units to the -x side of the eye has across -3 and starts a quarter
      // turn off, at -pi/2.
      p.m_vVelocity.y = across < 0.0f ? -kPi * 0.5f : kPi * 0.5f;
      p.m_nCount = 1;
    } else {
      p.m_vVelocity.y = 0.0f;
      p.m_nCount = 0;
    }
    p.m_nCount2 = 0;
  }
  if (p.m_nPhase != 2) return;
  if (p.m_vScale.x < 14.0f) p.m_vScale.x += 0.4f, p.m_vScale.y += 0.4f, p.m_vScale.z += 0.4f;
  const float dx = target.x - p.m_vPosition.x, dy = target.y - p.m_vPosition.y, dz = target.z - p.m_vPosition.z;
  const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float hdist = std::sqrt(dx * dx + dz * dz);
  float& speed = p.m_vVelocity.x;
  float& side = p.m_vVelocity.y;
  if (speed < 18.0f) speed += 0.2f;
  // The swing halves in about 15 updates, so the path bends back until it points straight at the
  // target.
  side *= 0.955f;
  const float yaw = WrapAngle(std::atan2(dz, dx) + side);
  // Pitch is measured from +y, so level flight is pi/2, where the cosine below is 0 and the sine
  // 1. The swing adds up to about 0.15, which tips the path toward -y, that is upward.
  const float pitch = WrapAngle(std::atan2(hdist, dy) + std::fabs(side) * 0.1f);
  ++p.m_nCount2;
  if (p.m_nCount2 >= 17 && p.m_pOwner) {
    owners->SetAttack(p.m_pOwner, 4, 1);
    CMActorHits* hits = GetActorHits();
    void* weapon = owners->WeaponHitRecord(p.m_pOwner);
    if (hits && weapon) {
      CTActorAttack a{};
      std::memcpy(a.start, &p.m_vPosition, sizeof a.start);
      a.vector[3] = 5.0f;
      // The field named power carries a direction here, the blade's heading; the sword wave fills
      // it with an angle too.
      a.power = yaw;
      a.kind = 10;
      a.extraByte = 2;
      hits->AttackSphere(weapon, owners->Side(p.m_pOwner) == 1 ? 0x100C8Bu : 0x100C78u, a);
    }
  }
  if (hdist > 5.0f && p.m_nCount2 % 5 == 0) Se3D(45, p.m_vPosition);
  p.m_vPosition.x += speed * std::cos(yaw) * std::sin(pitch);
  p.m_vPosition.y += speed * std::cos(pitch);
  p.m_vPosition.z += speed * std::sin(yaw) * std::sin(pitch);
  p.m_fWork = WrapAngle(p.m_fWork - 2.3f);
  VtgQuat base = kFlat;
  if (p.m_nCount) {
    VtgVector toward{p.m_vPosition.x - mid.x, p.m_vPosition.y - mid.y, p.m_vPosition.z - mid.z, 0.0f};
    VtgQuat q, turned;
    MakeQuatFromDirection(&q, &toward, 0.0f);
    VtgQuat__Mul(&turned, &q, &kFlat);
    // A swing above 0.25 tilts the blade halfway toward its path; below that the share shrinks
    // with it, so 0.1 gives 0.2, and the blade levels out as it comes home.
    VtgQuat__Slerp(&base, &kFlat, &turned, std::fmin(std::fabs(2.0f * side), 0.5f));
  }
  const VtgQuat spin = AboutZ(-p.m_fWork);
  VtgQuat r;
  VtgQuat__Mul(&r, &base, &spin);
  p.m_vRotation = ToVector(r);
  // About 19 updates of flight ahead at the present speed, 342 units at 18. The latch makes this
  // happen once, although the distance stays below the limit from here on.
  if (dist < speed * 19.0f && !(p.m_nFlags & kNearLatch)) {
    p.m_nFlags |= kNearLatch;
    if (p.m_pOwner) owners->PrepareBladeCatch(p.m_pOwner);
  }
  // The distance was taken before this update's move. The limit is a little more than one step,
  // 21.6 units at speed 18, so that the blade is caught before it can fly past and circle back.
  if (dist < speed * 1.2f) {
    End(p);
    if (p.m_pOwner) owners->CatchReturningBlade(p.m_pOwner);
  }
}

void etpa_nodraw(CTParticleBase&) {}

// Drops the travelling effect if its handle still names a live one. Emptying the slot at the end
// makes a second call do nothing.
void ReleaseFireballEffect(CTParticleBase& p) {
  if (p.m_nKind != 41) return;
  EffectSlot& fly = *Work<EffectSlot>(p, 0);
  CMEffectMng* fx = CMEffectMng::Get();
  if (fx && fly.effect && fx->IsAlive({fly.effect, fly.serial})) {
    // The points go first, while the effect is known to be alive: stopping it need not remove it
    // at once, and it would go on reading the particle. The size covers the whole slot, so a point
    // at any field is found.
    fx->DetachPointsIn(&p, sizeof(CTParticle));
    fx->StopEffect(fly.effect);
  }
  fly = {};
}

void SetParticleAttackMask(CTParticleBase& p, uint32_t mask) {
  // The mask must be set by the wave's creator, since the wave's own update only reads it. For
  // other kinds these bytes belong to something else, so the call is ignored.
  if (p.m_nKind == 60) std::memcpy(p.m_aWork + kSwordWaveMaskOffset, &mask, sizeof mask);
}

// The fireball. The travelling effect's handle lives in the work area (the
// alpha source is never read as one here); the update count beside it.
void etpa_fireball(CTParticleBase& p) {
  EffectSlot& fly = *Work<EffectSlot>(p, 0);
  uint16_t& age = *Work<uint16_t>(p, 16);
  if (p.m_nPhase == 0) return StartLobbedBall(p, 0x428);
  CMEffectMng* fx = CMEffectMng::Get();
  if (p.m_nPhase == 1) {
    fly = {};
    age = 0;
    if (fx)
      if (CTEffect* e = fx->CreateEffect(85, &p.m_vPosition, 0)) fly = {e, e->GetSerial()};
    p.m_nPhase = 2;
  }
  if (p.m_nPhase != 2) return;
  // The flying effect follows the ball's position by address: it must not
  // follow the particle's memory once the particle is reused.
  auto stopFlying = [&] { ReleaseFireballEffect(p); };
  // The handle is released before the particle ends. End only clears the flags, so the position
  // can still be read for the sound.
  auto burst = [&] {
    stopFlying();
    if (fx) fx->CreateEffectAt(86, p.m_vPosition);
    End(p);
    Se3D(123, p.m_vPosition);
  };
  p.m_vPosition.x += p.m_vVelocity.x, p.m_vPosition.y += p.m_vVelocity.y;
  p.m_vPosition.z += p.m_vVelocity.z, p.m_vPosition.w += p.m_vVelocity.w;
  p.m_vVelocity.y += 0.02f;
  AreaAttacker* attacker = GetAreaAttacker();
  if (p.m_pOwner && attacker->AttackSphere(p.m_pOwner, p.m_vPosition, 7, 4, 3.0f, 0)) {
    burst();
    return;
  }
  const VtgVector along{p.m_vVelocity.x, p.m_vVelocity.y, p.m_vVelocity.z, 0.0f};
  // Looks one step ahead, with the velocity the next update will use, so the ball bursts in front
  // of a surface and not behind it. The attack is then made with 15 in place of the 3 of a direct
  // hit.
  if (GetParticleWorld()->MapSegmentHit(p.m_vPosition, along, 0x74F04000u)) {
    if (p.m_pOwner) attacker->AttackSphere(p.m_pOwner, p.m_vPosition, 7, 4, 15.0f, 0);
    burst();
    return;
  }
  // One that misses everything would otherwise fly and query for ever.
  if (++age >= kFireballLife) {
    // Running out of time is a quiet end: no burst effect, no sound and no attack, but the
    // travelling effect must still be let go.
    stopFlying();
    End(p);
  }
}

namespace {

void ExplosionPuff(const VtgVector& at) {
  if (CTParticle* c = SpawnParticle(36, 1, &at)) {
    c->m_nFlags &= ~0x20u;
    c->m_vColor = {0.4f, 0.4f, 0.4f, 1.0f};
  }
}

void ExplosionPuffs(const CTParticleBase& p, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const VtgVector at{p.m_vPosition.x + Rand(8.0f) - 4.0f, p.m_vPosition.y, p.m_vPosition.z + Rand(8.0f) - 4.0f,
                       p.m_vPosition.w};
    ExplosionPuff(at);
  }
}

// Mode 3 widens the blast before the attack: at scale 1 it reaches 18 * 1.3 = 23.4. With the latch
// set the attack is left out, but the particle ends all the same.
void ExplosionFinal(CTParticleBase& p) {
  const int32_t kind = p.GetWorkWord(kExplosionAttackKind), mode = p.GetWorkWord(kExplosionMode);
  if (mode == 3) p.m_vScale.x *= 1.3f;
  if (!(p.m_nFlags & kNearLatch))
    GetParticleWorld()->AttackSphereAsPlayer(p.m_vPosition, p.GetWorkWord(kExplosionValue), kind, mode,
                                             18.0f * p.m_vScale.x);
  End(p);
}

}  // namespace

void etpa_explosion(CTParticleBase& p) {
  const int32_t mode = p.GetWorkWord(kExplosionMode);
  const float s = p.m_vScale.x;
  switch (p.m_nPhase) {
    case 0:
      // These are defaults only: the update returns at once, so values written to the particle
      // before the next update take their place.
      p.m_nPhase = 1;
      p.SetWorkWord(kExplosionValue, 3);
      p.SetWorkWord(kExplosionMode, 4);
      p.SetWorkWord(kExplosionAttackKind, 4);
      p.m_vColor = {1.0f, 0.6f, 0.3f, 1.0f};
      p.m_vScale.x = 1.0f;
      return;
    case 1: {
      if (CTParticle* crown = SpawnParticle(39, 36, &p.m_vPosition)) {
        crown->m_vScale = {1.6f * s, 1.8f * s, 1.6f * s, crown->m_vScale.w};
        crown->m_vColor = p.m_vColor;
        crown->m_vVelocity.w = 0.0f;
      }
      if (mode == 4) {
        GetParticleWorld()->ShakeCamera(2.5f, 0.0f, 1.0f);
        if (!(p.m_nFlags & kNearLatch))
          if (CTParticle* flash = SpawnParticle(69, 49, &p.m_vPosition))
            flash->m_vScale = {2.0f, 2.0f, 2.0f, flash->m_vScale.w};
      }
      // Value 7 strikes on this very update and ends, without smoke and whatever the latch says;
      // other values strike two updates later, in phase 3.
      if (p.GetWorkWord(kExplosionValue) == 7) {
        GetParticleWorld()->AttackSphereAsPlayer(p.m_vPosition, 7, p.GetWorkWord(kExplosionAttackKind), mode,
                                                 18.0f * s);
        End(p);
        return;
      }
      if (mode == 4)
        for (int32_t i = 0; i < 4; ++i) {
          const float a = RandomAngle(), r = Rand(2.0f) + 2.0f;
          const VtgVector at{p.m_vPosition.x + r * std::cos(a), p.m_vPosition.y, p.m_vPosition.z + r * std::sin(a),
                             p.m_vPosition.w};
          if (CTParticle* c = SpawnParticleWithVelocity(36, 1, &at, 0.3f * r * std::cos(a), -1.2f - Rand(1.5f),
                                                        0.3f * r * std::sin(a), 0.0f)) {
            c->m_nFlags &= ~0x20u;
            c->m_vColor = {0.4f, 0.4f, 0.4f, 1.0f};
          }
        }
      p.m_nPhase = 2;
      return;
    }
    case 2: {
      VtgVector at = p.m_vPosition;
      at.y -= mode == 4 ? 1.5f : 0.7f;
      for (int32_t i = 0; i < 20; ++i) {
        // Twenty puffs 18 degrees apart, from -pi round to just short of pi, each leaving outward
        // at speed s.
        const float a = 2.0f * kPi * float(i) * 0.05f - kPi;
        if (CTParticle* c = SpawnParticleWithVelocity(52, 1, &at, s * std::cos(a), -0.05f - Rand(0.1f),
                                                      s * std::sin(a), 0.0f))
          c->m_vScale.x = c->m_vScale.y = 5.0f * s;
      }
      ExplosionPuffs(p, 5);
      p.m_nPhase = 3;
      return;
    }
    case 3:
      ExplosionPuffs(p, 5);
      ExplosionFinal(p);
      return;
    case 4:
      ExplosionFinal(p);
      return;
    default:
      return;
  }
}

// The sword wave. Work area: the draw basis (own-basis flag), then the base
// orientation, then the ray mask its creator sets.
void etpa_swordwave(CTParticleBase& p) {
  VtgMatrix& basis = *Work<VtgMatrix>(p, 0);
  // The base orientation lies 16 bytes past the mask, so writing the mask's single word does not
  // touch it.
  VtgVector& baseRotation = *Work<VtgVector>(p, kSwordWaveMaskOffset + 16);
  const uint32_t mask = *Work<uint32_t>(p, kSwordWaveMaskOffset);
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x08300032;
    p.m_vColor = {0.7f, 0.49f, 0.21f, 0.0f};
    p.m_fWork = 3.0f;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase == 1) {
    p.m_nPhase = 2;
    // Taken before the first roll below. The picture rolls on from m_vRotation, while the attack
    // arc is built from this copy and keeps its tilt.
    baseRotation = p.m_vRotation;
  }
  if (p.m_nPhase != 2 && p.m_nPhase != 3) return;
  ParticleOwners* owners = GetParticleOwners();
  if (p.m_nPhase == 3 && p.m_pOwner && !owners->HasStatus(p.m_pOwner)) {
    End(p);
    return;
  }
  const VtgQuat rotation = ToQuat(p.m_vRotation), spin = AboutZ(p.m_vScale.w);
  VtgQuat turned;
  VtgQuat__Mul(&turned, &rotation, &spin);
  p.m_vRotation = ToVector(turned);
  // The roll per update dies away, adding up to about 4.5 times its first value. The growth below
  // does the same: from 3 at 0.84 a step it adds at most 18.75 to the scale.
  p.m_vScale.w *= 0.78f;
  p.m_vScale.x += p.m_fWork, p.m_vScale.y += p.m_fWork, p.m_vScale.z += p.m_fWork;
  p.m_fWork *= 0.84f;
  p.m_vVelocity.x *= 0.95f, p.m_vVelocity.y *= 0.95f, p.m_vVelocity.z *= 0.95f;
  p.m_vPosition.x += p.m_vVelocity.x, p.m_vPosition.y += p.m_vVelocity.y;
  p.m_vPosition.z += p.m_vVelocity.z, p.m_vPosition.w += p.m_vVelocity.w;
  QuatToMatrix(&basis, &turned);
  VtgMath__MtxScale(&basis, &basis, &p.m_vScale);
  if (p.m_nPhase == 2) {
    // From 0 the alpha goes 0.4, 0.8, 1.2, and the update after that only changes the phase. The
    // fade then starts from 1.2, so the wave attacks for eight or nine updates before its alpha is
    // below 0.3.
    if (p.m_vColor.w < 1.0f)
      p.m_vColor.w += 0.4f;
    else
      p.m_nPhase = 3;
  } else {
    p.m_vColor.w -= 0.1f;
    if (p.m_vColor.w <= 0.0f) {
      End(p);
      return;
    }
    CMActorHits* hits = GetActorHits();
    void* weapon = p.m_pOwner ? owners->WeaponHitRecord(p.m_pOwner) : nullptr;
    if (p.m_vColor.w >= 0.3f && p.m_pOwner && !(p.m_nFlags & PF_NOCULL)) {
      const VtgQuat base = ToQuat(baseRotation);
      VtgMatrix h;
      QuatToMatrix(&h, &base);
      VtgMath__MtxScale(&h, &h, &p.m_vScale);
      h.col[3] = {p.m_vPosition.x, p.m_vPosition.y, p.m_vPosition.z, 1.0f};
      // Paired with RestoreAttack below; a new way out between the two would leave the owner with
      // the wave's attack.
      owners->SetAttack(p.m_pOwner, 0, 0);
      // Half a circle of radius 0.4 in steps of 45 degrees, 0.28 being 0.4 times the cosine of 45.
      // The matrix scales it with the wave: at scale 20 the radius is 8.
      static const float kArc[5][2] = {{0.4f, 0.0f}, {0.28f, 0.28f}, {0.0f, 0.4f}, {-0.28f, 0.28f}, {-0.4f, 0.0f}};
      VtgVector points[5];
      for (int32_t i = 0; i < 5; ++i) {
        const VtgVector local{kArc[i][0], kArc[i][1], 0.0f, 1.0f};
        VtgMath__MtxApplyVec4(&points[i], &h, &local);
      }
      const float angle = WrapAngle(-kPi * 0.5f - owners->Yaw(p.m_pOwner));
      // The last segment, P4 to P3, is left untested as the wave always was.
      for (int32_t i = 1; i <= 3 && hits && weapon; ++i) {
        CTActorAttack a{};
        a.start[0] = points[i].x, a.start[1] = points[i].y, a.start[2] = points[i].z, a.start[3] = 0.0f;
        a.vector[0] = points[i - 1].x - points[i].x, a.vector[1] = points[i - 1].y - points[i].y;
        a.vector[2] = points[i - 1].z - points[i].z, a.vector[3] = 0.0f;
        a.power = angle;
        a.kind = 26;
        a.extraByte = 0;
        hits->AttackCapsule(weapon, mask, a);
      }
      owners->RestoreAttack(p.m_pOwner);
    }
  }
  // A culled wave ends here, after this update's attack; in ad hoc play it lives on and keeps
  // attacking out of view.
  if ((p.m_nFlags & PF_CULLED) && !GetParticleWorld()->AdhocPlay()) End(p);
}
