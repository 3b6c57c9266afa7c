/*
 * Steps and draws long, thin kinds such as glowing trails, a hanging strand and paired rails, and
 * steps a falling drop. Step functions move an anchor and call UpdateChain on the chain in
 * p.m_pTrail; draw functions turn chain, work area or buffer points into strips. Point counts must
 * agree between the two halves, since a strand or facing trail whose chain is too short is not
 * drawn. Comet placement and hues come from angles shared between particles, which
 * ResetRibbonKindStatics clears.
 */
#include "particles/ParticleKindsRibbon.h"

#include <cmath>
#include <cstring>

#include "core/Random.h"
#include "math/CTPointChain.h"
#include "math/DrawHelpers.h"
#include "math/MathUtil.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTParticle.h"
#include "particles/ParticleDrawCursor.h"
#include "particles/ParticleKindBasics.h"
#include "particles/ParticleRibbon.h"
#include "particles/ParticleSpawn.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"

using namespace kindstep;

namespace {

// Shared between particles: each new spiral comet steps A, B and C, so successive comets start
// further round a circle and in another hue. The spark hue steps once per attempted spark, even
// when none could be spawned.
float g_cometA = 0.0f, g_cometB = 0.0f, g_cometC = 0.0f, g_sparkHue = 0.0f;

VtgVector Plus(const VtgVector& a, const VtgVector& d, float s) {
  return {a.x + d.x * s, a.y + d.y * s, a.z + d.z * s, 1.0f};
}

// Two strips along the trail facing the eye, one to each side: each trail
// point pairs with itself pushed out by the width, which narrows toward the
// tail. The colours fade toward the tail over fadeLength entries, clear on
// the outer edge.
struct FacingStrips {
  int32_t pairs;
  float width;
  float narrowing;  // per point
  int32_t fadeLength;
  float fadePerPair;
  uint32_t secondCount;  // of the second strip's points, drawn
};

// Needs pairs + 1 points and at most 63 pairs. fadeLength must cover the vertices of both strips,
// as colours beyond it stay unset, and must not pass 128, the size of the colour array.
void DrawFacingStrips(const CTParticleBase& p, const FacingStrips& s) {
  constexpr int32_t kMostPairs = 63;
  if (!p.m_pTrail || p.m_pTrail->count < s.pairs + 1 || s.pairs > kMostPairs) return;
  BeginRibbonDraw();
  VtgColor colours[2 * kMostPairs + 2];
  // The inner edge loses one step per pair: with 128 entries at 1/64 it runs from full alpha at i
  // = 0 through 63/64 at i = 2 to 1/64 at i = 126.
  for (int32_t i = 0; i < s.fadeLength; ++i)
    colours[i] = {p.m_vColor.x, p.m_vColor.y, p.m_vColor.z,
                  (i & 1) ? 0.0f : p.m_vColor.w * float((s.fadeLength - i) / 2) * s.fadePerPair};
  const VtgVector* pts = p.m_pTrail->positions;
  const VtgVector eye = ParticleEye();
  VtgVector side{0.0f, 0.0f, 0.0f, 0.0f}, first[2 * kMostPairs], second[2 * kMostPairs];
  for (int32_t k = 0; k < s.pairs; ++k) {
    ChainFacingOffset(pts, k, eye, &side);
    const float w = s.width - s.narrowing * float(k);
    first[2 * k] = second[2 * k] = {pts[k].x, pts[k].y, pts[k].z, 1.0f};
    first[2 * k + 1] = Plus(pts[k], side, w);
    second[2 * k + 1] = Plus(pts[k], side, -w);
  }
  DrawParticleStrip(uint32_t(2 * s.pairs), colours, first);
  DrawParticleStrip(s.secondCount, colours, second);
}

}  // namespace

void ResetRibbonKindStatics() { g_cometA = g_cometB = g_cometC = g_sparkHue = 0.0f; }

// Two rails the creator stores in the work area, 16 points each.
void etpa_tworail(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x118;
    p.m_nDrawKind = 31;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  p.m_nFlags |= PF_VISIBLE;
  delete[] p.m_pBuffer;
  p.m_pBuffer = new uint8_t[32 * sizeof(VtgColor)];
  auto* colours = reinterpret_cast<VtgColor*>(p.m_pBuffer);
  for (int32_t i = 0; i < 32; ++i) {
    // Bright and dark alternate by pair, not by vertex: i = 0 and 1 are dark, 2 and 3 bright.
    // Alpha falls from 0.9 at the first pair to 0.3 at the last vertex.
    const float bright = (i & 2) ? 2.0f : 0.0f;
    colours[i] = {bright, bright, 0.0f, float((32 - i) / 2) * 0.6f * 0.0625f + 0.3f};
  }
  p.m_nPhase = 2;
}

