/*
 * Runs the flat and upright ring effects: rings, discs, ripples, a dust crown and a projected
 * shadow quad. Each step function is a small state machine on m_nPhase: phase 0 sets colour,
 * flags, size and facing, and later phases grow, move or fade the particle. Spare lanes of the
 * scale and velocity carry growth and fade rates between updates, so their meaning differs from
 * kind to kind. The draw functions write GE words at the shared particle cursor and store the
 * advanced address back when done.
 */
#include <cstring>

#include "math/CTPointChain.h"
#include "math/DrawHelpers.h"
#include "particles/AreaAttacker.h"
#include "particles/ParticleDrawCursor.h"
#include "particles/ParticleKindsAmbient.h"
#include "particles/ParticleKindsAmbientShared.h"
#include "particles/ParticleSpawn.h"
#include "particles/ParticleWorld.h"
#include "platform/GuestMemory.h"
#include "platform/ge/GeUtil.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgState.h"

using namespace ambient;

namespace {

// Where the suz boss renders its shadow silhouette, a 128 x 128 5:6:5 picture.
constexpr uint32_t kShadowTargetOffset = 0x174000;

// Scale by g then add g to it, as every growing ring does.
void Grow(CTParticleBase& p, float factor) {
  // The growth step lives in velocity.y, so a kind that grows this way cannot also use that lane
  // to move. Total growth tends to step / (1 - factor): the tilted ring starts at 0.2 with step 4
  // and factor 0.91, goes to 4.2, then 7.84, and levels off near 44.6.
  p.m_vScale.x += p.m_vVelocity.y, p.m_vScale.y += p.m_vVelocity.y;
  p.m_vVelocity.y *= factor;
}

// The ground ring's basis and its per-update scale, one after the other.
VtgMatrix* RingMatrices(CTParticleBase& p) { return reinterpret_cast<VtgMatrix*>(p.m_aWork); }

// Returns the host pointer to write through, and in at the slot that holds the guest address.
// Whoever writes must store the end address back into that slot, or the next draw would overwrite
// the words.
uint32_t* Cursor(uint32_t** at) {
  *at = ParticleDrawCursor();
  return *at ? guest::FromGuest<uint32_t>(**at) : nullptr;
}

// Scale and translation without rotation. The last lane is forced to 1 because position.w can hold
// something else: the dust crown copies its followed point's w there.
VtgMatrix ScaledAt(const CTParticleBase& p) {
  VtgMatrix m;
  MakeScaleMatrix(&m, &p.m_vScale);
  m.col[3] = {p.m_vPosition.x, p.m_vPosition.y, p.m_vPosition.z, 1.0f};
  return m;
}

// m[0] accumulates the ring's whole transform and m[1] is the small uniform scale applied to it on
// each update. scale.x is the growth rate here, not the size: it starts at 0.01 and decays by
// 0.98, so the factors run 1.01, 1.0098 and so on, and the ring ends up about 1.65 times its first
// size.
void GroundRingStep(CTParticleBase& p) {
  if (p.m_pFollow) p.m_vPosition = *p.m_pFollow;
  VtgMatrix* m = RingMatrices(p);
  VtgMatrix grown;
  VtgMath__MtxMul(&grown, &m[0], &m[1]);
  m[0] = grown;
  p.m_vScale.x *= 0.98f;
  m[1].col[0].x = m[1].col[1].y = m[1].col[2].z = 1.0f + p.m_vScale.x;
  if (p.m_nPhase == 1) {
    FadeInBelow(p, 1.0f, 0.2f);
  } else if (p.m_nPhase == 2) {
    FadeOut(p, 0.08f);
  }
}

}  // namespace

void etpa_tiltedring(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_vColor = {0.8f, 1.0f, 1.0f, 1.5f};
    p.m_nFlags |= 0x08000032;
    SetScale(p, 0.2f);
    p.m_vVelocity.y = 4.0f;
    const float a = RandomAngle(), b = RandomAngle();
    // The horizontal part has length 1, like the vertical part, so the axis leans 45 degrees from
    // the vertical whichever way a points.
    const VtgVector axis{std::cos(a), 1.0f, std::sin(a), 0.0f};
    VtgQuat q;
    MakeQuatAxisAngle(&q, &axis, b);
    SetRotation(p, q);
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  Grow(p, 0.91f);
  FadeOut(p, 0.16f);
}

