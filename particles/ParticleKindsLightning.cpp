/*
 * Steps and draws lightning arcs and a whirlwind column. An arc is 16 points in the particle's
 * work area and 32 texture coordinates in m_pBuffer; the step functions rebuild the points and
 * scroll the coordinates, and etpa_lightningdraw widens them into a strip facing the eye. ArcSetUp
 * must have run before either is used, and it clears the owner and extra pointers, so a path or
 * holder is attached after it. The whirlwind keeps no geometry: its band is computed anew from a
 * draw counter.
 */
#include "particles/ParticleKindsLightning.h"

#include <cmath>
#include <cstring>

#include "core/Random.h"
#include "math/MathUtil.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTParticle.h"
#include "particles/ParticleBlend.h"
#include "particles/ParticleDrawCursor.h"
#include "particles/ParticleKindBasics.h"
#include "particles/ParticleRibbon.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

using namespace kindstep;

namespace {

// With this flag set, a new flash is scaled by the value behind m_pAlphaSource.
constexpr uint32_t kFlashFromSource = 0x4000;

// Needs room for 16 vectors in m_aWork, which leaves the bytes they cover unusable for anything
// else in an arc.
VtgVector* ArcPoints(CTParticleBase& p) { return reinterpret_cast<VtgVector*>(p.m_aWork); }
VtgVector* ArcCoordinates(CTParticleBase& p) { return reinterpret_cast<VtgVector*>(p.m_pBuffer); }

void ArcSetUp(CTParticleBase& p, bool wander) {
  p.m_nDrawKind = 51;
  p.m_nFlags |= 0x538;
  p.m_vScale = {5.0f, 5.0f, 5.0f, 1.5f};
  p.m_vColor = {0.0f, 0.0f, 0.0f, 1.0f};
  if (wander) {
    p.m_vVelocity = {RandomAngle(), RandomAngle(), RandomAngle(), RandomAngle()};
    p.m_vRotation = {RandomAngle(), RandomAngle(), 0.0f, 0.0f};
  } else {
    p.m_vVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    // z is the flash peak of a path arc, so it starts at full strength.
    p.m_vRotation = {0.0f, 0.0f, 1.0f, 0.0f};
  }
  // Frees any earlier buffer first, so that setting up again does not leak it.
  delete[] p.m_pBuffer;
  p.m_pBuffer = new uint8_t[32 * sizeof(VtgVector)];
  VtgVector* uv = ArcCoordinates(p);
  for (int32_t i = 0; i < 16; ++i) {
    // u runs across the strip and stays just inside 0 and 1; the second coordinate is filled in by
    // ArcScroll.
    uv[2 * i] = {0.001f, 0.0f, 1.0f, 1.0f};
    uv[2 * i + 1] = {0.999f, 0.0f, 1.0f, 1.0f};
  }
  p.m_pOwner = nullptr;
  p.m_pExtra = nullptr;
  p.m_nPhase = 1;
}

// Steps 3 and 4 of both arcs: the slow angles and the four wander angles.
void ArcWander(CTParticleBase& p) {
  VtgVector& r = p.m_vRotation;
  r.x = WrapAngle(r.x + Rand(0.05f) + 0.055f);
  r.y = WrapAngle(r.y + Rand(0.03f) + 0.031f);
  // Lies between 0 and 0.12, so it can hasten the four wander angles but not turn them back.
  const float k = (2.0f * std::sin(r.x) + std::sin(r.y) + 3.0f) * 0.02f;
  VtgVector& w = p.m_vVelocity;
  w.x = WrapAngle(w.x + Rand(0.01f) + 0.013f + k);
  w.y = WrapAngle(w.y + Rand(0.02f) + 0.022f + k);
  w.z = WrapAngle(w.z + Rand(0.01f) + 0.015f + k);
  w.w = WrapAngle(w.w + Rand(0.02f) + 0.021f + k);
}

// The callers pass local copies, so the kink built up from point to point is dropped after the
// step and the stored angles drift smoothly.
void Jitter(float& a, float& b, float& c, float& d) {
  a = WrapAngle(a + Rand(0.4f) - 0.2f);
  b = WrapAngle(b + Rand(0.8f) - 0.4f);
  c = WrapAngle(c + Rand(0.5f) - 0.2f);
  d = WrapAngle(d + Rand(1.3f) - 0.4f);
}

void ArcFlash(CTParticleBase& p, float peak) {
  // Fades by 30 percent a step until the random test lights it again.
  p.m_vColor.w *= 0.7f;
  p.m_nFlags |= PF_VISIBLE;
  if (GetRandom(100) < 20) p.m_vColor.w = 1.3f * peak;
}

void ArcScroll(CTParticleBase& p, float step) {
  VtgVector* uv = ArcCoordinates(p);
  float& o = p.m_vRotation.w;
  // Both edges of a row share one value, so the texture runs along the arc without skewing.
  for (int32_t i = 0; i < 16; ++i) uv[2 * i].y = uv[2 * i + 1].y = o + float(i) * step;
  o += Rand(0.2f) + 0.05f;
  // Keeps the offset from growing without bound, which would cost float precision in the
  // coordinates.
  if (o > 1.0f) o -= 1.0f;
}

// The holder's life count rides in m_fWork's bits.
bool HolderGone(const CTParticleBase& p) {
  // An arc without a holder is not reported as gone. With one, a different life count means the
  // slot now serves another particle.
  if (!p.m_pExtra) return false;
  uint32_t life;
  std::memcpy(&life, &p.m_fWork, sizeof life);
  return static_cast<const CTParticleBase*>(p.m_pExtra)->m_nLife != life;
}

}  // namespace

