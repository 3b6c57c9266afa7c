/*
 * Steps the light streaks, lightning arcs, flickering beam and hanging drop, one function call per
 * particle and update, with m_nPhase choosing what happens. Phase 0 fills the fields through
 * shared starters, and later phases move the head, feed its position to the particle's point chain
 * and then brighten or fade it. Fields are reused freely: radius, speed, angle, progress and
 * lifetime sit in spare lanes of scale, velocity and rotation, and m_pOwner may be a matrix or a
 * stop byte depending on the kind. Arc holders also spawn a second particle that reads the
 * holder's fields by address.
 */
#include "particles/ParticleKindsStreak.h"

#include <cmath>
#include <cstring>

#include "core/PowerState.h"
#include "core/Random.h"
#include "math/CTPointChain.h"
#include "math/MathUtil.h"
#include "particles/CTParticle.h"
#include "particles/ParticleKindBasics.h"
#include "particles/EnemySpawner.h"
#include "particles/ParticleKindsLightning.h"
#include "particles/ParticleRibbon.h"
#include "particles/ParticleSpawn.h"
#include "particles/ParticleWorld.h"

using namespace kindstep;

namespace {

// Below zero, not at it.
bool FadeBelowZero(CTParticleBase& p, float step) {
  // Alpha 0.25 with a step of 0.1 goes 0.15, 0.05, -0.05 and ends on the third call; landing
  // exactly on 0 lives one update more.
  p.m_vColor.w -= step;
  if (p.m_vColor.w >= 0.0f) return false;
  End(p);
  return true;
}

// w weights the translation column: 1 transforms a point, 0 only turns and scales an offset. The
// result's own w is 1 either way.
VtgVector Apply(const VtgMatrix& m, float x, float y, float z, float w) {
  return {m.col[0].x * x + m.col[1].x * y + m.col[2].x * z + m.col[3].x * w,
          m.col[0].y * x + m.col[1].y * y + m.col[2].y * z + m.col[3].y * w,
          m.col[0].z * x + m.col[1].z * y + m.col[2].z * z + m.col[3].z * w, 1.0f};
}

// The owner's matrix, the identity without an owner.
VtgMatrix OwnerFrame(const CTParticleBase& p) {
  VtgMatrix m;
  // The owner must begin with a matrix, as its first bytes are copied as one. Kinds that use
  // m_pOwner for something else must not call this.
  if (p.m_pOwner)
    std::memcpy(&m, p.m_pOwner, sizeof m);
  else
    VtgMath__MtxIdentity(&m);
  return m;
}

// The two streaks that spiral in keep their radius, speed and angle in spare
// lanes of the scale, velocity and rotation.
struct SpiralLanes {
  float& r;
  float& speed;
  float& angle;
};
// The members are references, so a caller that unpacks them with auto [r, speed, angle] writes
// straight into the particle.
SpiralLanes Spiral(CTParticleBase& p) { return {p.m_vScale.w, p.m_vVelocity.w, p.m_vRotation.x}; }
struct SpiralLook {
  uint32_t flags;
  uint8_t drawKind;
  float width;
};
// Both start white and unseen, at their radius and speed from a random angle.
void StartSpiral(CTParticleBase& p, const SpiralLook& look, float radius, float speed) {
  auto [r, v, angle] = Spiral(p);
  p.m_nFlags |= look.flags;
  p.m_nDrawKind = look.drawKind;
  p.m_vScale.x = look.width;
  p.m_vColor = {1.0f, 1.0f, 1.0f, 0.0f};
  p.m_nCount = 0;
  r = radius;
  v = speed;
  angle = RandomAngle();
  p.m_nPhase = 1;
}

// The streaks that trail a chain start alike: white at the given alpha,
// their chain of points a unit apart, the count at 0.
void StartTrailStreak(CTParticleBase& p, uint8_t drawKind, float alpha, int32_t points, float width) {
  p.m_nFlags |= 0x138;
  p.m_nDrawKind = drawKind;
  p.m_vColor = {1.0f, 1.0f, 1.0f, alpha};
  MakeParticleChain(p, &p.m_vPosition, points, 1.0f, 0.0f, 1);
  p.m_vScale.x = width;
  p.m_nCount = 0;
  p.m_nPhase = 1;
}

// The arc of a holder: from its own position to the followed point, its
// flash alpha 1.3 times the holder's, ending with the holder.
CTParticle* HolderArc(CTParticleBase& holder, const VtgVector& at, const VtgVector* to) {
  // The arc is given the addresses of the target point and of the holder's alpha, both inside the
  // holder in the uses here, so it must not outlive the holder; WatchArcHolder ties the two.
  // Callers have to cope with null when no particle could be spawned.
  CTParticle* arc = SpawnFollowingParticleWithAlpha(50, 43, &at, to, &holder.m_vColor.w);
  if (!arc) return nullptr;
  arc->m_nFlags |= 0x4000;
  arc->m_vColor.w = 0.0f;
  WatchArcHolder(*arc, holder);
  return arc;
}

}  // namespace