void etpa_tworaildraw(CTParticleBase& p) {
  // The rails are read afresh through the stored pointers at each draw, so both arrays must stay
  // valid, with 16 points each, for as long as the pointers are set.
  const VtgVector* a = *Work<const VtgVector*>(p, 0);
  const VtgVector* b = *Work<const VtgVector*>(p, sizeof(void*));
  if (!a || !b || !p.m_pBuffer) return;
  VtgVector v[32];
  for (int32_t k = 0; k < 16; ++k) {
    v[2 * k] = {a[k].x, a[k].y, a[k].z, 1.0f};
    v[2 * k + 1] = {b[k].x, b[k].y, b[k].z, 1.0f};
  }
  DrawParticleStrip(32, reinterpret_cast<const VtgColor*>(p.m_pBuffer), v);
}

void etpa_spiralcomet(CTParticleBase& p) {
  switch (p.m_nPhase) {
    case 0: {
      p.m_nDrawKind = 33;
      p.m_nFlags |= 0x728;
      const float r = 3.0f * (std::sin(g_cometB) + 2.0f);
      p.m_vPosition.x += r * std::cos(g_cometA);
      p.m_vPosition.z += r * std::sin(g_cometA);
      p.m_vPosition.y -= 1.0f;
      g_cometA = WrapAngle(g_cometA + 0.05f);
      g_cometB = WrapAngle(g_cometB + 0.01f);
      g_cometC = WrapAngle(g_cometC + 0.5f);
      float rgb[3];
      HsvToRgb(rgb, std::sin(g_cometC) * 200.0f + 80.0f, 0.6f, 1.3f);
      p.m_vColor = {rgb[0], rgb[1], rgb[2], 0.0f};
      p.m_vScale = {4.0f, 4.0f, 4.0f, p.m_vScale.w};
      p.m_vVelocity = {0.0f, 0.0f, 0.0f, 0.1f};
      p.m_nCount = 0;
      p.m_fWork = RandomAngle();
      p.m_vOffset = p.m_pFollow ? *p.m_pFollow : p.m_vPosition;
      MakeParticleChain(p, &p.m_vPosition, 64, 0.5f, 0.0f, 0);
      p.m_nPhase = 1;
      return;
    }
    case 1:
      p.m_nFlags |= PF_VISIBLE;
      p.m_nPhase = 2;
      return;
    case 2: {
      DeltaFollow(p);
      VtgVector& v = p.m_vVelocity;
      // v.x and v.z are the reach of a turning step and v.w its turn rate. Reach grows by 0.025 an
      // update, so the path opens into a spiral while the y speed slowly drops.
      p.m_vPosition.x += std::cos(p.m_fWork) * v.x;
      p.m_vPosition.y += v.y;
      p.m_vPosition.z += std::sin(p.m_fWork) * v.z;
      UpdateChain(p);
      p.m_fWork = WrapAngle(p.m_fWork + v.w);
      v.x += 0.025f, v.z += 0.025f, v.y -= 0.003f;
      v.w += Rand(0.005f) - 0.002f;
      ++p.m_nCount;
      // Alpha rises to about 1 in ten updates, holds until the 81st, then takes some 20 more to
      // run out.
      if (p.m_nCount >= 81) {
        p.m_vColor.w -= 0.05f;
        if (p.m_vColor.w <= 0.0f) End(p);
      } else if (p.m_vColor.w < 1.0f) {
        p.m_vColor.w += 0.1f;
      }
      return;
    }
    default:
      return;
  }
}

void etpa_spiralcometdraw(CTParticleBase& p) {
  // The second strip stops a pair short, as it always did.
  DrawFacingStrips(p, {63, 0.5f, 0.0f, 128, 1.0f / 64.0f, 124});
}

