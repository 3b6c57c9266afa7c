/*
 * Builds six flat panels and one 20 by 20 grid around a point, then animates them without further
 * input. Each update turns the panels a little and recomputes the texture coordinates and depth of
 * every grid vertex from the frame number. Any sprite may be missing, so each step checks for null
 * and the rest carry on.
 */
#include "effects/skills/CTEffectBend.h"

#include <cmath>
#include <numbers>

#include "effects/EffectClasses.h"
#include "effects/skills/SkillSprites.h"
#include "particles/CTSpriteParticle.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// A full turn takes 800 frames.
constexpr float kTurn = 0.00785398f;  // pi / 400 a frame

void Place(CTSpriteParticle* s, float x, float y, float z) {
  if (s) s->m_vPosition = {x, y, z, 1};
}

void Scale(CTSpriteParticle* s, float x, float y) {
  if (!s) return;
  s->m_vScale.x = x;
  s->m_vScale.y = y;
  s->m_nMatrixMode = CTSpriteParticle::kMatrixRotate;
}

}  // namespace

CTEffectBend::CTEffectBend(const VtgVector* position) {
  const VtgVector p = position ? *position : VtgVector{0, 0, 0, 0};
  for (int32_t i = 0; i < kPanels; ++i) {
    CTSpriteParticle* s = sprites[i] = skills::NewSprite(4, 4, 100, CTSpriteParticle::kRibbon, "bend panel");
    if (!s) continue;
    s->m_nFlags |= 0x20;
    s->m_vColor = {1, 1, 1, 1};
    Scale(s, 6.8f, 8.0f);
  }
  CTSpriteParticle* g = sprites[kGrid] = skills::NewSprite(kSide, kSide, 23, CTSpriteParticle::kSpline, "bend grid");
  if (g) {
    g->m_nFlags |= 0x40;
    g->m_vColor = {1, 1, 1, 1};
  }
  // Indexed by i / 2: panels 0 and 1 share the first height, 2 and 3 the second, 4 and 5 the
  // third.
  const float panelY[3] = {p.y - 150.0f, p.y + 250.0f, p.y};
  for (int32_t i = 0; i < kPanels; ++i) Place(sprites[i], p.x, panelY[i / 2], p.z + 100.0f);
  size = 10;
  Scale(g, size, size * 1.75f);
  Place(g, p.x, p.y, p.z);
}

CTEffectBend::~CTEffectBend() {
  for (CTSpriteParticle*& s : sprites) KillSprite(s);
}

// The stored size is four times the argument, so SetSize(10) makes GetSize return 40. The grid
// becomes square here, losing the 1.75 stretch from the constructor.
void CTEffectBend::SetSize(float s) {
  size = 4.0f * s;
  for (int32_t i = 0; i < 7; ++i) {
    const float k = i < 2 ? 6.0f * s : 4.0f * s;
    Scale(sprites[i], k, k);
  }
}

void CTEffectBend::BuildGrid() {
  CTSpriteParticle* g = sprites[kGrid];
  if (!g || !g->m_pGrid) return;
  // The distance from the swirl's centre at (10, 10) to the corner (0, 0), the farthest vertex, so
  // w below never goes negative.
  const float R = std::sqrt(200.0f);
  // One cycle is 32 frames and joins up without a jump.
  const float phase = float(frame % 32) * 2.0f * kPi / 32.0f;
  for (int32_t r = 0; r < kSide; ++r)
    for (int32_t c = 0; c < kSide; ++c) {
      const float dc = float(c - 10), dr = float(r - 10);
      // Swirl strength, R at the centre and 0 at corner (0, 0). That corner therefore stays at u =
      // v = z = 0 while the centre's coordinates circle with radius 1.
      const float w = R - std::sqrt(dc * dc + dr * dr);
      float a = w * 1.6f + phase;
      while (a > kPi) a -= 2.0f * kPi;
      while (a < -kPi) a += 2.0f * kPi;
      SpriteGridVertex& v = g->m_pGrid[r * kSide + c];
      v.u = float(c) / 19.0f + std::cos(a) * w / R;
      v.v = float(r) / 19.0f + std::sin(a) * w / R;
      v.z = v.u * v.v * 80.0f;
    }
}

int32_t CTEffectBend::Update() {
  for (int32_t i = 0; i < kPanels; ++i) {
    CTSpriteParticle* s = sprites[i];
    if (!s) continue;
    // Even and odd panels turn in opposite directions, so the two of a pair always counter-rotate.
    s->m_vRotation.z += (i % 2 == 0) ? kTurn : -kTurn;
    s->m_nMatrixMode = CTSpriteParticle::kMatrixRotate;
  }
  BuildGrid();
  frame += 1;
  return 0;
}

CTEffect* NewEffectBend(int32_t, const VtgVector* pos, const void*) { return new CTEffectBend(pos); }
