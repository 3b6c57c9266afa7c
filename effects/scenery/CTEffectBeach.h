// Waves that run up a shore and slide back: three sheets roll in one after
// another, each leaves foam where it stopped, one shore's edge pulses, and
// the surf sounds at random.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectModel;

class CTEffectBeach final : public CTEffect {
 public:
  explicit CTEffectBeach(int32_t mapNumber);
  ~CTEffectBeach() override;
  int32_t Update() override;
  void StepModels();
  void StepSound();

  CTEffectModel* GetModel(int32_t k) const { return k >= 0 && k < 7 ? models_[k] : nullptr; }
  uint8_t GetState(int32_t k) const { return k >= 0 && k < 7 ? states_[k] : 0; }
  float GetProgress(int32_t k) const { return k >= 0 && k < 7 ? progress_[k] : 0.0f; }
  const VtgVector& GetStep(int32_t k) const { return steps_[k >= 0 && k < 6 ? k : 0]; }
  const VtgVector& GetDirection() const { return direction_; }
  float GetPulsePhase() const { return pulse_; }
  int32_t GetSoundWait() const { return soundWait_; }

 private:
  void AddAlpha(CTEffectModel* m, float d);
  void SetAlpha(CTEffectModel* m, float a);

  VtgVector direction_{0.0f, 0.0f, 0.0f, 0.0f};
  CTEffectModel* models_[7] = {};
  VtgVector steps_[6] = {};
  float progress_[7] = {};
  float pulse_ = 0.0f;
  uint8_t states_[7] = {};
  uint8_t variant_ = 0;
  uint8_t doubleWave_ = 0;
  int32_t soundCounter_ = 0;
  int32_t soundWait_ = 0;
  float height_ = 1.0f;
};
