// Five light-blue ribbons of different lengths (kind 128) whose heads hop
// between random points round a centre that circles the world origin. It
// ends 16 frames after its end request.
#pragma once

#include <cstdint>

#include "effects/CTEffectLocus.h"
#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectMultiLocus : public CTEffect {
 public:
  static constexpr int32_t kRibbons = 5;
  struct Ribbon {
    VtgVector previousTarget{};
    VtgVector target{};
    int32_t step = 0;
    int32_t period = 0;
    CTEffectLocus trail;
    VtgVector position{};
    VtgVector previousPosition{};
  };

  explicit CTEffectMultiLocus(const VtgVector* pos);
  ~CTEffectMultiLocus() override = default;

  int32_t Update() override;
  int32_t OnHook6() override;
  bool IsEnd() override { return endCountdown == 0; }
  void SetCentre(float x, float y, float z) { centre = {x, y, z, 0}; }

  const Ribbon& GetRibbon(int32_t i) const { return ribbons[i]; }
  const VtgVector& GetCentre() const { return centre; }
  int32_t GetEndCountdown() const { return endCountdown; }

 private:
  void Init();
  void NewTarget(int32_t i);

  int32_t frame = 0;
  Ribbon ribbons[kRibbons];
  VtgVector centre{};
  int32_t endCountdown = -1;
  uint8_t placed = 0;  // the ribbons have a position
};
