/*
 * Builds the point chains that particles trail and draws ribbons along them into the manager's
 * display list. A kind first gets its chain; at draw time the state words go out, offsets across
 * the chain are computed against the camera eye, and the strips follow. The drawing functions
 * share one cursor, a guest address that each turns into a host pointer, writes through and stores
 * back advanced, so call order is list order.
 */
#include "particles/ParticleRibbon.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/CMHeapMng.h"
#include "math/CTPointChain.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTParticle.h"
#include "particles/ParticleDrawCursor.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgState.h"

CTPointChain* MakeParticleChain(CTParticleBase& p, VtgVector* anchor, int32_t n, float segmentLength, float gravity,
                                int32_t mode) {
  // The old trail goes first because m_pTrail is about to be overwritten. Gravity and mode are
  // stored after Init, so they stand whatever Init sets.
  p.FreeTrail();
  p.m_pTrail = new CTPointChain;
  p.m_pTrail->Init(anchor, n, segmentLength);
  p.m_pTrail->gravity = gravity;
  p.m_pTrail->mode = mode;
  return p.m_pTrail;
}

CTPointChain* StartRopeKind(CTParticleBase& p, const RopeKindLook& look, VtgVector* anchor, int32_t n,
                            float segmentLength) {
  p.m_nFlags |= 0x728;
  p.m_vScale = {look.scale, look.scale, look.scale, p.m_vScale.w};
  p.m_vColor = {1.0f, 1.0f, 1.0f, look.alpha};
  p.m_nDrawKind = look.drawKind;
  return MakeParticleChain(p, anchor, n, segmentLength, 0.0f, 0);
}

// The first call gives every segment the chain's common length, so the limits start out even;
// later calls return the same array with the caller's edits kept.
float* ChainLengths(CTPointChain* chain) {
  if (!chain->lengths) {
    chain->lengths = static_cast<float*>(GetHeapMng()->Alloc(uint32_t(chain->count > 0 ? chain->count : 1) * 4u, 16, 0));
    for (int32_t i = 0; i < chain->count; ++i) chain->lengths[i] = chain->length;
  }
  chain->ownsLengths = 1;
  return chain->lengths;
}

// Reads points[k + 1], so k stops at the last point but one. With the segment along +x and the eye
// one unit from its start towards -z, u is (1, 0, 0), v is (0, 0, 1) and side becomes (0, -1, 0).
void ChainFacingOffset(const VtgVector* points, int32_t k, const VtgVector& eye, VtgVector* side) {
  const VtgVector& a = points[k];
  const VtgVector& b = points[k + 1];
  const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
  const float vx = a.x - eye.x, vy = a.y - eye.y, vz = a.z - eye.z;
  const float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
  const float length = std::sqrt(cx * cx + cy * cy + cz * cz);
  if (!(length > 0.0f)) return;
  *side = {cx / length, cy / length, cz / length, 0.0f};
}

VtgVector ParticleEye() {
  const CMParticleMngImp* mng = CMParticleMngImp::Instance();
  const VtgVector* eye = mng ? mng->GetEyePosition() : nullptr;
  return eye ? *eye : VtgVector{0.0f, 0.0f, 0.0f, 1.0f};
}

void BeginRibbonDraw() {
  uint32_t* cursor = ParticleDrawCursor();
  if (!cursor) return;
  uint32_t* w = guest::FromGuest<uint32_t>(*cursor);
  *w++ = 0xE7000001u;
  *w++ = 0x1D000000u;
  w = VtgRenderState__EmitBlendPreset(w, 17);
  *cursor = VtgGe__Addr(w);
}

void DrawParticleStrip(uint32_t count, const VtgColor* colours, const VtgVector* points) {
  uint32_t* cursor = ParticleDrawCursor();
  if (!cursor) return;
  VtgMatrix identity;
  VtgMath__MtxIdentity(&identity);
  uint32_t* w = guest::FromGuest<uint32_t>(*cursor);
  w = VtgPrim__DrawStrip3D(w, &identity, count, nullptr, colours, points, nullptr);
  *cursor = VtgGe__Addr(w);
}

GlowRibbonTable MakeGlowRibbonTable(const VtgColor& core, const VtgColor& glow, const float (&glowWidth)[8]) {
  GlowRibbonTable t{core, glow, {0.12f, 0.28f, 0.24f, 0.2f, 0.16f, 0.12f, 0.08f, 0.04f}, {}, {}, {}, 1};
  std::copy(std::begin(glowWidth), std::end(glowWidth), t.glowWidth);
  return t;
}

void DrawGlowRibbon(CTParticleBase& p, GlowRibbonTable& t) {
  if (!p.m_pTrail || p.m_pTrail->count < 8 || !ParticleDrawCursor()) return;
  BeginRibbonDraw();
  if (t.fill) {
    // RGB is copied only here, along with zero alphas for the head pair and the odd edge vertices;
    // changing core or glow later needs fill set to 1 again.
    t.fill = 0;
    for (int32_t i = 0; i < 16; ++i) {
      t.coreColours[i] = t.core;
      t.glowColours[i] = t.glow;
      if (i < 2 || (i & 1)) t.coreColours[i].a = t.glowColours[i].a = 0.0f;
    }
  }
  const float alpha = p.m_vColor.w;
  // Redone on each draw because the particle's alpha may change: at alpha 1, i = 2 gives 0.875 and
  // i = 14 gives 0.125.
  for (int32_t i = 2; i < 16; i += 2)
    t.coreColours[i].a = t.glowColours[i].a = alpha * float((16 - i) / 2) * 0.125f;
  const VtgVector* points = p.m_pTrail->positions;
  const VtgVector eye = ParticleEye();
  VtgVector core[8], glow[8];
  VtgVector side{0.0f, 0.0f, 0.0f, 0.0f};
  for (int32_t k = 0; k < 7; ++k) {
    ChainFacingOffset(points, k, eye, &side);
    core[k] = {side.x * t.coreWidth[k], side.y * t.coreWidth[k], side.z * t.coreWidth[k], 0.0f};
    glow[k] = {side.x * t.glowWidth[k], side.y * t.glowWidth[k], side.z * t.glowWidth[k], 0.0f};
  }
  // Eight points make only seven segments, so the last point borrows the offset before it.
  core[7] = core[6], glow[7] = glow[6];
  const struct {
    const VtgVector* offset;
    float sign;
    const VtgColor* colours;
  } strips[4] = {{core, 1.0f, t.coreColours}, {glow, 1.0f, t.glowColours}, {core, -1.0f, t.coreColours},
                 {glow, -1.0f, t.glowColours}};
  for (const auto& s : strips) {
    VtgVector v[16];
    for (int32_t k = 0; k < 8; ++k) {
      // Even vertices lie on the chain and odd ones on the edge, matching the colour tables; sign
      // picks the side.
      v[2 * k] = {points[k].x, points[k].y, points[k].z, 1.0f};
      v[2 * k + 1] = {points[k].x + s.sign * s.offset[k].x, points[k].y + s.sign * s.offset[k].y,
                      points[k].z + s.sign * s.offset[k].z, 1.0f};
    }
    DrawParticleStrip(16, s.colours, v);
  }
}
