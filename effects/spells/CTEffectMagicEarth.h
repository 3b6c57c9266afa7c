// The earth spell (kinds 46 to 48): quake smoke under a shaking screen,
// stone pillars that rise and shatter into thrown rocks, or two spinning
// full-screen pictures under a distortion before a heavy blow.
#pragma once

#include "effects/spells/SpellFrame.h"
#include "particles/CTParticle.h"

class CTEffectModel;

// While above pi, minus a turn; otherwise while below -pi, plus a turn.
void WrapAngle(float* angle);

class CTEffectMagicEarth final : public CTEffectMagic {
 public:
  CTEffectMagicEarth(const VtgMatrix* owner, uint8_t level);
  ~CTEffectMagicEarth() override;
  int32_t Update() override;

  // How far a pillar rises on the frame: c frames risen so far, fast in the
  // second half of its twenty-frame window.
  static float PillarStep(uint16_t counter, int32_t frame);
  CTParticleBase* Sprite(int i) const { return sprites_[i].Get(); }
  CTEffectModel* Pillar(int i) const { return pillars_[i]; }
  float FilterTarget() const { return filterTarget_; }
  const VtgVector& RockVelocity(int i) const { return rockVelocities_[i]; }

 private:
  using State = int32_t (CTEffectMagicEarth::*)();
  void Start();
  int32_t StateL1();
  int32_t StateL2();
  int32_t StateL3();
  void LaunchRock(int i);
  void CreateScreenPicture(int i);
  void KillSprite(int i);
  void SetShake();
  void Cleanup();

  uint16_t frame_ = 0;
  State state_ = nullptr;
  uint8_t started_ = 0;
  CTEffectModel* pillars_[4] = {};
  VtgVector pillarDirs_[4] = {};
  uint16_t pillarCounters_[4] = {};
  float filterTarget_ = 85.0f;
  float filterRate_ = 0.05f;
  float shakeAmplitude_ = 4.0f;
  float shakeSpeed_ = 1.0f;
  float shakePhase_ = 0.0f;
  ParticleRef sprites_[2];
  VtgVector rockVelocities_[2] = {};
};
