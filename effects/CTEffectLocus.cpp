/*
 * Draws a ribbon behind two moving edge points. Setup fixes the length and colours; then each
 * frame the owner sets both heads and calls Update, which changes the visible length by one until
 * it reaches its limit, copies the histories into the segments and the strip, and shifts the
 * histories by one place. StartFade turns growth into shrinking, and the trail ends when the count
 * reaches zero.
 */
#include "effects/CTEffectLocus.h"

#include <cstring>

#include "effects/EffectLog.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTSpriteParticle.h"

CTEffectLocus::CTEffectLocus() {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  sprite = mng ? mng->CreateSprite(2, kSegments, -1, 0, 0) : nullptr;
  VtgVector* history = ownHistory_;
  if (sprite) {
    sprite->m_nFlags |= 0x20;
    sprite->m_vColor = {0, 0, 0, 0};
    history = sprite->m_pRestPositions;
  } else {
    EffectLog("locus: no sprite");
  }
  historyA = history;
  // One array holds both edges: 16 points of A, then 16 of B.
  historyB = history + kSegments;
  for (int32_t i = 0; i < kSegments; ++i) {
    historyA[i] = {0, 0, 0, 0};
    historyB[i] = {0, 10, 10, 0};
  }
}

CTEffectLocus::~CTEffectLocus() { KillSprite(sprite); }

void CTEffectLocus::Setup(int32_t length, VtgVector* colourA, VtgVector* colourB) {
  // The weights divide by length - 1, and there are only 16 segments.
  if (length < 2 || length > kSegments) {
    EffectLog("locus: length %d clamped", length);
    length = length < 2 ? 2 : kSegments;
  }
  maxLength = length;
  count = 0;
  if (sprite)
    for (int32_t i = 0; i < 2 * kSegments; ++i) sprite->m_pColours[i] = {0, 0, 0, 0};
  for (VtgVector* c : {colourA, colourB}) *c = {1.0f - c->x, 1.0f - c->y, 1.0f - c->z, c->w};
  for (int32_t i = 0; i < length; ++i) {
    // Length 5 gives weights 1.25, 1, 0.75, 0.5 and 0.25. As the colours were inverted above,
    // weight 1 gives back the caller's original colour, and the tail goes towards white and
    // transparent.
    const float w = float(length - i) / float(length - 1);
    auto fall = [w](const VtgVector& c) { return VtgVector{1 - c.x * w, 1 - c.y * w, 1 - c.z * w, c.w * w}; };
    segments[i].colourA = fall(*colourA);
    segments[i].colourB = fall(*colourB);
  }
}

void CTEffectLocus::SetHeadA(float x, float y, float z) { historyA[0] = {x, y, z, 0}; }
void CTEffectLocus::SetHeadB(float x, float y, float z) { historyB[0] = {x, y, z, 0}; }

int32_t CTEffectLocus::Update() {
  if (!sprite) return 0;
  if (fading) {
    if (count > 0) --count;
  } else if (count < maxLength) {
    ++count;
  }
  for (int32_t i = 0; i < count; ++i) {
    segments[i].positionA = historyA[i];
    segments[i].positionB = historyB[i];
  }
  // Hidden segments collapse onto the last visible pair, so the rest of the strip has no area.
  if (count > 0 && count < kSegments)
    for (int32_t i = count; i < kSegments; ++i) {
      segments[i].positionA = historyA[count - 1];
      segments[i].positionB = historyB[count - 1];
    }
  for (int32_t i = 0; i < kSegments; ++i) {
    const Segment& s = segments[i];
    sprite->m_pPositions[2 * i] = {s.positionA.x, s.positionA.y, s.positionA.z, 1};
    sprite->m_pPositions[2 * i + 1] = {s.positionB.x, s.positionB.y, s.positionB.z, 1};
    sprite->m_pColours[2 * i] = s.colourA;
    sprite->m_pColours[2 * i + 1] = s.colourB;
  }
  // Slot 0 keeps its value after the shift, so a head not set before the next Update repeats the
  // last point. The ranges overlap, hence memmove.
  std::memmove(historyA + 1, historyA, sizeof(VtgVector) * (kSegments - 1));
  std::memmove(historyB + 1, historyB, sizeof(VtgVector) * (kSegments - 1));
  return 0;
}