void etpa_groundring(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_vColor = {0.8f, 1.0f, 1.0f, 0.0f};
    SetScale(p, 33.0f);
    p.m_nFlags |= 0x08100032;
    // Stays flat when the query finds no ground. The followed position is copied first because the
    // query starts from it.
    VtgQuat q = kFlat;
    if (p.m_pFollow) p.m_vPosition = *p.m_pFollow;
    ParticleGroundHit hit;
    if (GetParticleWorld()->GroundBelow(p.m_vPosition, false, &hit))
      q = LieOn(Normalised(hit.normal), p.m_pFollow ? p.m_pFollow->w : 0.0f);
    SetRotation(p, q);
    VtgMatrix* m = RingMatrices(p);
    QuatToMatrix(&m[0], &q);
    const VtgVector s{33.0f, 33.0f, 33.0f, 1.0f};
    VtgMath__MtxScale(&m[0], &m[0], &s);
    // The size of 33 is already baked into m[0], so the lane is free to become the growth rate. It
    // must agree with the 1.01 in m[1], which is 1 plus this rate.
    p.m_vScale.x = 0.01f;
    MakeUniformScaleMatrix(&m[1], 1.01f);
    p.m_nPhase = 1;
  }
  // There is no return after the setup, so the first growth step happens in the same update.
  if (p.m_nPhase == 1 || p.m_nPhase == 2) GroundRingStep(p);
}

void etpa_risingdisc(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_vColor = {0.8f, 1.0f, 1.0f, 0.0f};
    SetScale(p, 16.0f);
    p.m_nFlags |= 0x08100032;
    v.y = v.w = 0.0f;
    SetRotation(p, kFlat);
    VtgMatrix* m = RingMatrices(p);
    QuatToMatrix(&m[0], &kFlat);
    const VtgVector s{16.0f, 16.0f, 16.0f, 1.0f};
    VtgMath__MtxScale(&m[0], &m[0], &s);
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1 && p.m_nPhase != 2) return;
  // Its creators always give a point; without one it rises from where it is.
  if (p.m_pFollow) p.m_vPosition = *p.m_pFollow;
  // y grows downwards, so the falling v.w makes v.y negative and the disc rises ever faster. With
  // a followed point the position is reset first, so v.y itself is the height above it: 0, 0,
  // 0.02, 0.06, 0.12 over the first updates. Without one these steps add up.
  p.m_vPosition.y += v.y;
  v.y += v.w;
  v.w -= 0.02f;
  if (p.m_nPhase == 1) {
    FadeInBelow(p, 1.0f, 0.04f);
  } else {
    FadeOut(p, 0.2f);
  }
}