void WatchArcHolder(CTParticleBase& arc, CTParticleBase& holder) {
  arc.m_pOwner = &holder.m_nFlags;
  arc.m_pExtra = &holder;
  // Copies the bits, not the number: m_fWork is storage here and must not be read as a float.
  std::memcpy(&arc.m_fWork, &holder.m_nLife, sizeof(float));
  arc.m_nCount2 = uint8_t(holder.m_nFlags);
}

void etpa_lightning(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    ArcSetUp(p, true);
    return;
  }
  // The manager's stamp of who made the arc is no watched value.
  const CMParticleMngImp* mng = CMParticleMngImp::Instance();
  const auto* watched =
      mng && p.m_pOwner == mng->GetOwnerTag() ? nullptr : static_cast<const uint32_t*>(p.m_pOwner);
  // Checked from phase 2 on. The first step after set-up instead takes the current low byte as its
  // reference, so changes made before it do not end the arc.
  if (p.m_nPhase == 2 && watched && (uint8_t(*watched) != p.m_nCount2 || HolderGone(p))) {
    End(p);
    return;
  }
  if (p.m_nPhase == 1) p.m_nPhase = 2;
  if (watched) p.m_nCount2 = uint8_t(*watched);
  ArcWander(p);
  const VtgVector start = p.m_vPosition;
  // Without a followed point both ends coincide, the length is 0 and the arc shrinks to one spot.
  const VtgVector end = p.m_pFollow ? *p.m_pFollow : start;
  const float dx = start.x - end.x, dy = start.y - end.y, dz = start.z - end.z;
  // Sway and texture spacing both grow with length; an arc 100 long gives 0.27.
  const float s = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.0027f;
  float a = p.m_vVelocity.x, b = p.m_vVelocity.y, c = p.m_vVelocity.z, d = p.m_vVelocity.w;
  VtgVector* pts = ArcPoints(p);
  for (int32_t i = 0; i < 16; ++i) {
    const float t = float(i) / 15.0f;
    pts[i] = {end.x + dx * t, end.y + dy * t, end.z + dz * t, 1.0f};
    // The sine over t is 0 at both ends, which pins the arc to its two points while the middle
    // swings.
    const float amp = (std::sin(c) - std::sin(d)) * std::sin(t * kPi) * 30.0f * s;
    pts[i].x += (std::cos(a) + 0.5f * std::sin(b)) * amp;
    pts[i].z += (std::sin(a) + 0.5f * std::cos(b)) * amp;
    Jitter(a, b, c, d);
  }
  p.m_vColor.w *= 0.7f;
  p.m_nFlags |= PF_VISIBLE;
  if (GetRandom(100) < 20) {
    p.m_vColor.w = 1.3f;
    if ((p.m_nFlags & kFlashFromSource) && p.m_pAlphaSource) p.m_vColor.w *= *p.m_pAlphaSource;
  }
  ArcScroll(p, s);
}

