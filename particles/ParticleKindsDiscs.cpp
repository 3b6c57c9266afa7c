/*
 * Steps glows, rings and flat discs, and draws one of the discs. Phase 0 prepares a particle and
 * later phases animate its scale, alpha and orientation. Discs that lie flat keep a quaternion in
 * the particle's rotation, built by multiplying a turn with kFlat, while followers read another
 * particle's position or alpha through m_pFollow and m_pAlphaSource. The shadow disc is split in
 * two: its step stores the strip's points in m_pBuffer and its draw reads them back, so the step
 * has to run first.
 */
#include <cstring>

#include "particles/ParticleDrawCursor.h"
#include "particles/ParticleKindsAmbient.h"
#include "particles/ParticleKindsAmbientShared.h"
#include "particles/ParticleWorld.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgState.h"

using namespace ambient;

namespace {

// The step and the draw both size their arrays by this. The strip loop has 15, 16, 31 and 32
// written out, so changing the count means changing that loop too.
constexpr int32_t kDiscPoints = 32;

VtgQuat TurnAbout(const VtgVector& axis, float angle) {
  VtgQuat q;
  MakeQuatAxisAngle(&q, &axis, angle);
  return q;
}

// Argument order matters, as quaternion products do not commute; callers keep kFlat on the right.
VtgQuat Times(const VtgQuat& a, const VtgQuat& b) {
  VtgQuat q;
  VtgQuat__Mul(&q, &a, &b);
  return q;
}

}  // namespace

void etpa_pulseglow(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nPhase = 1;
    p.m_nDrawKind = 74;
    p.m_nFlags |= 0x138;
    p.m_vColor.w = 1.0f;
    p.m_vRotation.w = 0.0f;
    p.m_nCount = 0;
    return;
  }
  if (p.m_nPhase != 1) return;
  // 1.6 radians is just over a quarter turn, so the pulse repeats about every four updates. Alpha
  // swings between 0.3 and 0.7.
  p.m_vRotation.w = WrapAngle(p.m_vRotation.w + 1.6f);
  p.m_nFlags |= PF_VISIBLE;
  p.m_vColor.w = (std::sin(p.m_vRotation.w) + 1.0f) * 0.2f + 0.3f;
}

// The growth per update is kept in m_vVelocity.y and shrinks by 3% each time. Phase 1 only loses
// alpha, over about 30 updates from 1.2. Phase 2 fades faster and also drains green quicker than
// red, so the ring reddens as it goes.
void etpa_burstring(CTParticleBase& p) {
  float& growth = p.m_vVelocity.y;
  switch (p.m_nPhase) {
    case 0:
      p.m_nFlags |= 0x32;
      p.m_vColor = {1.0f, 0.4f, 0.0f, 1.2f};
      SetScale(p, 1.5f);
      growth = 4.24263f;
      SetRotation(p, kFlat);
      p.m_nPhase = 1;
      break;
    case 1:
      p.m_vColor.w -= 0.04f;
      Spread(p, growth);
      growth *= 0.97f;
      if (Spent(p.m_vColor.w)) End(p);
      break;
    case 2:
      p.m_vColor.x = std::fmax(p.m_vColor.x - 0.1f, 0.0f);
      growth *= 0.97f;
      Spread(p, growth);
      p.m_vColor.w -= 0.06f;
      p.m_vColor.y = std::fmax(p.m_vColor.y - 0.14f, 0.0f);
      if (Spent(p.m_vColor.w)) End(p);
      break;
    default:
      break;
  }
}

