/*
 * Computes a spiral band as a chain of quads and writes it into a sprite's vertex arrays each
 * frame. Step passes the sprite's alpha to BuildShape, which fills texture coordinates, rest
 * positions and colours, and then copies the rest positions to the live ones. The form chosen at
 * construction fixes the segment count, and with it the vertex count. The sprite starts with alpha
 * 0, so the band stays unseen until the owner raises it.
 */
#include "effects/spells/CTSpiralStrip.h"

#include <cmath>

#include "particles/CMParticleMngImp.h"
#include "particles/CTSpriteParticle.h"
#include "vtg/VtgMath.h"

namespace {

struct Form {
  float angleStep, phaseStep, wobble, orbitGrowth, radiusGrowth, heightGrowth, texGrowth;
};

Form FormFor(uint8_t longForm) {
  // Angle and growth figures are totals spread over the segments: the short form turns 33.28 / 16
  // = 2.08 radians a segment, the long one 25.6 / 32 = 0.8. wobble and orbitGrowth are not
  // divided.
  const float n = longForm ? 32.0f : 16.0f;
  if (longForm) return {25.6f / n, 2.048f / n, 0.01f, 0.002f, 0.0256f / n, 0.0256f / n, 0.008704f / n};
  return {33.28f / n, 2.048f / n, 0.2f, 0.008f, 0.0128f / n, 0.0768f / n, 0.008704f / n};
}

constexpr float kFadeHeight = 9.4f;

}  // namespace

CTSpiralStrip::CTSpiralStrip(uint8_t form) : segments(form ? 32u : 16u), longForm(form) {
  CMParticleMngImp* particles = CMParticleMngImp::Instance();
  if (!particles) return;
  sprite = particles->CreateSprite(int32_t(4 * segments - 4), 1, 79, 0, 0);
  if (!sprite) return;
  sprite->m_vColor = VtgVector{0.7f, 0.7f, 0.5f, 0.0f};
  sprite->m_vScale = VtgVector{100.0f, 100.0f, 100.0f, sprite->m_vScale.w};
  sprite->m_nFlags |= 0x20u;
}

CTSpiralStrip::~CTSpiralStrip() { KillSprite(sprite); }

void CTSpiralStrip::Step() {
  if (sprite && sprite->m_pPositions) {
    BuildShape(frameCount, sprite->m_pTexCoords, sprite->m_pRestPositions, sprite->m_pColours, sprite->m_vColor.w);
    const int32_t count = int32_t(4 * segments - 4);
    for (int32_t i = 0; i < count && i < sprite->m_nVertexCount; ++i) sprite->m_pPositions[i] = sprite->m_pRestPositions[i];
  }
  ++frameCount;
}

void CTSpiralStrip::BuildShape(uint32_t frame, VtgVector* tex, VtgVector* pos, VtgVector* col, float alpha0) {
  const Form c = FormFor(longForm);
  const uint32_t n = segments;
  const float turn = 6.2831855f / c.angleStep;  // segments in one full turn
  const VtgVector base = sprite ? sprite->m_vColor : VtgVector{0.7f, 0.7f, 0.5f, 0.0f};
  for (uint32_t i = 0; i < 4 * n - 4; ++i) {
    col[i].x = base.x, col[i].y = base.y, col[i].z = base.z;
    tex[i].z = tex[i].w = 1.0f;
  }
  const float wrapped = float(frame % 1048576u);
  float theta = 4.8f - 0.17f * wrapped;
  float phi = 0.12f * wrapped;
  float u = -0.05f * float(frame % 64u);
  float r = 0.02f, h = 0.0f, a = 0.001f, b = 0.002f, du = 0.01f;

  VtgVector side{0, 0, 0, 0};
  if (!orbit) {
    CMParticleMngImp* particles = CMParticleMngImp::Instance();
    const VtgVector* view = particles ? particles->GetUserParam1() : nullptr;
    VtgVector w = view ? *view : VtgVector{0, 0, 1, 0};
    if (reverse) w.x = -w.x, w.y = -w.y, w.z = -w.z;
    const VtgVector down{0.0f, -1.0f, 0.0f, 0.0f};
    VtgMath__Vec3Cross(&side, &down, &w);
  } else {
    // The radius grows on each call, so with orbit set the shape depends on the number of calls as
    // well as on frame.
    orbitRadius += c.orbitGrowth;
  }
  const float sigma = reverse ? -1.0f : 1.0f;

  VtgVector prev0{}, prev1{};
  float prevIn = 0.0f, prevOut = 0.0f;
  for (uint32_t s = 0; s < n; ++s) {
    a += c.heightGrowth;
    b += c.radiusGrowth;
    du += c.texGrowth;
    // The outer edge lies where the inner edge would be about one turn further on at the present
    // growth, so neighbouring windings roughly meet. In the short form a turn is about 3.02
    // segments.
    const float R = r + b * turn;
    VtgVector p0{r * std::cos(theta), -h, r * std::sin(theta), 1.0f};
    VtgVector p1{R * std::cos(theta), -(h + a * turn), R * std::sin(theta), 1.0f};
    const float phi2 = phi + c.phaseStep * turn;
    if (!orbit) {
      const float s0 = c.wobble * std::sin(phi), s1 = c.wobble * std::sin(phi2);
      p0.x += s0 * side.x, p0.z += s0 * side.z;
      p1.x += s1 * side.x, p1.z += s1 * side.z;
    } else {
      const float k = sigma * orbitRadius;
      p0.x += k * std::cos(phi), p0.z += k * std::sin(phi);
      p1.x += k * std::cos(phi2), p1.z += k * std::sin(phi2);
    }
    // The signed casts matter: with n = 16, an unsigned n - 32 would wrap to a huge number and the
    // fade would never apply. As it is, the short form falls from 1 at s = 0 to 1/16 at s = 15.
    const float lengthFade = int32_t(s) > int32_t(n) - 32 ? float(n - s) / 16.0f : 1.0f;
    const float alpha = alpha0 * lengthFade;
    float in = alpha * (kFadeHeight - h) / kFadeHeight;
    float out = alpha * (kFadeHeight - (h + a)) / kFadeHeight;
    if (in < 0.0f) in = 0.0f;
    if (out < 0.0f) out = 0.0f;
    // n edges give n - 1 quads, hence 4n - 4 vertices; edge 0 is only remembered for the next
    // pass.
    if (s >= 1) {
      const uint32_t v = 4 * (s - 1);
      pos[v] = prev0, col[v].w = prevIn, tex[v].x = u, tex[v].y = 0.0f;
      pos[v + 1] = prev1, col[v + 1].w = prevOut, tex[v + 1].x = u, tex[v + 1].y = 1.0f;
      pos[v + 2] = p0, col[v + 2].w = in, tex[v + 2].x = u + du, tex[v + 2].y = 0.0f;
      pos[v + 3] = p1, col[v + 3].w = out, tex[v + 3].x = u + du, tex[v + 3].y = 1.0f;
    }
    prev0 = p0, prev1 = p1, prevIn = in, prevOut = out;
    h += a;
    theta += c.angleStep;
    r += b;
    u += du;
    phi += c.phaseStep;
  }
}
