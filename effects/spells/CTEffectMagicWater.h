// The water spell (kinds 37 to 39): a body of water gathers over the caster
// with six orbs circling it, then bursts, turns into a spraying sprinkler,
// or throws sixty drops that fall in arcs and splash on the ground.
#pragma once

#include "effects/spells/SpellFrame.h"
#include "particles/CTParticle.h"

class CTEffectModel;
class CTEffectEmitter;

class CTEffectMagicWater final : public CTEffectMagic {
 public:
  static constexpr int kOrbs = 6, kDrops = 60, kModelSlots = 5;

  CTEffectMagicWater(const VtgMatrix* owner, uint8_t level);
  ~CTEffectMagicWater() override;
  int32_t Update() override;

  // The drop's vertical step at its t-th flying frame (negative is up).
  static float DropRise(int32_t t) { return -0.2f * float(t) * float(10 - t); }
  float OrbitSpeed() const { return orbitSpeed_; }
  CTParticleBase* Drop(int i) const { return drops_[i].Get(); }
  CTParticleBase* Splash(int i) const { return splashes_[i].Get(); }
  uint16_t DropTimer(int i) const { return dropTimers_[i]; }
  uint16_t DropCount() const { return dropCount_; }
  CTEffectEmitter* SprinklerEmitter() const { return sprinklerEmitter_; }

 private:
  using State = int32_t (CTEffectMagicWater::*)();
  void Start();
  void Setup();
  void Gather();
  void Hover();
  void LoopWaterMotion();
  int32_t StateL1();
  int32_t StateL2();
  int32_t StateL3();
  void CreateSprinkler(int slot);
  void ScrollSprinkler();
  void SpawnDrop(int n);
  void UpdateDrop(int i);
  void KillDrop(int i);
  void FinishModels();
  void FinishOrbs();
  void Cleanup();

  uint16_t frame_ = 0;
  State state_ = nullptr;
  float orbitSpeed_ = 0.0f;
  float spin_ = 1.0f;
  uint16_t subFrame_ = 0;
  uint16_t dropCount_ = 0;
  uint16_t dropTimers_[kDrops] = {};
  CTEffectModel* models_[kModelSlots] = {};  // 0 the water, 1 the sprinkler
  CTEffectEmitter* sprinklerEmitter_ = nullptr;
  CMEffectHandle sprinklerEffect_;
  CTEffectModel* orbs_[kOrbs] = {};
  VtgVector orbOffsets_[kOrbs] = {};
  ParticleRef drops_[kDrops];
  ParticleRef splashes_[kDrops];
  VtgVector dropVelocities_[kDrops] = {};
};
