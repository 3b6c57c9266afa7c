// A guardian's monument revealing its secret technique (kind 149): the field
// light takes the monument's colour, shining effects rise, two models fade
// in with flowing textures, one spins and shrinks away, the screen flashes
// white and a picture fades in and out; then the light returns and the
// effect ends. Only the five monument maps have its models: elsewhere it
// makes nothing and ends at once.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "particles/CTParticle.h"
#include "vtg/VtgMath.h"

class CTEffectModel;
struct MonumentRow;

class CTEffectSecretMonument : public CTEffect {
 public:
  CTEffectSecretMonument();
  ~CTEffectSecretMonument() override;

  int32_t Update() override;

  CTEffectModel* GetModel(int32_t k) const { return models_[k]; }
  int32_t GetModelState(int32_t k) const { return modelState_[k]; }
  int32_t GetSceneState() const { return scene_; }
  int32_t GetTimer() const { return timer_; }
  float GetSpeedU(int32_t k) const { return speedU_[k]; }
  void SetSpeeds(int32_t k, float u, float v) { speedU_[k] = u, speedV_[k] = v; }
  CTParticleBase* GetPicture() const { return picture_.Get(); }

 private:
  void UpdateModel(int32_t k);
  void StepScene();
  void FadeModelIn(CTEffectModel* m);
  static void SetModelAlpha(CTEffectModel* m, float a);

  const MonumentRow* row_ = nullptr;
  CTEffectModel* models_[2] = {};
  float speedU_[2] = {}, speedV_[2] = {};
  int32_t modelState_[2] = {};
  int32_t scene_ = 7;
  float spin_ = 0.0f;
  int32_t timer_ = 0;
  ParticleRef picture_;
  VtgVector position_{0, 0, 0, 0};
  VtgVector risePosition_{0, 0, 0, 0};
  int32_t sounds_[2] = {-1, -1};
};