// Phase 1 repeats until something outside this function moves it on: 2 leads into the closing
// fade, and 10 keeps the ribbon following without sparks.
void etpa_sparkcomet(CTParticleBase& p) {
  switch (p.m_nPhase) {
    case 0: {
      VtgVector* anchor = const_cast<VtgVector*>(p.m_pFollow ? p.m_pFollow : &p.m_vPosition);
      CTPointChain* c = StartRopeKind(p, {35, 4.0f, 1.0f}, anchor, 8, 12.0f);
      float* lengths = ChainLengths(c);
      for (int32_t i = 0; i < 8; ++i) lengths[i] = i == 0 ? 1.0f : 12.0f;
      p.m_nPhase = 1;
      return;
    }
    case 1: {
      const VtgVector followed = p.m_pFollow ? *p.m_pFollow : p.m_vPosition;
      // Sparks fill the stretch covered since the last update in quarter steps: a move of 8 along
      // x puts them at 0, 2, 4 and 6. With nothing to follow, d is zero and all four share one
      // place. The position is moved only afterwards, as the old one is needed here.
      const VtgVector d{(followed.x - p.m_vPosition.x) * 0.25f, (followed.y - p.m_vPosition.y) * 0.25f,
                        (followed.z - p.m_vPosition.z) * 0.25f, 0.0f};
      VtgVector at = p.m_vPosition;
      for (int32_t i = 0; i < 4; ++i) {
        g_sparkHue = WrapAngle(g_sparkHue + 0.1f);
        if (CTParticle* s = SpawnParticle(70, 2, &at)) {
          float rgb[3];
          HsvToRgb(rgb, std::sin(g_sparkHue) * 60.0f + 230.0f, 0.6f, 1.3f);
          s->m_vColor.x = rgb[0], s->m_vColor.y = rgb[1], s->m_vColor.z = rgb[2];
          s->m_vVelocity.x -= d.x * 0.2f, s->m_vVelocity.y -= d.y * 0.2f, s->m_vVelocity.z -= d.z * 0.2f;
        }
        at.x += d.x, at.y += d.y, at.z += d.z;
      }
      p.m_vPosition = followed;
      p.m_nFlags |= PF_VISIBLE;
      UpdateChain(p);
      return;
    }
    case 2:
      if (p.m_pFollow) p.m_vPosition = *p.m_pFollow;
      UpdateChain(p);
      // The chain gets one last update, then the ribbon stays where it is while phase 3 fades it.
      p.m_nPhase = 3;
      [[fallthrough]];
    case 3:
      p.m_vColor.w -= 0.05f;
      if (p.m_vColor.w <= 0.0f) End(p);
      return;
    case 10:
      if (p.m_pFollow) p.m_vPosition = *p.m_pFollow;
      p.m_nFlags |= PF_VISIBLE;
      UpdateChain(p);
      return;
    default:
      return;
  }
}

void etpa_sparkcometdraw(CTParticleBase& p) {
  static GlowRibbonTable table = MakeGlowRibbonTable({1.0f, 0.4f, 0.2f, 1.0f}, {0.2f, 0.6f, 0.6f, 1.0f},
                                                     {0.3f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f});
  DrawGlowRibbon(p, table);
}

namespace {

// Links shorten along the chain: with v.x at 0.2 the first is 0.18 and the eighth 0.04.
void StrandLengths(CTParticleBase& p) {
  if (!p.m_pTrail || !p.m_pTrail->lengths) return;
  for (int32_t i = 0; i < 8 && i < p.m_pTrail->count; ++i)
    p.m_pTrail->lengths[i] = float(9 - i) * p.m_vVelocity.x * 0.1f;
}

void StrandDrops(CTParticleBase& p) {
  const CTPointChain* c = p.m_pTrail;
  if (!c || c->count < 8) return;
  // Drops from further along the chain are larger, and two of them take their velocity from the
  // next point. One that finds no free particle is left out and the others are still tried.
  const struct {
    int32_t point, velocity;
    float scale, spread;
  } drops[3] = {{7, 7, 0.65f, 0.03f}, {4, 5, 0.4f, 0.06f}, {1, 2, 0.24f, 0.09f}};
  for (const auto& d : drops) {
    CTParticle* drop = SpawnParticle(47, 23, &c->positions[d.point]);
    if (!drop) continue;
    drop->m_vColor = p.m_vColor;
    const VtgVector& cv = c->velocities[d.velocity];
    drop->m_vVelocity.x += cv.x, drop->m_vVelocity.y += cv.y, drop->m_vVelocity.z += cv.z;
    drop->m_vVelocity.y += -0.1f - Rand(d.spread);
    drop->m_vVelocity.w = -0.2f;
    drop->m_vScale = {d.scale, d.scale, d.scale, drop->m_vScale.w};
  }
}

}  // namespace