void etpa_sparkstreak(CTParticleBase& p) {
  auto step = [&] {
    Move(p);
    p.m_vVelocity.y += 0.16f;
    UpdateChain(p);
    // Damping comes after gravity, so the fall speed settles at 1.44, where (1.44 + 0.16) x 0.9 is
    // 1.44 again.
    p.m_vVelocity.x *= 0.9f, p.m_vVelocity.y *= 0.9f, p.m_vVelocity.z *= 0.9f;
  };
  switch (p.m_nPhase) {
    case 0:
      return StartTrailStreak(p, 72, 1.0f, 7, 0.5f);
    case 1:
      // Phase 1 steps once and falls through to a second step, so the trail already has some
      // length in the update that first shows it.
      step();
      p.m_nPhase = 2;
      [[fallthrough]];
    case 2:
      p.m_nFlags |= PF_VISIBLE;
      step();
      // The count rises before the test, so the fade begins on the tenth visible update, not after
      // it.
      if (p.m_nCount < 10) ++p.m_nCount;
      if (p.m_nCount >= 10) FadeOut(p, 0.1f);
      return;
    default:
      return;
  }
}

void etpa_fallingstreak(CTParticleBase& p) {
  if (p.m_nPhase == 0) return StartTrailStreak(p, 83, 0.0f, 16, 3.0f);
  if (p.m_nPhase != 1) return;
  p.m_nFlags |= PF_VISIBLE;
  Move(p);
  p.m_vVelocity.x *= 0.87f, p.m_vVelocity.z *= 0.87f;
  // Not damped, unlike x and z, so the streak keeps gaining speed towards negative y, which is
  // upwards here: the hanging drop falls with y increasing.
  p.m_vVelocity.y -= 0.6f;
  UpdateChain(p);
  if (p.m_nCount < 255) ++p.m_nCount;
  // Fifteen updates of 0.06 bring alpha to 0.9; from the sixteenth on the streak fades.
  if (p.m_nCount < 16) {
    if (p.m_vColor.w < 1.0f) p.m_vColor.w += 0.06f;
  } else {
    FadeOut(p, 0.1f);
  }
}

void etpa_homingspiral(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    StartTrailStreak(p, 83, 0.0f, 16, 3.0f);
    // The heading starts 18 degrees off the target, to a random side. The error shrinks by a tenth
    // each update, so the path curves in and then straightens.
    p.m_vRotation.y = (GetRandom(0) & 1) ? -kPi / 10.0f : kPi / 10.0f;
    return;
  }
  if (p.m_nPhase != 1) return;
  // Without a target the distance is 0, so the streak goes straight to the fading branch.
  const VtgVector t = p.m_pFollow ? *p.m_pFollow : p.m_vPosition;
  const float dx = t.x - p.m_vPosition.x, dy = t.y - p.m_vPosition.y;
  const float heading = WrapAngle(std::atan2(dy, dx) + p.m_vRotation.y);
  const float distance = std::sqrt(dx * dx + dy * dy);
  const float r = distance * 0.5f;
  // The speed depends on half the distance: 24 at 200 units, down to 9 at the target, so it slows
  // but does not stall on the way. Movement is in x and y alone.
  const float speed = (r + 60.0f) * 0.15f;
  p.m_vVelocity = {std::cos(heading) * speed, std::sin(heading) * speed, 0.0f, p.m_vVelocity.w};
  Move(p);
  UpdateChain(p);
  // The width starts to shrink from 3 when the target is less than 6 units away and stops at 1.5.
  p.m_vScale.x = std::fmax(1.5f, std::fmin(3.0f, r));
  p.m_vRotation.y *= 0.9f;
  p.m_nFlags |= PF_VISIBLE;
  if (p.m_nCount < 255) ++p.m_nCount;
  if (distance >= 30.0f) {
    if (p.m_vColor.w <= 1.0f) p.m_vColor.w += 0.2f;
  } else {
    FadeOut(p, 0.1f);
  }
}

