// The moving water of a map: rivers and ponds whose texture layers flow,
// and the sea, either a model that flows the same way or an open surface of
// one or two curved grids that wave, drift and bob.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectModel;
class CTSpriteParticle;

class CTEffectRiver final : public CTEffect {
 public:
  explicit CTEffectRiver(int32_t mapNumber);
  int32_t Update() override;

  CTEffectModel* GetModel(int32_t k) const { return k >= 0 && k < 4 ? models_[k] : nullptr; }
  float GetSpeedU(int32_t k) const { return k >= 0 && k < 4 ? speedU_[k] : 0.0f; }
  float GetSpeedV(int32_t k) const { return k >= 0 && k < 4 ? speedV_[k] : 0.0f; }
  bool IsWobbling() const { return wobble_ != 0; }

 private:
  void Setup();

  // On the wobbling maps the frame counter.
  int32_t mapNumber_ = 0;
  float speedU_[4] = {};
  float speedV_[4] = {};
  CTEffectModel* models_[4] = {};
  uint8_t wobble_ = 0;
};

class CTEffectSea final : public CTEffect {
 public:
  // The sea model of maps 10, 11, 21 and 51.
  explicit CTEffectSea(int32_t mapNumber);
  // The open surface at the point; its w carries the map number.
  explicit CTEffectSea(const VtgVector& position);
  ~CTEffectSea() override;
  int32_t Update() override;

  CTSpriteParticle* GetSurface() const { return surface_; }
  CTSpriteParticle* GetUnderLayer() const { return under_; }
  CTEffectModel* GetModel() const { return model_; }
  float GetPhase() const { return phase_; }
  float GetAmplitude() const { return amplitude_; }
  bool IsBobbing() const { return mode_ != 0.0f; }
  float GetSpeedU() const { return speedU_; }
  float GetSpeedV() const { return speedV_; }

 private:
  void Init();
  CTSpriteParticle* MakeLayer(const VtgVector& at, int32_t points, float scale, float cell, int32_t textureSet,
                              const VtgVector& colour, int32_t divide, float lift);

  CTSpriteParticle* surface_ = nullptr;
  CTSpriteParticle* under_ = nullptr;
  CTEffectModel* model_ = nullptr;
  float phase_ = 0.0f;
  float amplitude_ = 0.0f;
  float layerScale_ = 1.0f;
  float mode_ = 0.0f;  // 0 model or two waving layers, 1 one bobbing layer
  float speedU_ = 0.0f;
  float speedV_ = 0.0f;
};
