// The falling water of a map: up to five models whose texture flows, and on
// one map three geysers that erupt at random.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"

class CTEffectModel;

class CTEffectWaterFall final : public CTEffect {
 public:
  explicit CTEffectWaterFall(uint8_t mapNo);
  int32_t Update() override;

  CTEffectModel* GetModel(int32_t k) const { return k >= 0 && k < 5 ? models_[k] : nullptr; }
  float GetScrollSpeed(int32_t k) const { return k >= 0 && k < 5 ? speeds_[k] : 0.0f; }
  int32_t GetGeyserWait() const { return geyserWait_; }

 private:
  void UpdateGeysers();

  uint8_t mapNo_ = 0;
  CTEffectModel* models_[5] = {};
  float speeds_[5] = {};
  bool geysers_ = false;
  int32_t geyserWait_ = 0;
  int32_t geyserCounter_ = 0;
  const VtgMatrix* geyserNodes_[3] = {};
};
