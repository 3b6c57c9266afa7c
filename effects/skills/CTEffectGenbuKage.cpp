/*
 * Animates two ribbons of eight rows by rewriting their vertex positions every frame from a degree
 * counter. Each row takes the sine at a fixed lag behind the row before it, so the wave travels
 * along the strip. Both edges of a row get the same offset, which makes the strip sway while its
 * width stays constant. If the sprite could not be created, each object lives on and does nothing
 * visible.
 */
#include "effects/skills/CTEffectGenbuKage.h"

#include <cmath>
#include <numbers>

#include "effects/EffectClasses.h"
#include "effects/skills/SkillSprites.h"
#include "particles/CTSpriteParticle.h"

namespace {

float SinDeg(float deg) { return std::sin(deg * 2.0f * std::numbers::pi_v<float> / 360.0f); }

}  // namespace

CTEffectGenbuKage::CTEffectGenbuKage(const VtgVector* position) {
  sprite = skills::NewSprite(2, 8, 216, CTSpriteParticle::kRibbon, "ground shadow");
  if (!sprite) return;
  sprite->m_vColor = {1, 1, 1, 0.7f};
  if (position) sprite->m_vPosition = *position;
  sprite->m_vScale = {4, 4, 4, 1};
  sprite->m_nFlags |= 0xC00000;  // the third draw pass
  // Set once, since Update rewrites only the positions. The first value runs from 0 to 1 along the
  // strip, the second tells the two edges apart.
  for (int32_t j = 0; j < 8; ++j) {
    sprite->SetVertex(2 * j, {float(j) / 7.0f, 1, 1, 1});
    sprite->SetVertex(2 * j + 1, {float(j) / 7.0f, 0, 1, 1});
  }
}

CTEffectGenbuKage::~CTEffectGenbuKage() { KillSprite(sprite); }

void CTEffectGenbuKage::SetPosition(const VtgVector* pos) {
  if (!sprite || !pos) return;
  sprite->m_vPosition = *pos;
  sprite->m_nMatrixMode = CTSpriteParticle::kMatrixRotate;
}

// Adds to the current position, where SetPosition replaces it.
void CTEffectGenbuKage::OnHook4(const VtgVector& offset) {
  if (!sprite) return;
  sprite->m_vPosition.x += offset.x;
  sprite->m_vPosition.y += offset.y;
  sprite->m_vPosition.z += offset.z;
  sprite->m_nMatrixMode = CTSpriteParticle::kMatrixRotate;
}

// Stores the angle as given, so repeated calls do not add up.
void CTEffectGenbuKage::OnHook5(float angle) {
  if (!sprite) return;
  sprite->m_vRotation.y = angle;
  sprite->m_nMatrixMode = CTSpriteParticle::kMatrixRotate;
}

int32_t CTEffectGenbuKage::Update() {
  if (!sprite) return IsEnd() ? 1 : 0;
  // Takes the values 0 to 355, a cycle of 72 frames. Going back to 0 is seamless because the sine
  // repeats at 360.
  phase += 5;
  if (phase >= 360) phase = 0;
  for (int32_t j = 0; j < 8; ++j) {
    // Two waves of different length: s lags 45 degrees a row and w 13.5. At phase 90 row 0 has
    // both at 1, so its edges lie at 43 and -37, still 80 apart.
    const float s = SinDeg(float(phase) - 45.0f * float(j));
    const float z = 160.0f * float(j) / 7.0f - 80.0f;
    const float w = SinDeg(float(phase) - 13.5f * float(j));
    sprite->m_pPositions[2 * j] = {40.0f + 2.0f * s + w, 0, z, 1};
    sprite->m_pPositions[2 * j + 1] = {2.0f * s - 40.0f + w, 0, z, 1};
  }
  return IsEnd() ? 1 : 0;
}

// Takes no position; the billboard mode makes the disc face the viewer.
CTEffectMoon2d::CTEffectMoon2d() {
  sprite = skills::NewSprite(2, 8, 225, CTSpriteParticle::kRibbon, "moon disc");
  if (!sprite) return;
  sprite->m_vColor = {1, 1, 1, 1};
  sprite->m_nMatrixMode = CTSpriteParticle::kMatrixBillboard;
}

CTEffectMoon2d::~CTEffectMoon2d() { KillSprite(sprite); }

int32_t CTEffectMoon2d::Update() {
  if (!sprite) return IsEnd() ? 1 : 0;
  frame += 1;
  // The remainder is taken on the integer, so the angle stays small and precise however long the
  // effect runs.
  const float a = float((frame * 5) % 360);
  for (int32_t j = 0; j < 8; ++j) {
    // A lag of 90 degrees a row puts rows four apart in step. The sway is at most 0.15 on a 30 by
    // 30 square, a faint shimmer.
    const float s = SinDeg(a - 90.0f * float(j));
    const float y = 30.0f * float(j) / 7.0f - 15.0f;
    sprite->m_pPositions[2 * j] = {15.0f + 0.15f * s, y, 0, 1};
    sprite->m_pPositions[2 * j + 1] = {0.15f * s - 15.0f, y, 0, 1};
  }
  return IsEnd() ? 1 : 0;
}

CTEffect* NewEffectGenbuKage(int32_t, const VtgVector* pos, const void*) { return new CTEffectGenbuKage(pos); }

// The position passed in is ignored.
CTEffect* NewEffectMoon2d(int32_t, const VtgVector*, const void*) { return new CTEffectMoon2d; }