// The two arcs ride in m_pFollow and m_pAlphaSource, as particles.
void etpa_orbitarcs(CTParticleBase& p) {
  float& radius = p.m_vVelocity.x;
  switch (p.m_nPhase) {
    case 0: {
      // m_vOffset is the far end of both arcs. They hold its address, so moving it at the end of
      // each update swings them round the holder.
      p.m_vOffset = p.m_vPosition;
      CTParticle* a = HolderArc(p, p.m_vPosition, &p.m_vOffset);
      CTParticle* b = HolderArc(p, p.m_vPosition, &p.m_vOffset);
      p.m_pFollow = a ? &a->m_vPosition : nullptr;
      p.m_pAlphaSource = b ? &b->m_vColor.w : nullptr;
      radius = 0.0f;
      p.m_nCount = 0;
      p.m_vColor.w = 0.0f;
      p.m_nPhase = 1;
      break;
    }
    case 1:
      // Closes a tenth of the gap each update: 10, 19, 27.1 and on towards 100.
      radius += (100.0f - radius) * 0.1f;
      p.m_vColor.w += 0.05f;
      if (p.m_vColor.w > 1.0f) p.m_vColor.w = 1.0f, p.m_nPhase = 2;
      break;
    case 2:
      // The count is compared before it rises, so the full radius is held for 42 updates before
      // the arcs draw in.
      if (p.m_nCount++ == 41) p.m_nPhase = 3;
      break;
    case 3:
      radius += (3.0f - radius) * 0.07f;
      p.m_vColor.w -= 0.1f;
      // Phase 4 falls to the default case, which ends the holder one update later.
      if (p.m_vColor.w <= 0.0f) p.m_nPhase = 4;
      break;
    default:
      // Its arcs watch its flags and end with it.
      End(p);
      return;
  }
  float& angle = p.m_vRotation.z;
  // At 0.01 radians an update a full turn would take about 628 updates.
  angle = WrapAngle(angle + 0.01f);
  p.m_vOffset.x = p.m_vPosition.x + std::cos(angle) * radius;
  p.m_vOffset.y = p.m_vPosition.y + std::sin(angle) * radius;
}

namespace {

// The rope's per-point radii (25), kept in the work area.
float* DropRadii(CTParticleBase& p) { return reinterpret_cast<float*>(p.m_aWork); }

}  // namespace