void etpa_groundripple(CTParticleBase& p) {
  if (p.IsOffScreen()) return End(p);
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x32;
    float rgb[3];
    HsvToRgb(rgb, Rand(360.0f), 0.2f, 0.8f);
    p.m_vColor = {rgb[0], rgb[1], rgb[2], 0.0f};
    p.m_nPhase = 1;
    SetScale(p, 2.0f);
    p.m_vScale.w = 0.92f;
    p.m_nCount = 0;
    CMParticleWorld* world = GetParticleWorld();
    // The queries start 10 above the ripple and look straight down.
    const VtgVector from{p.m_vPosition.x, p.m_vPosition.y - 9.0f, p.m_vPosition.z, p.m_vPosition.w};
    // m_nCount remembers which query found the ground, 2 for the first and 1 for the second.
    // Finding none ends the ripple.
    ParticleGroundHit hit;
    if (world->GroundBelow(from, true, &hit))
      p.m_nCount = 2;
    else if (world->GroundBelow(from, false, &hit))
      p.m_nCount = 1;
    else
      return End(p);
    // A y part under 0.94 means a slope of more than about 20 degrees, too steep for a ripple.
    const VtgVector n = Normalised(hit.normal);
    // Level either way up: the ray queries answer +y, the field's own -y.
    if (std::fabs(n.y) < 0.94f) return End(p);
    p.m_vPosition.y = hit.point.y - 0.4f;
    SetRotation(p, LieOn(n, 0.0f));
    // Only a ripple placed by the first query on map 0 drifts; the others get zero velocity, since
    // later updates still call Move.
    if (p.m_nCount == 2 && world->MapNumber() == 0)
      p.m_vVelocity = {0.0907f, 0.0f, -0.694f, p.m_vVelocity.w};
    else
      p.m_vVelocity.x = p.m_vVelocity.y = p.m_vVelocity.z = 0.0f;
    return;
  }
  if (Culled(p)) return End(p);
  if (p.m_nPhase != 1 && p.m_nPhase != 2) return;
  Move(p);
  // scale.w is the growth step, from 0.92 down by 2 per cent an update, so a ripple of size 2
  // spreads towards 48.
  p.m_vScale.x += p.m_vScale.w, p.m_vScale.y += p.m_vScale.w;
  p.m_vScale.w *= 0.98f;
  if (p.m_nPhase == 1) {
    FadeInBelow(p, 0.4f, 0.1f);
  } else {
    FadeOut(p, 0.012f);
  }
}

void etpa_splashdrop(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x42A;
    p.m_vColor = {1.0f, 1.0f, 1.0f, 0.7f};
    SetScale(p, Rand(0.6f) + (p.m_nTexSet == 23 ? 0.4f : 0.8f));
    // The drop is thrown upwards, and v.w keeps the height it started from as the level it lands
    // on. With gravity of 0.1, a launch at -1.0 comes back down to that level after about 21
    // updates.
    v = {Rand(0.565684f) - 0.282842f, Rand(0.707105f) - 1.41421f, Rand(0.565684f) - 0.282842f, p.m_vPosition.y};
    p.m_nPhase = 1;
    return;
  }
  if (Culled(p)) return End(p);
  if (p.m_nPhase != 1) return;
  Move(p);
  v.y += 0.1f;
  if (!(p.m_vPosition.y > v.w)) return;
  p.m_vPosition.y = v.w;
  // With every pool empty, or no ground to lie on, the drop leaves no ripple.
  CTParticle* ripple = SpawnParticle(22, 22, &p.m_vPosition);
  if (ripple && ripple->IsAlive()) {
    // The extra phase step takes the ripple past its fade-in to the fading phase, so its alpha and
    // size are given here directly.
    ++ripple->m_nPhase;
    ripple->m_vColor.w = 0.8f;
    SetScale(*ripple, 0.8f);
  }
  End(p);
}

// The crown is a profile curve traced by a point chain: m_vOffset is the chain's head in local
// space, starting 3 units off the axis and thrown outwards and up. The draw function sweeps that
// curve round the vertical.
void etpa_dustcrown(CTParticleBase& p) {
  if (p.IsOffScreen()) return End(p);
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nDrawKind = 40;
    p.m_vColor = {0.8f, 1.0f, 1.0f, 1.3f};
    p.m_nFlags |= 0x3A;
    p.m_vPosition.w = 1.0f;
    v = {0.749531f, -2.02232f, 0.0f, 0.081f};
    SetScale(p, 1.0f);
    p.m_vOffset = {3.0f, 0.0f, 0.0f, 1.0f};
    // Cleared in the setup, so only a point assigned afterwards moves the crown, and then its
    // height stays as it was.
    p.m_pFollow = nullptr;
    p.FreeTrail();
    p.m_pTrail = new CTPointChain;
    p.m_pTrail->Init(&p.m_vOffset, 8, 3.5f);
    p.m_pTrail->gravity = 0.141421f;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1 && p.m_nPhase != 2) return;
  if (p.m_pFollow) {
    p.m_vPosition.x = p.m_pFollow->x, p.m_vPosition.z = p.m_pFollow->z, p.m_vPosition.w = p.m_pFollow->w;
  }
  // The first live update runs six steps at once, so that the chain has already spread when the
  // crown first shows.
  const int32_t steps = p.m_nPhase == 1 ? 6 : 1;
  p.m_nPhase = 2;
  for (int32_t i = 0; i < steps; ++i) {
    p.m_vOffset.x += v.x, p.m_vOffset.y += v.y, p.m_vOffset.z += v.z;
    if (p.m_pTrail) p.m_pTrail->Update();
    v.y += 0.106f;
  }
  // v.w is the fade step. Left alone it falls from 0.081 by 0.0024 an update and stops at about
  // 0.0114, so it does not reach 0 by itself; a 0 put there from outside selects the steady 0.044
  // fade.
  if (v.w == 0.0f) {
    FadeOut(p, 0.044f);
    return;
  }
  if (v.w > 0.012f) v.w -= 0.0024f;
  FadeOut(p, v.w);
}

