/*
 * Animates a four-row, camera-facing sprite panel that sways, fades in and out, and sits at the
 * followed point. Each Update rewrites the vertices round the panel's own origin, then sets the
 * alpha from the frame count and copies the point into the sprite's position.
 */
#include "effects/skills/CTEffectNoroiEx.h"

#include <cmath>
#include <numbers>

#include "effects/CTEffectSquare.h"
#include "effects/EffectClasses.h"
#include "effects/skills/SkillSprites.h"
#include "particles/CTSpriteParticle.h"

CTEffectNoroiEx::CTEffectNoroiEx(const VtgVector* pos) : position(pos) {
  sprite = skills::NewSprite(2, 4, 62, CTSpriteParticle::kRibbon, "curse mark");
  if (sprite) sprite->m_nMatrixMode = CTSpriteParticle::kMatrixBillboard;
}

CTEffectNoroiEx::~CTEffectNoroiEx() { KillSprite(sprite); }

int32_t CTEffectNoroiEx::Update() {
  if (!sprite) return 0;
  phase += 5;
  // The equality test works because phase starts at 0 and moves in fives; one sway takes 72
  // updates.
  if (phase == 360) phase = 0;
  constexpr float pi = std::numbers::pi_v<float>;
  for (int32_t r = 0; r < 4; ++r) {
    // Each row is a quarter turn ahead of the one before: at phase 90 the four shifts are 1, 0, -1
    // and 0.
    const float s = std::sin(float(phase) * 2.0f * pi / 360.0f + float(r) * pi / 2.0f);
    const float y = float(r) * 3.33333f - 5.0f;
    sprite->m_pPositions[2 * r] = {s + 5.0f, y, 0, 1};
    sprite->m_pPositions[2 * r + 1] = {s - 5.0f, y, 0, 1};
  }
  frame += 1;
  // Alpha is 0.05 on frame 1, 1 from frame 20 to 40, 0.05 on frame 59, and 0 on frame 60, when
  // done is set.
  float alpha = 0;
  if (frame < 20)
    alpha = float(frame) / 20.0f;
  else if (frame < 40)
    alpha = 1;
  else if (frame < 60)
    alpha = float(60 - frame) / 20.0f;
  else
    done = 1;
  sprite->m_vColor = {1, 1, 1, alpha};
  if (position) sprite->m_vPosition = *position;
  return IsEnd() ? 1 : 0;
}

// Made by the value forms, the mark follows a copy of the point it was given.
void CTEffectNoroiEx::DetachPointsIn(const void* begin, size_t size) {
  DetachFollowedPoint(this, &position, nullptr, begin, size);
}

CTEffect* NewEffectNoroiEx(int32_t, const VtgVector* pos, const void*) { return new CTEffectNoroiEx(pos); }