void etpa_hangingdrop(CTParticleBase& p) {
  switch (p.m_nPhase) {
    case 0: {
      p.m_nFlags |= 0x1A;
      p.m_vColor = {1.0f, 1.0f, 1.0f, 0.0f};
      p.m_nDrawKind = 90;
      CTPointChain* rope = MakeParticleChain(p, &p.m_vPosition, 25, 0.4f, 0.2f, 0);
      rope->damping = 0.81f;
      // The rope tapers from 0.234 at the head to 0.018 at its last point. While the drop hangs,
      // phase 1 rebuilds the radii from scale.x, so a size changed from outside takes effect at
      // once.
      for (int32_t i = 0; i < 25; ++i) DropRadii(p)[i] = float(26 - i) * 0.009f;
      p.m_vScale.x = 0.5f;
      // The particle owns this buffer, so an earlier one is released before it is replaced;
      // deleting null does nothing.
      delete[] p.m_pBuffer;
      p.m_pBuffer = new uint8_t[40 * sizeof(VtgVector)];
      auto* uv = reinterpret_cast<VtgVector*>(p.m_pBuffer);
      // Two texture points per row, left and right. Dividing by 19 puts the first of the 20 rows
      // at 0 and the last exactly at 1.
      for (int32_t i = 0; i < 20; ++i) {
        uv[2 * i] = {0.01f, float(i) / 19.0f, 1.0f, 1.0f};
        uv[2 * i + 1] = {0.99f, float(i) / 19.0f, 1.0f, 1.0f};
      }
      p.m_nCount = 0;
      p.m_nPhase = 1;
      return;
    }
    case 1: {
      for (int32_t i = 0; i < 25; ++i) DropRadii(p)[i] = float(26 - i) * p.m_vScale.x * 0.009f;
      const VtgVector t = p.m_pFollow ? *p.m_pFollow : p.m_vPosition;
      // The velocity is how far the followed point moved this update, so a drop released while
      // swinging keeps its sideways speed.
      p.m_vVelocity = {t.x - p.m_vPosition.x, t.y - p.m_vPosition.y, t.z - p.m_vPosition.z, p.m_vVelocity.w};
      p.m_vPosition = t;
      UpdateChain(p);
      if (p.m_vColor.w < 0.8f) p.m_vColor.w += 0.02f;
      // The setup clears m_nCount and nothing here raises it: the release signal comes from
      // outside. The vertical speed is zeroed so that the fall starts from rest.
      if (p.m_nCount) {
        p.m_vVelocity.y = 0.0f;
        p.m_nPhase = 2;
      }
      return;
    }
    case 2: {
      // A console suspending holds the drop where it is.
      if (g_powerState.suspendState.load() != 0) return;
      Move(p);
      UpdateChain(p);
      p.m_vVelocity.y += 0.05f;
      // Starting the query 10 above the head still finds ground that the head has already sunk a
      // little way into.
      VtgVector from = p.m_vPosition;
      from.y -= 10.0f;
      ParticleGroundHit ground;
      if (!GetParticleWorld()->GroundBelow(from, false, &ground)) {
        End(p);
        return;
      }
      const CTPointChain* rope = p.m_pTrail;
      // The landing waits until the eleventh rope point is below the ground, so the rope has
      // partly sunk in before the splash. The count test keeps that index valid.
      if (!rope || rope->count <= 10 || !(ground.point.y < rope->positions[10].y)) return;
      // The size is still read below, so the splash relies on End leaving the particle's fields in
      // place.
      End(p);
      const VtgColor splash{0.7f, 0.3f, 0.5f, 0.7f};
      const float s = p.m_vScale.x * 0.12f;
      if (CTParticle* c = SpawnParticle(39, 36, &ground.point)) {
        c->m_vScale = {s, s, s, c->m_vScale.w};
        c->m_vColor = {splash.r, splash.g, splash.b, splash.a};
      }
      // The setup size is 0.5, so a drop lands as an enemy only if it has been enlarged to 3 or
      // more.
      if (p.m_vScale.x >= 3.0f) {
        const VtgVector at{ground.point.x, ground.point.y - 2.0f, ground.point.z, 1.0f};
        GetEnemySpawner()->SpawnEnemyAt(kHangingDropEnemy, at, 0.0f);
      }
      // Eight droplets, scattered up to 1 unit sideways and 3 upwards, leave with an upward speed
      // between 0.1 and 0.4.
      for (int32_t i = 0; i < 8; ++i) {
        const VtgVector at{ground.point.x + Rand(2.0f) - 1.0f, ground.point.y - Rand(3.0f),
                           ground.point.z + Rand(2.0f) - 1.0f, 1.0f};
        if (CTParticle* d = SpawnParticle(36, 1, &at)) {
          d->m_vColor = {splash.r, splash.g, splash.b, splash.a};
          d->m_vVelocity.y = Rand(0.3f) - 0.4f;
          d->m_nFlags &= ~0x20u;
        }
      }
      return;
    }
    default:
      return;
  }
}