// Two separate behaviours share this step. Phases 0 and 1 are a glow tied to another particle,
// while 2 and 3 are a larger free-standing one; nothing here leads from the first pair to the
// second.
void etpa_fireglow(CTParticleBase& p) {
  switch (p.m_nPhase) {
    case 0:
      p.m_nPhase = 1;
      p.m_vColor = {0.8f, 0.2f, 0.0f, 0.0f};
      p.m_nFlags |= 0x42A;
      SetScale(p, 8.0f);
      ClearBinding(p);
      return;
    case 1: {
      // The followed point and the alpha are another particle's: gone with it.
      if (!BoundParticleLives(p)) return End(p);
      // No alpha source counts as full alpha. A source below zero ends the glow along with it.
      const float source = p.m_pAlphaSource ? *p.m_pAlphaSource : 1.0f;
      if (source < 0.0f) return End(p);
      if (p.m_pFollow) p.m_vPosition = *p.m_pFollow;
      // Alpha sinks by a fifth an update to a floor of 0.2 of the source, and a 20 in 100 chance
      // throws it back to 0.5. With source 1 it runs 0.5, 0.4, 0.32, 0.256 and so on down to 0.2.
      p.m_vColor.w = std::fmax(p.m_vColor.w * 0.8f, 0.2f * source);
      if (GetRandom(100) < 20) p.m_vColor.w = 0.5f * source;
      return;
    }
    case 2:
      p.m_vColor = {1.0f, 1.0f, 1.0f, 1.0f};
      // The original place is kept, so each update shifts towards the eye from the same point.
      // Shifting the current position instead would make the glow creep to the camera.
      p.m_vOffset = p.m_vPosition;
      p.m_vVelocity.w = 0.0f;
      SetScale(p, 35.0f);
      p.m_nPhase = 3;
      [[fallthrough]];
    case 3:
      p.m_vPosition = TowardEye(p.m_vOffset, 13.0f);
      p.m_vVelocity.w = WrapAngle(p.m_vVelocity.w + Rand(1.0f) + 0.4f);
      p.m_vColor.w = std::sin(p.m_vVelocity.w) * 0.1f + 0.9f;
      return;
    default:
      return;
  }
}

void etpa_followglow(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x0020002A;
    p.m_nPhase = 1;
    p.m_vColor = {0.8f, 0.8f, 0.8f, 1.2f};
    SetScale(p, 20.0f);
    v.x = 0.02f;
    p.m_vRotation.x = 0.0f;
    v.w = 0.0f;
    return;
  }
  if (p.m_nPhase != 1) return;
  if (p.m_pFollow) p.m_vPosition = TowardEye(*p.m_pFollow, 7.0f);
  v.w = WrapAngle(v.w + Rand(1.0f) + 0.4f);
  p.m_vRotation.x = WrapAngle(p.m_vRotation.x + v.x);
  const float source = p.m_pAlphaSource ? *p.m_pAlphaSource : 1.0f;
  // The flicker runs from 0.3 to 0.9 of the source's alpha.
  p.m_vColor.w = (std::sin(v.w) * 0.3f + 0.6f) * source;
}

void etpa_hitringspin(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x08000032;
    SetScale(p, 30.0f);
    p.m_vColor = {1.0f, 1.0f, 1.0f, 1.0f};
    p.m_vVelocity.y = 1.0f;
    const VtgQuat spin = TurnAbout({0.0f, 1.0f, 0.0f, 0.0f}, -0.3f);
    // m_vOffset carries the per-update turn as a quaternion, -0.3 radians about y, not a
    // displacement. m_vVelocity.y is the shrink per update.
    p.m_vOffset = {spin.x, spin.y, spin.z, spin.w};
    const float a = RandomAngle(), b = RandomAngle();
    // The start axis leans slightly off vertical in a random direction, so rings made together do
    // not lie in the same plane.
    SetRotation(p, Times(TurnAbout({std::cos(a) * 0.15f, 1.0f, std::sin(a) * 0.15f, 0.0f}, b), kFlat));
    p.m_vPosition.y += Rand(2.0f) - 1.0f;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  const VtgQuat spin{p.m_vOffset.x, p.m_vOffset.y, p.m_vOffset.z, p.m_vOffset.w};
  SetRotation(p, Times(spin, Rotation(p)));
  p.m_vColor.w -= 0.08f;
  // Alpha runs out after about 13 updates, when the scale is still about 17, so the shrinking
  // never reaches zero.
  SetScale(p, p.m_vScale.x - p.m_vVelocity.y);
  if (Spent(p.m_vColor.w)) End(p);
}

// The same start, fields and steps as the spinning glow.
void etpa_softbloom(CTParticleBase& p) { etpa_spinglow(p); }

void etpa_darkdisc(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    // Assigned, not combined: flags set before this call are dropped.
    p.m_nFlags = 0x00800013;
    SetScale(p, 4.0f);
    p.m_vColor = {0.4f, 0.0f, 0.2f, 0.0f};
    v.w = 0.0f;
    v.x = (GetRandom(0x10000) & 1) ? -0.02f : 0.02f;
    const float a = RandomAngle(), b = RandomAngle();
    // Two angles give a vector of length 1 by construction, which the quaternion built from it in
    // later updates relies on. It also serves as the direction of the 16-unit shift, so the disc
    // faces along the line on which it was moved out.
    p.m_vOffset = {std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b), 0.0f};
    p.m_vPosition.x += p.m_vOffset.x * 16.0f, p.m_vPosition.y += p.m_vOffset.y * 16.0f;
    p.m_vPosition.z += p.m_vOffset.z * 16.0f;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1 && p.m_nPhase != 2) return;
  v.w = WrapAngle(v.w + v.x);
  VtgQuat facing;
  MakeQuatFromUnitDirection(&facing, &p.m_vOffset, v.w);
  SetRotation(p, Times(facing, kFlat));
  Spread(p, 0.2f);
  if (p.m_nPhase == 1) {
    FadeInToFull(p, 0.02f);
  } else {
    FadeOut(p, 0.03f);
  }
}

