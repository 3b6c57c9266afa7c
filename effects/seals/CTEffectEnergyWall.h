// The energy wall: an upside-down octagonal pyramid of eight faces, each
// five strips whose colour pulses run from the tip to the rim, and which can
// shatter into tumbling strips that drift out and fade. Placed in world
// coordinates; nothing moves it.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectKeyQuadEx;

class CTEffectEnergyFace : public CTEffect {
 public:
  static constexpr int32_t kStrips = 5;

  CTEffectEnergyFace();
  ~CTEffectEnergyFace() override;

  int32_t Update() override;
  void SetTriangle(const float apex[3], const float left[3], const float right[3]);
  void SetPulseColor(uint8_t mode, float r, float g, float b);
  void Shatter();

  CTEffectKeyQuadEx* GetStrip(int32_t i) const { return strips_[i]; }
  float GetAlpha() const { return alpha_; }
  int32_t GetShatterCount() const { return shatterCount_; }
  const VtgVector& GetZigzag(int32_t j) const { return zigzag_[j]; }

 private:
  VtgVector PhaseColour(int32_t phase, int32_t step);

  CTEffectKeyQuadEx* strips_[kStrips] = {};
  int32_t frame_ = 0;
  float alpha_ = 0.5f;
  int32_t shatterCount_ = 0;
  int32_t shatterMark_ = -1;
  float apex_[3] = {}, left_[3] = {}, right_[3] = {};
  VtgVector zigzag_[7] = {};
  float pulse_[3] = {1, 0, 0};
  uint8_t pulseMode_ = 0;
};

class CTEffectEnergyWall : public CTEffect {
 public:
  static constexpr int32_t kFaces = 8;

  CTEffectEnergyWall();
  ~CTEffectEnergyWall() override;

  int32_t Update() override;
  void Shatter();

  CTEffectEnergyFace* GetFace(int32_t i) const { return faces_[i]; }

 private:
  CTEffectEnergyFace* faces_[kFaces] = {};
  uint32_t frame_ = 0;
};
