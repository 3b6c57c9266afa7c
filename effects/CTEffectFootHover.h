// The rings spreading under a hovering character (kind 134): every 30
// frames one of six flat key quads starts at the position, widening and
// rising as it fades in and out. Never ends by itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectKeyQuad;

class CTEffectFootHover : public CTEffect {
 public:
  static constexpr int32_t kRings = 6;

  explicit CTEffectFootHover(const VtgVector* pos);
  ~CTEffectFootHover() override;
  int32_t Update() override;
  void DetachPointsIn(const void* begin, size_t size) override;

  CTEffectKeyQuad* GetRing(int32_t i) const { return rings[i]; }

 private:
  void ConfigureRings(int32_t textureSet, float r, float g, float b);

  int32_t frame = 0;
  const VtgVector* pos = nullptr;
  CTEffectKeyQuad* rings[kRings]{};
  uint8_t ready = 0;
};