void etpa_dustcrowndraw(CTParticleBase& p) {
  uint32_t* cursor = nullptr;
  uint32_t* w = Cursor(&cursor);
  if (!w || !p.m_pTrail || p.m_pTrail->count < 8) return;
  *w++ = 0xE7000001;
  *w++ = 0x1D000000;
  w = VtgRenderState__EmitBlendPreset(w, 17);
  const VtgMatrix m = ScaledAt(p);
  const VtgColor colour{p.m_vColor.x, p.m_vColor.y, p.m_vColor.z, p.m_vColor.w};
  const VtgVector* chain = p.m_pTrail->positions;
  const bool textured = !(p.m_nFlags & PF_UNTEXTURED);
  VtgVector band[26], uv[26];
  // Eight chain points give seven bands, hence the count test above. Each band has 13 columns 30
  // degrees apart, two vertices each, which makes 26. The last column repeats the first position
  // to close the seam but has u = 3 instead of 0, so the texture runs on round the ring.
  for (int32_t s = 0; s < 7; ++s) {
    const VtgVector& a = chain[s];
    const VtgVector& b = chain[s + 1];
    for (int32_t j = 0; j <= 12; ++j) {
      const float t = 2.0f * kPi * float(j) / 12.0f - kPi;
      const float c = std::cos(t), sn = std::sin(t);
      band[2 * j] = {a.x * c - a.z * sn, a.y, a.x * sn + a.z * c, 1.0f};
      band[2 * j + 1] = {b.x * c - b.z * sn, b.y, b.x * sn + b.z * c, 1.0f};
      uv[2 * j] = {0.25f * float(j), 0.1525f * float(s), 0.0f, 0.0f};
      uv[2 * j + 1] = {0.25f * float(j), 0.1525f * float(s + 1), 0.0f, 0.0f};
    }
    w = VtgPrim__DrawStrip3DFlat(w, &m, 26, textured ? uv : nullptr, &colour, band, nullptr);
  }
  *cursor = VtgGe__Addr(w);
}

void etpa_shockwave(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_vColor = {0.8f, 0.8f, 0.8f, 1.2f};
    p.m_nFlags |= 0x12;
    p.m_vVelocity.y = 3.0f;
    SetScale(p, 1.5f);
    SetRotation(p, kFlat);
    p.m_nCount = 0;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  Grow(p, 0.97f);
  // m_nCount latches the first attack that reports success, so the wave stops striking after it.
  // The reach follows the visible size: scale 4.5 after the first update gives a radius of 1.8.
  if (!p.m_nCount && Above(p.m_vColor.w, 0.3f) && p.m_pOwner &&
      GetAreaAttacker()->AttackSphere(p.m_pOwner, p.m_vPosition, 7, 2, p.m_vScale.x * 0.4f, 0))
    p.m_nCount = 1;
  FadeOut(p, 0.02f);
}