void etpa_pathlightning(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    ArcSetUp(p, false);
    return;
  }
  float& peak = p.m_vRotation.z;
  if (p.m_nPhase == 2) {
    // The arc holds its peak in phase 1. Phase 2, which is set from outside this function, wears
    // it from 1 down to below 0 in about 25 steps.
    peak -= 0.04f;
    if (peak < 0.0f) {
      End(p);
      return;
    }
  }
  ArcWander(p);
  const auto* path = static_cast<const VtgVector*>(p.m_pOwner);
  float a = p.m_vVelocity.x, b = p.m_vVelocity.y, c = p.m_vVelocity.z, d = p.m_vVelocity.w;
  VtgVector* pts = ArcPoints(p);
  for (int32_t i = 0; i < 16; ++i) {
    // A path must supply 16 points; without one they gather round the particle's position.
    pts[i] = path ? path[i] : p.m_vPosition;
    pts[i].w = 1.0f;
    const float amp = (2.0f * std::sin(c) + std::sin(d)) * std::sin(float(i) * kPi / 15.0f) * 2.5f;
    pts[i].x += (std::cos(a) + 0.5f * std::cos(b)) * amp;
    pts[i].z += (std::sin(a) + 0.5f * std::sin(b)) * amp;
    Jitter(a, b, c, d);
  }
  ArcFlash(p, peak);
  ArcScroll(p, 0.3f);
}

void etpa_lightningdraw(CTParticleBase& p) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  uint32_t* cursor = ParticleDrawCursor();
  if (!cursor || !p.m_pBuffer) return;
  // Shared by every arc; rewritten on each call, so a black arc draws white
  // whatever was drawn before it.
  static VtgColor colours[32];
  // Set-up leaves the colour black, so an arc whose creator picks no colour comes out white.
  const bool black = p.m_vColor.x == 0.0f && p.m_vColor.y == 0.0f && p.m_vColor.z == 0.0f;
  const float alpha = std::fmin(p.m_vColor.w, 1.0f);
  for (int32_t i = 0; i < 32; ++i) {
    colours[i] = black ? VtgColor{1.0f, 1.0f, 1.0f, 0.0f} : VtgColor{p.m_vColor.x, p.m_vColor.y, p.m_vColor.z, 0.0f};
    // The first and last pairs are transparent, so the strip fades out at its ends.
    colours[i].a = (i < 2 || i > 29) ? 0.0f : alpha;
  }
  const VtgVector eye = ParticleEye();
  const VtgVector* pts = ArcPoints(p);
  const float half = p.m_vScale.w;
  VtgVector v[32];
  VtgVector side{0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < 16; ++i) {
    // The last point starts no segment and reuses the offset of the one before.
    if (i < 15) ChainFacingOffset(pts, i, eye, &side);
    const VtgVector n{side.x * half, side.y * half, side.z * half, 0.0f};
    v[2 * i] = {pts[i].x - n.x, pts[i].y - n.y, pts[i].z - n.z, 1.0f};
    v[2 * i + 1] = {pts[i].x + n.x, pts[i].y + n.y, pts[i].z + n.z, 1.0f};
  }
  mng->SelectTexture(p.m_nTexSet);
  // Read after SelectTexture, so that commands written there stay ahead of the strip.
  if (!*cursor) return;
  uint32_t* w = guest::FromGuest<uint32_t>(*cursor);
  const uint32_t blend = p.m_nFlags & PF_BLEND_MASK;
  w = VtgRenderState__EmitBlendPreset(w, blend == 0x40 ? 34u : ParticleBlendPreset(blend));
  // The vertices are already in world space.
  VtgMatrix identity;
  VtgMath__MtxIdentity(&identity);
  w = VtgPrim__DrawStrip3D(w, &identity, 32, ArcCoordinates(p), colours, v, nullptr);
  *cursor = VtgGe__Addr(w);
}

void etpa_whirlwind(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nDrawKind = 38;
    p.m_nFlags |= 0x538;
    p.m_vScale = {20.0f, 20.0f, 20.0f, p.m_vScale.w};
    p.m_vColor = {1.0f, 1.0f, 1.0f, 0.3f};
    p.m_nPhase = 1;
    return;
  }
  // Nothing here ends the whirlwind or counts its age; it stays visible until other code stops it.
  if (p.m_nPhase == 1) p.m_nFlags |= PF_VISIBLE;
}