// A strand that hangs, stretches, tears and breaks into drops. m_vVelocity is not motion here: x
// is the stretch used by StrandLengths, y the age at which it tears and w its age. m_vScale.x is
// the target that x eases toward.
void etpa_dripstrand(CTParticleBase& p) {
  VtgVector* uv = Work<VtgVector>(p, 0);
  switch (p.m_nPhase) {
    case 0: {
      p.m_nFlags |= 0x13A;
      p.m_vColor = {1.0f, 1.0f, 1.0f, 0.0f};
      p.m_nDrawKind = 46;
      CTPointChain* c = MakeParticleChain(p, const_cast<VtgVector*>(p.m_pFollow ? p.m_pFollow : &p.m_vPosition), 8,
                                          0.2f, 0.1f, 0);
      c->damping = 0.83f;
      float* lengths = ChainLengths(c);
      for (int32_t i = 0; i < 8; ++i) lengths[i] = 0.2f;
      p.m_vVelocity.x = 0.2f;
      p.m_vVelocity.w = 0.0f;
      p.m_vVelocity.y = Rand(60.0f) + 200.0f;
      for (int32_t i = 0; i < 8; ++i) {
        uv[2 * i] = {0.01f, float(i) / 7.0f, 1.0f, 1.0f};
        uv[2 * i + 1] = {0.99f, float(i) / 7.0f, 1.0f, 1.0f};
      }
      p.m_vOffset = p.m_pFollow ? *p.m_pFollow : p.m_vPosition;
      p.m_nPhase = 1;
      return;
    }
    case 1: {
      if (p.m_pFollow) {
        const VtgVector& f = *p.m_pFollow;
        const float dx = f.x - p.m_vOffset.x, dy = f.y - p.m_vOffset.y, dz = f.z - p.m_vOffset.z;
        // Applies only past age 100. Age jumps to the limit and the 1 added below takes it over,
        // so the tear comes in this same update.
        if (p.m_vVelocity.w > 100.0f && std::sqrt(dx * dx + dy * dy + dz * dz) > 1.0f)
          p.m_vVelocity.w = p.m_vVelocity.y;  // a jerk tears it at once
        p.m_vOffset = f;
      }
      const float before = p.m_vScale.x;
      p.m_vScale.x += 0.005f;
      p.m_vVelocity.x += (before - p.m_vVelocity.x) * 0.006f;
      StrandLengths(p);
      UpdateChain(p);
      if (p.m_vColor.w < 0.3f) p.m_vColor.w += 0.01f;
      p.m_vVelocity.w += 1.0f;
      if (p.m_vVelocity.w > p.m_vVelocity.y) {
        // The 16 added keeps the count above zero, or the decrement in phase 2 would wrap round.
        p.m_nCount = uint8_t(GetRandom(16) + 16);
        p.m_nPhase = 2;
        if (p.m_pTrail) p.m_pTrail->pinRoot = 0, p.m_pTrail->gravity = 0.03f;
      }
      return;
    }
    case 2:
      p.m_vVelocity.x += (p.m_vScale.x - p.m_vVelocity.x) * 0.01f;
      p.m_vScale.x -= 0.1f;
      StrandLengths(p);
      UpdateChain(p);
      p.m_vColor.w -= 0.001f;
      if (--p.m_nCount == 0) {
        // Drops copy the strand's colour and chain points, so they are made before it ends.
        StrandDrops(p);
        End(p);
      }
      return;
    default:
      return;
  }
}

void etpa_dripstranddraw(CTParticleBase& p) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  uint32_t* cursor = ParticleDrawCursor();
  if (!p.m_pTrail || p.m_pTrail->count < 8 || !cursor) return;
  const VtgVector* pts = p.m_pTrail->positions;
  const VtgVector eye = ParticleEye();
  VtgVector side{0.0f, 0.0f, 0.0f, 0.0f}, n[8], v[16];
  for (int32_t k = 0; k < 7; ++k) {
    ChainFacingOffset(pts, k, eye, &side);
    // The sideways offset is scaled from 0.3 at point 0 to 0.54 at point 6, and the last point
    // reuses that of point 6.
    const float w = 0.04f * float(k) + 0.3f;
    n[k] = {side.x * w, side.y * w, side.z * w, 0.0f};
  }
  n[7] = n[6];
  for (int32_t k = 0; k < 8; ++k) {
    v[2 * k] = Plus(pts[k], n[k], -1.0f);
    v[2 * k + 1] = Plus(pts[k], n[k], 1.0f);
  }
  mng->SelectTexture(p.m_nTexSet);
  if (!*cursor) return;
  // The write position is taken after SelectTexture and stored back after the strip, so that what
  // is drawn next follows the strip instead of overwriting it.
  uint32_t* w = guest::FromGuest<uint32_t>(*cursor);
  const VtgColor colour{p.m_vColor.x, p.m_vColor.y, p.m_vColor.z, p.m_vColor.w};
  VtgMatrix identity;
  VtgMath__MtxIdentity(&identity);
  w = VtgPrim__DrawStrip3DFlat(w, &identity, 16, Work<VtgVector>(p, 0), &colour, v, nullptr);
  *cursor = VtgGe__Addr(w);
}

