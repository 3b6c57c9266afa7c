/*
 * Draws a particle as strips that turn their flat side toward the camera, built from its trail
 * points or from points along its velocity. Each strip draw takes the write position from the
 * manager's cursor word, emits state and vertices there, and stores the moved position back so
 * that the next draw carries on behind it. RibbonSide is handed the side of the point before, so
 * points must be worked through in order. The heat haze builds no strip and passes the cursor word
 * on to the screen warp.
 */
#include "particles/ParticleDefaultDraws.h"

#include <cmath>
#include <cstring>

#include "math/CTPointChain.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTParticle.h"
#include "particles/ParticleBlend.h"
#include "particles/ParticleDrawCursor.h"
#include "particles/ScreenGrab.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace {

VtgVector Sub(const VtgVector& a, const VtgVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
// The w of 1 marks a position, where Sub and RibbonSide give directions a w of 0.
VtgVector Point(const VtgVector& a, const VtgVector& s, float k) {
  return {a.x + s.x * k, a.y + s.y * k, a.z + s.z * k, 1.0f};
}
VtgColor ColourOf(const CTParticleBase& p) { return {p.m_vColor.x, p.m_vColor.y, p.m_vColor.z, p.m_vColor.w}; }

// The eye the ribbons face: the field's camera eye, which the manager reads.
VtgVector Eye(const CMParticleMngImp* mng) {
  // Without an eye the ribbons face the origin.
  const VtgVector* eye = mng->GetEyePosition();
  return eye ? *eye : VtgVector{0.0f, 0.0f, 0.0f, 1.0f};
}

// The write position of the draw in progress, null outside one.
uint32_t* Begin(CMParticleMngImp*& mng) {
  // mng is set even when the result is null, so callers test the returned pointer before they use
  // mng.
  mng = CMParticleMngImp::Instance();
  uint32_t* cursor = ParticleDrawCursor();
  return cursor ? guest::FromGuest<uint32_t>(*cursor) : nullptr;
}
// A draw that wrote words must end here, or the next one would start at the old position and
// overwrite them.
void End(CMParticleMngImp* mng, uint32_t* w) { *mng->GetDisplayListCursor() = VtgGe__Addr(w); }

// The trail's points when it has at least `need` of them.
const VtgVector* TrailPoints(const CTParticleBase& p, int32_t need) {
  const CTPointChain* trail = p.m_pTrail;
  // Callers ask for one point more than the pairs they draw, because CameraRibbon reads points[i +
  // 1] for the last pair too.
  if (!trail || !trail->positions || trail->count < need) return nullptr;
  return trail->positions;
}

// Room for 20 pairs. Entries past the pairs MakeUv fills stay zero.
struct RibbonUv {
  VtgVector uv[40];
};

// (u0, v) then (u1, v) for each pair, v running over `pairs` steps.
RibbonUv MakeUv(int32_t pairs, float u0, float u1, const float* v) {
  RibbonUv t{};
  for (int32_t k = 0; k < pairs; ++k) {
    t.uv[2 * k] = {u0, v[k], 1.0f, 1.0f};
    t.uv[2 * k + 1] = {u1, v[k], 1.0f, 1.0f};
  }
  return t;
}

const RibbonUv& Uv7() {
  // Six values for six pairs, since the seventh trail point only gives the last pair its
  // direction.
  static const float v[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
  static const RibbonUv t = MakeUv(6, 0.001f, 0.999f, v);
  return t;
}
const RibbonUv& Uv16() {
  // Steps of about 1/15 that stop at 0.93, so the ribbon ends just short of the picture's far
  // edge.
  static const float v[] = {0.0f,  0.07f, 0.13f, 0.2f, 0.27f, 0.33f, 0.4f, 0.47f,
                            0.53f, 0.6f,  0.67f, 0.73f, 0.8f, 0.87f, 0.93f};
  static const RibbonUv t = MakeUv(15, 0.001f, 0.999f, v);
  return t;
}
const RibbonUv& Uv4() {
  static const float v[] = {0.0f, 0.5f, 1.0f};
  static const RibbonUv t = MakeUv(3, 0.01f, 0.99f, v);
  return t;
}

// The strip of `pairs` pairs through the trail's points, p[i] - w and p[i] + w.
uint32_t* CameraRibbon(uint32_t* w, const CTParticleBase& p, const VtgVector* points, int32_t pairs,
                       const VtgVector& eye, const VtgVector* uv) {
  // Holds the 20 pairs of the longest ribbon. More pairs need a larger array here and in RibbonUv.
  VtgVector strip[40];
  VtgVector side{0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < pairs; ++i) {
    // The side is fed back in, so a point without a usable cross product repeats the width before
    // it. At the first point that is the zero vector, which folds the pair into a single point.
    side = RibbonSide(Sub(points[i + 1], points[i]), Sub(points[i], eye), p.m_vScale.x, side);
    strip[2 * i] = Point(points[i], side, -1.0f);
    strip[2 * i + 1] = Point(points[i], side, 1.0f);
  }
  const VtgColor colour = ColourOf(p);
  return VtgPrim__DrawStrip3DFlat(w, VtgMath__GetIdentityMatrix(), uint32_t(2 * pairs), uv, &colour, strip, nullptr);
}

uint32_t* NoWritesNoCulling(uint32_t* w) {
  *w++ = 0xE7000001;
  *w++ = 0x1D000000;
  return w;
}

void TrailRibbon(CTParticleBase& p, int32_t pairs, const RibbonUv& uv, bool additiveOnly) {
  const VtgVector* points = TrailPoints(p, pairs + 1);
  CMParticleMngImp* mng = nullptr;
  uint32_t* w = points ? Begin(mng) : nullptr;
  if (!w) return;
  w = NoWritesNoCulling(w);
  const uint32_t bits = p.m_nFlags & PF_BLEND_MASK;
  // With additiveOnly, bits 0x40 and 0x60 fall to preset 16, while the shared table gives them 18
  // and 2.
  const uint32_t preset = additiveOnly ? (bits == 0x20 ? 17u : 16u) : ParticleBlendPreset(bits);
  w = VtgRenderState__EmitBlendPreset(w, preset);
  w = CameraRibbon(w, p, points, pairs, Eye(mng), uv.uv);
  End(mng, w);
}

// The glow's colour tables, shared by every glow: their alphas keep the last
// particle drawn.
VtgColor g_outer[16];
VtgColor g_inner[16];
bool g_glowFilled = false;

}  // namespace

// The side stands at right angles to both the ribbon's direction d and the line e from the eye.
// With d = (0, 0, 2), e = (0, 3, 0) and halfWidth 0.5 the cross product is (-6, 0, 0), its length
// 6, and the side (-0.5, 0, 0).
VtgVector RibbonSide(const VtgVector& d, const VtgVector& e, float halfWidth, const VtgVector& previous) {
  VtgVector c;
  VtgMath__Vec3Cross(&c, &d, &e);
  const float length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
  // Dividing by a zero or non-finite length would put infinities or NaNs into the vertices.
  if (length == 0.0f || !std::isfinite(length)) return previous;
  const float k = halfWidth / length;
  return {c.x * k, c.y * k, c.z * k, 0.0f};
}

void ResetDefaultDrawStatics() {
  // With the flag down, the next glow fills the tables' colours again.
  g_glowFilled = false;
  for (int32_t i = 0; i < 16; ++i) g_outer[i] = g_inner[i] = VtgColor{0.0f, 0.0f, 0.0f, 0.0f};
}

void DefaultDrawColours(const CTParticleBase& p, VtgColor out[32]) {
  const float a = p.m_vColor.w;
  for (int32_t i = 0; i < 32; ++i) {
    // Variant 0 fades along the trail and out to the edge: even entries have 16/64 of the
    // particle's alpha at entry 0, 8/64 at entry 16 and 1/64 at entry 30, and odd ones have none.
    if (p.m_nVariant == 0) {
      const float alpha = (i & 1) ? 0.0f : a * float((32 - i) >> 1) / 64.0f;
      out[i] = {p.m_vColor.x, p.m_vColor.y, p.m_vColor.z, alpha};
    } else if (i & 1) {
      out[i] = {0.0f, 0.0f, 1.0f, 0.05f};
    } else if (i < 16) {
      out[i] = {0.5f, 0.5f, 1.0f, 1.0f};
    } else {
      // Negative past entry 16: the strip's colour clamp draws it clear.
      out[i] = {0.5f, 0.5f, 1.0f, a * float((16 - i) >> 1) / 64.0f};
    }
  }
}

void etpa_defaultdraw(CTParticleBase& p) {
  const CTPointChain* trail = p.m_pTrail;
  if (!trail || !trail->positions || trail->count < 2) return;
  CMParticleMngImp* mng = nullptr;
  uint32_t* w = Begin(mng);
  if (!w) return;
  VtgColor colours[32];
  DefaultDrawColours(p, colours);
  // The last point used serves only as points[i + 1], so 6 points give 5 pairs. The cap of 15 is
  // what the 30-vertex arrays hold.
  const int32_t pairs = trail->count - 1 < 15 ? trail->count - 1 : 15;
  const VtgVector* points = trail->positions;
  const VtgVector eye = Eye(mng);
  VtgVector outer[30], inner[30];
  VtgVector side{0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < pairs; ++i) {
    side = RibbonSide(Sub(points[i + 1], points[i]), Sub(points[i], eye), 0.5f, side);
    // Both strips have the trail itself as their even vertices and run out to opposite sides, so
    // one colour table fits both.
    outer[2 * i] = inner[2 * i] = Point(points[i], side, 0.0f);
    outer[2 * i + 1] = Point(points[i], side, 1.0f);
    inner[2 * i + 1] = Point(points[i], side, -1.0f);
  }
  const VtgMatrix* identity = VtgMath__GetIdentityMatrix();
  w = VtgPrim__DrawStrip3D(w, identity, uint32_t(2 * pairs), nullptr, colours, outer, nullptr);
  // The second side stops one pair short of the first.
  if (pairs > 1) w = VtgPrim__DrawStrip3D(w, identity, uint32_t(2 * pairs - 2), nullptr, colours, inner, nullptr);
  End(mng, w);
}

void etpa_trailribbon7draw(CTParticleBase& p) { TrailRibbon(p, 6, Uv7(), true); }
void etpa_trailribbon16draw(CTParticleBase& p) { TrailRibbon(p, 15, Uv16(), false); }
void etpa_trailribbon4draw(CTParticleBase& p) { TrailRibbon(p, 3, Uv4(), false); }

void etpa_hangingdropdraw(CTParticleBase& p) {
  constexpr int32_t kPairs = 20;
  const VtgVector* points = TrailPoints(p, kPairs + 1);
  // The buffer supplies one texture coordinate for each of the 40 strip vertices.
  if (!points || !p.m_pBuffer) return;
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  if (!ParticleDrawCursor()) return;
  // The bind may open a new segment: the cursor is read after it.
  mng->BindTexturePage(p.m_nTexSet);
  uint32_t* w = Begin(mng);
  if (!w) return;
  if (VtgStateBlock* block = mng->GetStateBlock()) w = VtgStateBlock__EmitTexture(w, block, p.m_nTexSet);
  w = CameraRibbon(w, p, points, kPairs, Eye(mng), reinterpret_cast<const VtgVector*>(p.m_pBuffer));
  End(mng, w);
}

void etpa_pulseglowdraw(CTParticleBase& p) {
  static const float kAlong[8] = {-0.4912235f, -0.4633883f, -0.4210118f, -0.375f,
                                  0.375f,      0.4210118f,  0.4633883f,  0.4912235f};
  static const float kHalfWidth[8] = {0.5521421f, 1.06066f,  1.394682f, 1.5f,
                                      1.5f,       1.394682f, 1.06066f,  0.5521421f};
  CMParticleMngImp* mng = nullptr;
  uint32_t* w = Begin(mng);
  if (!w) return;
  w = NoWritesNoCulling(w);
  w = VtgRenderState__EmitBlendPreset(w, 17);
  // The colours are filled once; after that only the alphas below change from glow to glow.
  if (!g_glowFilled) {
    g_glowFilled = true;
    for (int32_t i = 0; i < 16; ++i) {
      g_outer[i] = {0.2f, 0.5f, 1.1f, 0.0f};
      g_inner[i] = {0.9f, 1.0f, 1.1f, 0.0f};
    }
  }
  const float a = p.m_vColor.w;
  // Even entries lie on the centre line, so entry 4 belongs to pair 2. The outer layer is lit at
  // pairs 1 to 5 and the inner one at pairs 2 to 4; all other entries keep alpha 0, which fades
  // the glow toward its edges.
  for (int32_t i : {4, 6, 8}) g_outer[i].a = g_inner[i].a = a;
  g_outer[2].a = g_outer[10].a = a;
  const VtgVector eye = Eye(mng);
  const VtgVector& v = p.m_vVelocity;
  VtgVector strips[4][16];
  VtgVector side{0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < 8; ++i) {
    const VtgVector at = Point(p.m_vPosition, v, kAlong[i]);
    side = RibbonSide(v, Sub(at, eye), 1.0f, side);
    const float outer = kHalfWidth[i], inner = kHalfWidth[i] * 0.2f;
    // The order matters: the draw loop gives odd strips the inner colours and even strips the
    // outer ones.
    const float offsets[4] = {outer, inner, -outer, -inner};
    for (int32_t s = 0; s < 4; ++s) {
      strips[s][2 * i] = at;
      strips[s][2 * i + 1] = Point(at, side, offsets[s]);
    }
  }
  const VtgMatrix* identity = VtgMath__GetIdentityMatrix();
  for (int32_t s = 0; s < 4; ++s)
    w = VtgPrim__DrawStrip3D(w, identity, 16, nullptr, (s & 1) ? g_inner : g_outer, strips[s], nullptr);
  End(mng, w);
}

void etpa_heathazedraw(CTParticleBase& p) {
  uint32_t* cursor = ParticleDrawCursor();
  if (!cursor || !p.m_pBuffer) return;
  ScreenGrabAt at;
  std::memcpy(&at, p.m_aWork, sizeof at);
  // The warp gets the cursor word itself, not a write position, so no End follows here.
  DrawScreenWarp(cursor, reinterpret_cast<ScreenGrabBuffer*>(p.m_pBuffer), at, p.m_vColor, p.m_vRotation.w,
                 p.m_vRotation.w);
}