// Kind 114 grows towards 100 by 100 and holds 140 updates; the others grow towards 64 by 256 and
// hold 128. The hold count also runs during the fade-in of about 20 updates.
void etpa_holdglow(CTParticleBase& p) {
  const bool large = p.m_nKind == 114;
  if (p.m_nPhase == 0) {
    p.m_nCount = large ? 140 : 128;
    p.m_vScale = {1.0f, 4.0f, 1.0f, p.m_vScale.w};
    p.m_nFlags |= 0x2A;
    p.m_vRotation.x = kPi / 2.0f;
    p.m_vColor = {1.0f, 1.0f, 1.0f, 0.0f};
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  const VtgVector d = ViewDirection();
  // The glow sits 15 units from the followed point, against the view direction, recomputed each
  // update because the view can turn.
  p.m_vOffset = {d.x * -15.0f, d.y * -15.0f, d.z * -15.0f, 0.0f};
  if (p.m_pFollow) {
    const VtgVector& t = *p.m_pFollow;
    p.m_vPosition = {t.x + p.m_vOffset.x, t.y + p.m_vOffset.y, t.z + p.m_vOffset.z, p.m_vPosition.w};
  }
  // Growth waits until alpha passes one half and stops again when the fade-out falls below it.
  // Each update closes 2% of the remaining gap, so a width of 1 heading for 100 first grows by
  // 1.98.
  if (Above(p.m_vColor.w, 0.5f)) {
    const float tx = large ? 100.0f : 64.0f, ty = large ? 100.0f : 256.0f;
    p.m_vScale.x += (tx - p.m_vScale.x) * 0.02f;
    p.m_vScale.y += (ty - p.m_vScale.y) * 0.02f;
  }
  if (p.m_nCount > 0) {
    --p.m_nCount;
    if (p.m_vColor.w < 1.0f) p.m_vColor.w += 0.05f;
  } else {
    FadeOut(p, 0.03f);
  }
}

void etpa_shadowdisc(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x00400310;
    p.m_nDrawKind = 113;
    SetScale(p, 0.1f);
    p.m_vColor = {1.3f, 0.0f, 0.0f, 1.0f};
    p.m_nPhase = 1;
    p.m_fWork = 0.0f;
    // The disc as one strip zig-zagging across it.
    VtgVector disc[kDiscPoints];
    int32_t n = 0;
    const auto put = [&](int32_t v) {
      // Dividing by 31 makes points 0 and 31 fall on the same spot and close the circle.
      const float t = float(v) * 2.0f * kPi / 31.0f - kPi;
      disc[n++] = {std::cos(t), 0.0f, std::sin(t), 1.0f};
    };
    // The order is 0, 1, 31, 2, 30 and so on to 15, 17, 16: 1 + 30 + 1 = 32 points, exactly
    // filling the array.
    put(0);
    for (int32_t k = 1; k <= 15; ++k) put(k), put(32 - k);
    put(16);
    delete[] p.m_pBuffer;
    p.m_pBuffer = new uint8_t[sizeof disc];
    std::memcpy(p.m_pBuffer, disc, sizeof disc);
    return;
  }
  if (p.m_nPhase != 1) return;
  p.m_nFlags |= PF_VISIBLE;
  p.m_fWork += 1.0f;
  // Only x and z grow, so the disc stays flat. It reaches about 36 of the 40 by update 60, holds,
  // and after update 200 shrinks by a fifth an update, ending about 27 updates later.
  if (p.m_fWork < 60.0f) {
    p.m_vScale.x += (40.0f - p.m_vScale.x) * 0.04f;
    p.m_vScale.z += (40.0f - p.m_vScale.z) * 0.04f;
  }
  if (p.m_fWork > 200.0f) {
    p.m_vScale.x *= 0.8f, p.m_vScale.z *= 0.8f;
    if (p.m_vScale.z < 0.1f) return End(p);
  }
  const VtgVector e = Eye();
  const VtgVector away = Normalised({p.m_vPosition.x - e.x, p.m_vPosition.y - e.y, p.m_vPosition.z - e.z, 0.0f});
  // One unit from the position towards the eye. The draw places the disc here, not at m_vPosition.
  p.m_vOffset = {p.m_vPosition.x - away.x, p.m_vPosition.y - away.y, p.m_vPosition.z - away.z, 1.0f};
}

