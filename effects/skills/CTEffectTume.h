// The spectral claw (kind 120): the claw model on its creator's matrix with
// three blade trails, brightening over 8 frames and fading from frame 15;
// and the trail's test (kind 326), one trail circling the origin forever.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectLocus;
class CTEffectModel;

class CTEffectTume : public CTEffect {
 public:
  static constexpr int32_t kTrails = 3;
  explicit CTEffectTume(const VtgMatrix* ownerMatrix);
  ~CTEffectTume() override;

  int32_t Update() override;
  int32_t OnHook6() override {
    StartFade();
    return 0;
  }
  void StartFade();
  bool IsEnd() override;

  int32_t GetLevel() const { return level; }
  bool IsFading() const { return fading != 0; }
  CTEffectLocus* GetTrail(int32_t i) const { return trails[i]; }
  CTEffectModel* GetClaw() const { return claw; }
  // The claw's world matrix as last written (also without a model).
  const VtgMatrix& GetClawMatrix() const { return clawMatrix; }

 private:
  int32_t level = 0;
  CTEffectLocus* trails[kTrails]{};
  CTEffectModel* claw = nullptr;
  const VtgMatrix* ownerMatrix = nullptr;
  uint8_t fading = 0;
  int32_t timer = 0;
  VtgMatrix clawMatrix{};
};

class CTEffectTestMavi : public CTEffect {
 public:
  CTEffectTestMavi();
  ~CTEffectTestMavi() override;
  int32_t Update() override;

  int32_t GetAngle() const { return angle; }
  CTEffectLocus* GetTrail() const { return trail; }

 private:
  int32_t angle = 0;
  CTEffectLocus* trail = nullptr;
};
