// The curse mark (kind 119): a small camera-facing panel whose rows sway in
// a travelling wave while it fades in, holds and fades out over 60 frames,
// following its creator's position.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTSpriteParticle;

class CTEffectNoroiEx : public CTEffect {
 public:
  explicit CTEffectNoroiEx(const VtgVector* position);
  ~CTEffectNoroiEx() override;

  int32_t Update() override;
  bool IsEnd() override { return done != 0; }
  void DetachPointsIn(const void* begin, size_t size) override;

  CTSpriteParticle* GetSprite() const { return sprite; }
  int32_t GetPhase() const { return phase; }
  int32_t GetFrame() const { return frame; }

 private:
  CTSpriteParticle* sprite = nullptr;
  int32_t phase = 0;
  int32_t frame = 0;
  const VtgVector* position = nullptr;
  uint8_t done = 0;
};