void etpa_shadowdiscdraw(CTParticleBase& p) {
  uint32_t* cursor = ParticleDrawCursor();
  if (!cursor || !p.m_pBuffer) return;
  VtgVector disc[kDiscPoints];
  std::memcpy(disc, p.m_pBuffer, sizeof disc);
  // The cursor holds a guest address: it is turned into a pointer, advanced by each emitter and
  // stored back at the end. Leaving out the store would let the next draw overwrite these
  // commands.
  uint32_t* w = guest::FromGuest<uint32_t>(*cursor);
  w = VtgRenderState__EmitBlendPreset(w, 2);
  VtgMatrix m;
  MakeScaleMatrix(&m, &p.m_vScale);
  // The translation is written after the scale matrix is built, so the scale does not affect it.
  m.col[3] = {p.m_vOffset.x, p.m_vOffset.y, p.m_vOffset.z, 1.0f};
  const VtgColor black{0.0f, 0.0f, 0.0f, 1.0f};
  w = VtgPrim__DrawStrip3DFlat(w, &m, kDiscPoints, nullptr, &black, disc, nullptr);
  *cursor = VtgGe__Addr(w);
}

void etpa_magiccircle(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x132;
    SetScale(p, 0.1f);
    p.m_vColor = {1.0f, 1.0f, 1.0f, 0.9f};
    p.m_nPhase = 1;
    p.m_fWork = 0.0f;
    SetRotation(p, kFlat);
    v.w = v.x = 0.0f;
    return;
  }
  if (p.m_nPhase != 1) return;
  p.m_fWork += 1.0f;
  // All axes grow together from z, but the shrink after update 200 touches x and y only, which is
  // why the end test reads y.
  if (p.m_fWork < 60.0f) SetScale(p, p.m_vScale.z + (100.0f - p.m_vScale.z) * 0.04f);
  if (p.m_fWork > 200.0f) {
    p.m_vScale.x *= 0.8f, p.m_vScale.y *= 0.8f;
    if (p.m_vScale.y < 0.1f) return End(p);
  }
  if (v.x < 0.4f) v.x += 0.01f;
  v.w = WrapAngle(v.w - v.x);
  // The rotation is rebuilt from the total angle each time, so no rounding error builds up. The
  // turn per update climbs by 0.01 to about 0.4.
  SetRotation(p, Times(TurnAbout({0.0f, 1.0f, 0.0f, 0.0f}, v.w), kFlat));
}

// m_fWork is the blend weight: near 1 the ring is at the followed point, near 0 on the ground. It
// loses 4% an update, so the ring ends after about 96 updates, or at once when no ground is found.
void etpa_settlingring(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x32;
    p.m_nPhase = 1;
    SetScale(p, 6.0f);
    p.m_fWork = 1.0f;
    p.m_vColor = {1.0f, 1.0f, 1.0f, 0.0f};
    SetRotation(p, kFlat);
    return;
  }
  if (p.m_nPhase != 1) return;
  const VtgVector t = p.m_pFollow ? *p.m_pFollow : p.m_vPosition;
  ParticleGroundHit hit;
  if (!GetParticleWorld()->GroundBelow(t, false, &hit)) return End(p);
  const VtgVector n = Normalised(hit.normal);
  const float k = p.m_fWork;
  const VtgVector g{hit.point.x - n.x * 0.5f, hit.point.y - n.y * 0.5f, hit.point.z - n.z * 0.5f, 0.0f};
  p.m_vPosition = {t.x * k + g.x * (1.0f - k), t.y * k + g.y * (1.0f - k), t.z * k + g.z * (1.0f - k),
                   p.m_vPosition.w};
  const VtgQuat lying = LieOn(n, 0.0f);
  VtgQuat toward, q;
  VtgQuat__Slerp(&toward, &kFlat, &lying, k);
  const VtgQuat was = Rotation(p);
  VtgQuat__Slerp(&q, &was, &toward, 0.9f);
  SetRotation(p, q);
  p.m_fWork *= 0.96f;
  // Alpha closes a fifth of its gap to 1.5 times the weight. The first update gives 1.44 * 0.2 =
  // 0.288, so it rises early and then sinks with the weight.
  p.m_vColor.w += (1.5f * p.m_fWork - p.m_vColor.w) * 0.2f;
  SpreadEvenly(p, 0.1f);
  if (p.m_fWork < 0.02f) End(p);
}
