// Vents of gas and steam that puff at random while on screen, and the row
// of them a tunnel's marker model places.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"

class CTEffectGus final : public CTEffect {
 public:
  // variant 0 gas, 1 poison gas, 2 steam.
  CTEffectGus(const VtgMatrix* owner, int32_t variant);
  ~CTEffectGus() override;
  int32_t Update() override;

  CTEffectEmitter* GetVentEmitter() const { return emitter_; }
  bool IsEmitting() const { return emitting_ != 0; }
  uint16_t GetWait() const { return wait_; }
  uint16_t GetCounter() const { return counter_; }
  bool IsPoison() const { return poison_ != 0; }

 private:
  CTEffectEmitter* emitter_ = nullptr;
  uint8_t emitting_ = 0;
  uint8_t poison_ = 0;
  uint16_t wait_ = 0;
  uint16_t counter_ = 0;
};

class CTEffectTunnelGus final : public CTEffect {
 public:
  // 70: the steam of "sw2_gusxx.vtr"; 72: the poison gas of "se2_gasxx.vtr".
  explicit CTEffectTunnelGus(int32_t value);
  int32_t Update() override { return 0; }
};