void etpa_chargespiral(CTParticleBase& p) {
  auto [r, speed, angle] = Spiral(p);
  if (p.m_nPhase == 0) return StartSpiral(p, {0x00200118, 83, 3.0f}, 650.0f, 0.0f);
  if (p.m_nPhase != 1) return;
  p.m_nFlags |= PF_VISIBLE;
  const VtgMatrix m = OwnerFrame(p);
  // The circle lies in the owner's x-y plane and its z shrinks with the radius, so the streak
  // closes in along a cone from z = 580 at radius 650 to z = 60 at the centre.
  p.m_vPosition = Apply(m, std::cos(angle) * r, std::sin(angle) * r, r * 0.8f + 60.0f, 1.0f);
  // Made here and not in the setup, so that the chain starts on the spiral instead of stretching
  // from the spawn position.
  if (!p.m_pTrail) MakeParticleChain(p, &p.m_vPosition, 16, 2.5f, 0.0f, GetRandom(2) ? 1 : 0);
  // The cap of 5 holds down to a radius of about 185; the streak then narrows to 2.6 at the
  // centre.
  p.m_vScale.x = std::fmin((r + 200.0f) * 0.013f, 5.0f);
  r = std::fmax(r - speed, 0.0f);
  angle = WrapAngle(angle + speed * 0.005f);
  speed += 1.5f;
  UpdateChain(p);
  // The speed gains 1.5 an update from 0, which takes the radius to 162.5 on update 26 and 123.5
  // on update 27. So 17 updates pass unseen, nine brighten, and the fade starts on the 27th.
  if (p.m_nCount < 17) {
    ++p.m_nCount;
  } else if (r > 150.0f) {
    p.m_vColor.w = std::fmin(p.m_vColor.w + 0.15f, 1.0f);
  } else {
    FadeBelowZero(p, 0.1f);
  }
}

void etpa_arcshot(CTParticleBase& p) {
  float& t = p.m_vVelocity.x;
  float& step = p.m_vVelocity.w;
  switch (p.m_nPhase) {
    case 0:
      StartRopeKind(p, {35, 4.0f, 1.0f}, &p.m_vPosition, 8, 2.0f);
      t = 0.0f;
      p.m_vOffset = p.m_vPosition;
      p.m_nPhase = 1;
      return;
    case 1: {
      const VtgVector target = p.m_pFollow ? *p.m_pFollow : p.m_vPosition;
      const double dx = target.x - p.m_vPosition.x, dy = target.y - p.m_vPosition.y, dz = target.z - p.m_vPosition.z;
      // The cap on the distance keeps the step positive, as the formula reaches 0 at about 333
      // units and the shot would not arrive. At distance 0 the step is 0.04, or 25 updates of
      // flight; at 200 and beyond it is 0.016, or 63.
      const double d = std::fmin(std::sqrt(dx * dx + dy * dy + dz * dz), 200.0);
      step = float((1000.0 - 3.0 * d) * 0.00004);
      p.m_nPhase = 2;
      [[fallthrough]];
    }
    case 2: {
      // Read again on each update, so the shot bends after a moving target, though its pace was
      // fixed at launch.
      const VtgVector target = p.m_pFollow ? *p.m_pFollow : p.m_vOffset;
      t += step;
      const VtgVector& s = p.m_vOffset;
      p.m_vPosition = {s.x * (1.0f - t) + target.x * t, 0.0f, s.z * (1.0f - t) + target.z * t, p.m_vPosition.w};
      // The height ignores both end points: 19 at the start, -16 half way and 9 on arrival, with
      // negative y being up.
      p.m_vPosition.y = 19.0f - 30.0f * std::sin(kPi * t) - 10.0f * t;
      for (int32_t i = 0; i < 4; ++i)
        if (CTParticle* spark = SpawnParticle(70, 2, &p.m_vPosition)) spark->m_vColor = p.m_vColor;
      p.m_nFlags |= PF_VISIBLE;
      UpdateChain(p);
      if (t >= 1.0f) End(p);
      return;
    }
    default:
      return;
  }
}