void BuildWhirlwindBand(uint32_t t, VtgVector* positions, VtgColor* colours, VtgVector* coordinates, float alpha) {
  float a = 4.8f - 0.17f * float(t);
  float b = 0.04f * float(t);
  // The remainder keeps the texture offset between -3.15 and 0 however long the column lives.
  float u = -0.05f * float(t % 64);
  float r = 0.02f, dr = 0.002f, dh = 0.001f, du = 0.01f, h = 0.0f;
  VtgVector lastP{}, lastQ{};
  float lastPa = 0.0f, lastQa = 0.0f;
  int32_t n = 0;
  for (int32_t k = 0; k < 64; ++k) {
    dh += 0.0012f, dr += 0.00028f, du += 0.000136f;
    // At 0.52 radians a row, a full turn takes about 12.083 rows. The band's far edge is placed
    // where the spiral will be roughly one turn later, so neighbouring turns meet; 0.386658 is the
    // same number of rows times 0.032.
    const float r2 = r + 12.08305f * dr, h2 = h + 12.08305f * dh;
    const VtgVector p{r * std::cos(a) + 0.4f * std::sin(b), -h, r * std::sin(a), 1.0f};
    const VtgVector q{r2 * std::cos(a) + 0.4f * std::sin(b + 0.386658f), -h2, r2 * std::sin(a), 1.0f};
    // The last 15 rows fade: row 49 has 15/16 of the alpha, row 63 has 1/16.
    const float f = k < 49 ? alpha : alpha * float(64 - k) / 16.0f;
    // Also fades with height and is held at 0 above 9.4, where it would turn negative.
    const float pa = std::fmax(0.0f, (9.4f - h) / 9.4f * f);
    const float qa = std::fmax(0.0f, (9.4f - (h + dh)) / 9.4f * f);
    if (k >= 1) {
      // Each quad repeats the previous row's pair, so in one strip the joins between quads become
      // triangles without area.
      const VtgVector* vs[4] = {&lastP, &lastQ, &p, &q};
      const float as[4] = {lastPa, lastQa, pa, qa};
      const float us[4] = {u, u, u + du, u + du};
      const float vv[4] = {0.0f, 1.0f, 0.0f, 1.0f};
      for (int32_t j = 0; j < 4; ++j, ++n) {
        positions[n] = *vs[j];
        colours[n].a = as[j];
        coordinates[n] = {us[j], vv[j], 1.0f, 1.0f};
      }
    }
    lastP = p, lastQ = q, lastPa = pa, lastQa = qa;
    h += dh, r += dr, u += du, a += 0.52f, b += 0.032f;
  }
}

void etpa_whirlwinddraw(CTParticleBase& p) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  uint32_t* cursor = ParticleDrawCursor();
  if (!cursor) return;
  VtgVector positions[256], coordinates[256];
  VtgColor colours[256];
  for (int32_t i = 0; i < 256; ++i) {
    // The builder writes alphas alone, so the tint must be in place first.
    colours[i] = {p.m_vColor.x, p.m_vColor.y, p.m_vColor.z, 0.0f};
    coordinates[i] = {0.0f, 0.0f, 1.0f, 1.0f};
  }
  // m_nTexHeight serves as the clock, so the column turns once per draw, not per step.
  const uint32_t t = p.m_nTexHeight++;
  BuildWhirlwindBand(t, positions, colours, coordinates, p.m_vColor.w);
  VtgMatrix m;
  VtgMath__MtxIdentity(&m);
  VtgMath__MtxScale(&m, &m, &p.m_vScale);
  m.col[3] = {p.m_vPosition.x, p.m_vPosition.y, p.m_vPosition.z, 1.0f};
  mng->SelectTexture(p.m_nTexSet);
  if (!*cursor) return;
  uint32_t* w = guest::FromGuest<uint32_t>(*cursor);
  w = VtgPrim__DrawStrip3D(w, &m, kWhirlwindVertices, coordinates, colours, positions, nullptr);
  *cursor = VtgGe__Addr(w);
}