void etpa_spinring(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_vColor = {0.7f, 1.0f, 1.3f, 1.0f};
    p.m_nFlags |= 0x32;
    p.m_vVelocity.y = 0.5f;
    p.m_vVelocity.x = Rand(0.03f) + 0.01f;
    SetScale(p, 10.0f);
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  const VtgVector z{0.0f, 0.0f, 1.0f, 0.0f};
  VtgQuat spin, q;
  MakeQuatAxisAngle(&spin, &z, p.m_vVelocity.x);
  // Phase 0 sets no rotation, so the ring keeps the facing its creator gave it and turns from
  // there by 0.01 to 0.04 radians an update.
  const VtgQuat was = Rotation(p);
  VtgQuat__Mul(&q, &was, &spin);
  SetRotation(p, q);
  Grow(p, 0.98f);
  FadeOut(p, 0.03f);
}

// After the setup the plane neither moves, fades nor ends itself; whoever made it decides how long
// it stays.
void etpa_shadowplane(CTParticleBase& p) {
  if (p.m_nPhase != 0) return;
  p.m_nDrawKind = 68;
  p.m_nFlags |= 0x400158;
  p.m_vColor = {1.0f, 1.0f, 1.0f, 0.3f};
  SetScale(p, 58.0f);
  p.m_nPhase = 1;
}

void etpa_shadowplanedraw(CTParticleBase& p) {
  uint32_t* cursor = nullptr;
  uint32_t* w = Cursor(&cursor);
  if (!w) return;
  // The state list is built once per draw and copied in, as the other
  // screen-target draws do.
  alignas(16) static uint32_t list[64];
  GeuStart(kGeuCall, list);
  GeuTexMode(kGeuPsm5650, 0, 0, 0);
  GeuTexImage(0, 128, 128, 128, guest::VramBase() + kShadowTargetOffset);
  GeuTexFlush();
  GeuDisable(kGeuDepthTest);
  GeuBlendFunc(0, 0, 10, 0, 0);  // source x destination colour, nothing of the destination kept
  GeuEnable(kGeuBlend);
  // GeuFinish gives the size in bytes, so 48 bytes would be 12 words, of which 11 are copied. A
  // return copied into the middle of the draw list would leave that list early.
  const uint32_t words = GeuFinish() / 4 - 1;  // without the return
  std::memcpy(w, list, words * 4);
  w += words;
  VtgMatrix scale, turn, m;
  MakeScaleMatrix(&scale, &p.m_vScale);
  VtgMath__MtxIdentity(&turn);
  VtgMath__MtxRotateY(&turn, &turn, kPi / 2.0f);
  VtgMath__MtxMul(&m, &turn, &scale);
  // Set after the multiplication, so the position is neither turned nor scaled.
  m.col[3] = {p.m_vPosition.x, p.m_vPosition.y, p.m_vPosition.z, 1.0f};
  // The quad spans -1 to 1 in x and z, so the scale of 58 makes it 116 across.
  static const VtgVector corners[4] = {{-1, 0, -1, 1}, {-1, 0, 1, 1}, {1, 0, -1, 1}, {1, 0, 1, 1}};
  static const VtgVector uv[4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}};
  const VtgColor colour{p.m_vColor.x, p.m_vColor.y, p.m_vColor.z, p.m_vColor.w};
  w = VtgPrim__DrawStrip3DFlat(w, &m, 4, uv, &colour, corners, nullptr);
  *w++ = 0x23000001;
  *cursor = VtgGe__Addr(w);
}

void etpa_groundflash(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_vColor = {0.8f, 0.8f, 0.8f, 1.2f};
    p.m_nFlags |= 0x32;
    SetScale(p, 1.5f);
    p.m_vVelocity.y = 4.24263f;
    ParticleGroundHit hit;
    // Without ground there is nothing to lie on and the flash ends at once. With it, the flash
    // sits 0.4 above the hit and grows towards a scale of about 143.
    if (!GetParticleWorld()->GroundBelow(p.m_vPosition, false, &hit)) return End(p);
    p.m_vPosition.y = hit.point.y - 0.4f;
    SetRotation(p, LieOn(Normalised(hit.normal), 0.0f));
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  Grow(p, 0.97f);
  FadeOut(p, 0.04f);
}