void etpa_gatherstreak(CTParticleBase& p) {
  auto [r, speed, angle] = Spiral(p);
  if (p.m_nPhase == 0) return StartSpiral(p, {0x13A, 101, 5.0f}, Rand(200.0f) + 600.0f, 10.0f);
  if (p.m_nPhase != 1) return;
  p.m_nFlags |= PF_VISIBLE;
  const VtgMatrix m = OwnerFrame(p);
  const VtgVector t = p.m_pFollow ? *p.m_pFollow : VtgVector{0.0f, 0.0f, 0.0f, 1.0f};
  // With w at 0 the owner only turns the circle; its centre is the followed point, or the origin
  // without one.
  const VtgVector turned = Apply(m, std::cos(angle) * r, std::sin(angle) * r, 0.0f, 0.0f);
  p.m_vPosition = {turned.x + t.x, turned.y + t.y, turned.z + t.z, 1.0f};
  if (!p.m_pTrail) MakeParticleChain(p, &p.m_vPosition, 4, 0.3f, 0.0f, 1);
  // The pull grows with the cube of the speed: 5 units on the first update, 7 on the second, about
  // 73 on the thirteenth, when a streak that began at 600 crosses 250 and starts to fade.
  r = std::fmax(r - speed * speed * speed * 0.005f, 0.0f);
  p.m_vScale.x -= 0.2f;
  speed += 1.2f;
  UpdateChain(p);
  if (r > 250.0f) {
    // The first six updates stay unseen, which gives the trail time to form.
    if (p.m_nCount++ >= 6) p.m_vColor.w = std::fmin(p.m_vColor.w + 0.15f, 1.0f);
  } else {
    FadeBelowZero(p, 0.2f);
  }
}