void etpa_drop(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x42A;
    p.m_vColor = {1.0f, 1.0f, 1.0f, 0.7f};
    p.m_vScale = {1.0f, 1.0f, 1.0f, p.m_vScale.w};
    // Setup leaves v.w alone because it holds the y at which the drop lands, which the creator
    // supplies.
    p.m_vVelocity.x = Rand(0.06f) - 0.03f;
    p.m_vVelocity.z = Rand(0.06f) - 0.03f;
    p.m_vVelocity.y = -Rand(0.01f);
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  VtgVector& v = p.m_vVelocity;
  p.m_vPosition.x += v.x, p.m_vPosition.y += v.y, p.m_vPosition.z += v.z, p.m_vPosition.w += v.w;
  p.m_vPosition.y += v.y;
  v.y += 0.009f;
  if (p.m_vPosition.y > v.w) {
    p.m_vPosition.y = v.w;
    // Landing spawns a particle at a quarter of the drop's size, 0.25 for a drop of 1; the drop
    // ends even when none is free.
    const float s = p.m_vScale.x / 4.0f;
    if (CTParticle* c = SpawnParticle(39, 36, &p.m_vPosition)) {
      c->m_vScale = {s, s, s, c->m_vScale.w};
      c->m_vColor.w = 0.6f;
    }
    End(p);
  }
}

void etpa_handtrail(CTParticleBase& p) {
  switch (p.m_nPhase) {
    case 0:
    case 1:
      ++p.m_nPhase;
      return;
    case 2:
      StartRopeKind(p, {49, 5.0f, 0.0f}, &p.m_vPosition, 13, 0.9f);
      p.m_nPhase = 3;
      return;
    case 3: {
      if (p.m_pFollow) {
        const VtgVector eye = ParticleEye();
        const VtgVector& h = *p.m_pFollow;
        const float dx = h.x - eye.x, dy = h.y - eye.y, dz = h.z - eye.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Pulls the trail one unit toward the eye, so a hand 10 away is trailed at 9. A hand
        // exactly at the eye is used as it is, which avoids dividing by zero.
        p.m_vPosition = length > 0.0f ? VtgVector{h.x - dx / length, h.y - dy / length, h.z - dz / length, 1.0f} : h;
      }
      UpdateChain(p);
      // Alpha acts as a charge: from 1 it lasts nine updates. At zero the trail is hidden but not
      // ended, and its chain keeps updating, so raising alpha shows it again in the right place.
      if (p.m_vColor.w != 0.0f) {
        p.m_nFlags |= PF_VISIBLE;
        p.m_vColor.w = std::fmax(p.m_vColor.w - 0.12f, 0.0f);
      } else {
        p.m_nFlags &= ~uint32_t(PF_VISIBLE);
      }
      return;
    }
    default:
      return;
  }
}

void etpa_handtraildraw(CTParticleBase& p) { DrawFacingStrips(p, {12, 1.4f, 0.02f, 24, 0.07f, 24}); }

// The buffer: 64 texture coordinates, rail A (32 points), rail B (32).
void etpa_pairribbondraw(CTParticleBase& p) {
  if (!p.m_pBuffer) return;
  const auto* uv = reinterpret_cast<const VtgVector*>(p.m_pBuffer);
  const VtgVector* a = uv + 64;
  const VtgVector* b = a + 32;
  VtgColor colours[64];
  VtgVector v[64];
  // Alpha rises from zero at the first pair to about 0.54 at pair 7 and is full from pair 14,
  // where 1.5 * sin(42 degrees) passes 1. The last pair, at 93 degrees, is still full, so only the
  // first end fades.
  for (int32_t i = 0; i < 64; ++i)
    colours[i] = {p.m_vColor.x, p.m_vColor.y, p.m_vColor.z,
                  p.m_vColor.w * std::fmin(1.0f, 1.5f * std::sin(float(i / 2) * kPi / 60.0f))};
  for (int32_t k = 0; k < 32; ++k) {
    v[2 * k] = {a[k].x, a[k].y, a[k].z, 1.0f};
    v[2 * k + 1] = {b[k].x, b[k].y, b[k].z, 1.0f};
  }
  uint32_t* cursor = ParticleDrawCursor();
  if (!cursor) return;
  VtgMatrix identity;
  VtgMath__MtxIdentity(&identity);
  uint32_t* w = guest::FromGuest<uint32_t>(*cursor);
  w = VtgPrim__DrawStrip3D(w, &identity, 64, uv, colours, v, nullptr);
  *cursor = VtgGe__Addr(w);
}
