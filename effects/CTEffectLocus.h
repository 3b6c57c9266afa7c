// A ribbon trail behind two moving edge points: the last 16 pairs as a strip
// whose colour falls off from head to tail, growing, holding and fading by
// a visible-length counter. Owned by an effect: never listed by the manager.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTSpriteParticle;

class CTEffectLocus : public CTEffect {
 public:
  static constexpr int32_t kSegments = 16;
  struct Segment {
    VtgVector colourA, colourB, positionA, positionB;
  };

  CTEffectLocus();
  ~CTEffectLocus() override;

  int32_t Update() override;
  bool IsEnd() override { return fading && count == 0; }

  // length 2..16 (clamped). Both colours are inverted in place, as the trail
  // has always done: passing one variable twice inverts it twice.
  void Setup(int32_t length, VtgVector* colourA, VtgVector* colourB);
  void SetHeadA(float x, float y, float z);
  void SetHeadB(float x, float y, float z);
  void StartFade() { fading = 1; }

  CTSpriteParticle* GetSprite() const { return sprite; }
  int32_t GetCount() const { return count; }
  const Segment& GetSegment(int32_t i) const { return segments[i]; }

 private:
  CTSpriteParticle* sprite = nullptr;
  Segment segments[kSegments]{};
  int32_t count = 0;
  int32_t maxLength = 2;
  // Newest first, in the sprite's second vertex array; a sprite-less trail
  // keeps them here.
  VtgVector* historyA = nullptr;
  VtgVector* historyB = nullptr;
  VtgVector ownHistory_[2 * kSegments]{};
  uint8_t fading = 0;
};
