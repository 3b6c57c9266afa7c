// One short zigzag bolt shooting out from a point after a delay: a strip
// through a four-point trail with scrolling texture, transparent ends and a
// fade. Owned by an effect: never listed by the manager.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTSpriteParticle;

class CTEffectBurstBolt : public CTEffect {
 public:
  struct Point {
    VtgVector position{};
    float scroll = 0;  // the texture v of the point
    uint32_t spare[3]{};
  };

  CTEffectBurstBolt();
  ~CTEffectBurstBolt() override;

  int32_t Update() override;
  bool IsEnd() override { return finished_ != 0; }

  void Setup(const VtgVector* start, const VtgVector* direction, const VtgVector* colour, int32_t life, int32_t delay);
  void SetBase(float x, float y, float z) { base = {x, y, z, 0}; }

  CTSpriteParticle* GetSprite() const { return sprite; }
  const Point& GetPoint(int32_t j) const { return trail[j]; }
  int32_t GetFrame() const { return frame; }

 private:
  // normalise(step x view) x s.
  VtgVector Side(float s) const;

  CTSpriteParticle* sprite = nullptr;
  int32_t frame = 0;
  Point trail[4]{};
  VtgVector colour{1, 1, 1, 1};
  VtgVector step{0, 0, 0, 0};
  int32_t life = 0;
  int32_t delay = 0;
  VtgVector base{0, 0, 0, 0};
};