void etpa_circlestreak(CTParticleBase& p) {
  float& heading = p.m_vRotation.y;
  // The setup leaves the turn at 0, so the path is straight until a creator sets it afterwards.
  // With 10 units an update, a turn of 0.1 gives a circle of about 100 units radius.
  float& turn = p.m_vVelocity.x;
  float& rise = p.m_vVelocity.y;
  if (p.m_nPhase == 0) {
    p.m_nDrawKind = 83;
    p.m_nFlags |= 0x118;
    rise = 5.0f;
    p.m_vScale.x = 4.0f;
    p.m_vColor = {1.0f, 1.0f, 1.0f, 0.0f};
    p.m_nCount = 0;
    heading = 0.0f;
    turn = 0.0f;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  p.m_nFlags |= PF_VISIBLE;
  p.m_vPosition.x += std::cos(heading) * 10.0f;
  p.m_vPosition.z += std::sin(heading) * 10.0f;
  p.m_vPosition.y += rise;
  if (rise > 0.0f) rise -= 0.1f;
  heading = WrapAngle(heading + turn);
  if (!p.m_pTrail) {
    CTPointChain* c = MakeParticleChain(p, &p.m_vPosition, 16, 5.0f, 0.05f, 0);
    c->damping = 0.73f;
  }
  UpdateChain(p);
  if (p.m_nCount < 255) ++p.m_nCount;
  // Below 33 the count goes up twice an update, so it reaches 33 on update 17. The streak
  // brightens from there through update 30 and fades from update 31, when the count is 47.
  if (p.m_nCount < 33) ++p.m_nCount;
  if (p.m_nCount >= 47) {
    FadeBelowZero(p, 0.1f);
  } else if (p.m_nCount >= 33) {
    p.m_vColor.w = std::fmin(p.m_vColor.w + 0.15f, 1.0f);
  }
}

void etpa_flickerbeam(CTParticleBase& p) {
  float& life = p.m_vVelocity.w;
  float& flicker = p.m_vRotation.w;
  if (p.m_nPhase == 0) {
    StartRopeKind(p, {110, 4.0f, 1.0f}, &p.m_vPosition, 8, 12.0f);
    flicker = 1.0f;
    p.m_nPhase = 1;
    life = 0.0f;
    p.m_nCount = 0;
    return;
  }
  if (p.m_nPhase != 1) return;
  p.m_nFlags |= PF_VISIBLE;
  const VtgVector t = p.m_pFollow ? *p.m_pFollow : p.m_vPosition;
  VtgVector dir{t.x - p.m_vPosition.x, t.y - p.m_vPosition.y, t.z - p.m_vPosition.z, 0.0f};
  const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  // Direction to the target at a length of 2.5, used to throw the sparks. The test avoids dividing
  // by zero when there is no target or the beam is already on it.
  if (length > 0.0f) dir = {dir.x / length * 2.5f, dir.y / length * 2.5f, dir.z / length * 2.5f, 0.0f};
  const VtgVector end{t.x + Rand(1.0f) - 0.5f, t.y, t.z + Rand(1.0f) - 0.5f, 1.0f};
  if (CTPointChain* c = p.m_pTrail; c && c->count >= 8) {
    for (int32_t i = 0; i < 8; ++i) {
      const float k = float(i) / 7.0f;
      // The points are written directly, without a chain update, so the beam stays straight. Point
      // 0 is the jittered far end and point 7 the beam's own position.
      c->positions[i] = {p.m_vPosition.x * k + end.x * (1.0f - k), p.m_vPosition.y * k + end.y * (1.0f - k),
                         p.m_vPosition.z * k + end.z * (1.0f - k), 1.0f};
      // Sparks leave the four odd points, and only in the middle of the beam's life.
      if ((i & 1) && p.m_nCount >= 11 && p.m_nCount < 50)
        if (CTParticle* s = SpawnParticle(70, 2, &c->positions[i])) {
          s->m_vColor = {1.2f, 0.6f, 0.3f, 1.3f};
          s->m_vVelocity.x += dir.x, s->m_vVelocity.y += dir.y, s->m_vVelocity.z += dir.z;
        }
    }
  }
  // The count doubles as the stage: at 0 life climbs past 1.3, then 59 updates pass at full
  // strength, and at 60 life drains and stays at 0. The particle does not end itself.
  if (p.m_nCount == 0) {
    life += 0.1f;
    if (life > 1.3f) p.m_nCount = 1;
  } else if (p.m_nCount == 60) {
    life = std::fmax(life - 0.1f, 0.0f);
  } else {
    ++p.m_nCount;
  }
  if (life > 0.5f)
    if (CTParticle* s = SpawnParticleWithVelocity(75, 29, &t, Rand(3.0f) - 1.5f - dir.x, Rand(1.0f) - 1.5f - dir.y,
                                                  Rand(3.0f) - 1.5f - dir.z, 0.0f)) {
      s->m_vColor.w = 0.8f;
      s->m_vScale.x = 0.38f;
    }
  // About every second update relights the flicker at 1.5; between those it drops to 0.9, 0.54 and
  // so on.
  if (GetRandom(0) & 1) flicker = 1.5f;
  p.m_vColor.w = life * flicker;
  flicker *= 0.6f;
}

void etpa_flickerbeamdraw(CTParticleBase& p) {
  // Built on the first draw and shared by all beams, so it must not hold anything that belongs to
  // one particle.
  static GlowRibbonTable table = MakeGlowRibbonTable({0.4f, 1.0f, 0.4f, 1.0f}, {0.6f, 0.0f, 0.6f, 1.0f},
                                                     {0.6f, 1.4f, 1.2f, 1.0f, 0.8f, 0.6f, 0.4f, 0.2f});
  DrawGlowRibbon(p, table);
}

// A (m_pFollow) and B (m_pAlphaSource, a point) are the creator's; the stop
// byte is behind m_pOwner, the arc in m_pExtra.
void etpa_archolder(CTParticleBase& p) {
  auto* arc = static_cast<CTParticleBase*>(p.m_pExtra);
  switch (p.m_nPhase) {
    case 0:
      p.m_nPhase = 1;
      p.m_vColor.w = 0.0f;
      return;
    case 1: {
      const VtgVector a = p.m_pFollow ? *p.m_pFollow : p.m_vPosition;
      // The arc runs from A to the holder's own position, which phase 2 keeps moving to B, so both
      // ends follow their points.
      p.m_pExtra = HolderArc(p, a, &p.m_vPosition);
      p.m_nPhase = 2;
      return;
    }
    case 2: {
      if (arc && p.m_pFollow) arc->m_vPosition = *p.m_pFollow;
      if (p.m_pAlphaSource) p.m_vPosition = *reinterpret_cast<const VtgVector*>(p.m_pAlphaSource);
      const auto* stop = static_cast<const uint8_t*>(p.m_pOwner);
      // Without a stop byte the arcs stay lit. A nonzero byte starts a fade of about 77 updates
      // from full alpha, against 50 to light up.
      if (!stop || *stop == 0) {
        if (p.m_vColor.w < 1.0f) p.m_vColor.w += 0.02f;
        return;
      }
      p.m_vColor.w -= 0.013f;
      if (p.m_vColor.w < 0.0f) {
        // Clearing the flags switches the arc off in the same update as the holder ends.
        if (arc) arc->m_nFlags = 0;
        End(p);
      }
      return;
    }
    default:
      return;
  }
}
