// The gold spell (kinds 43 to 45): acid whirlpools, bubbles, a twister of
// light and, at levels 1 and 2, spiral ribbons round the caster.
#pragma once

#include "effects/spells/SpellFrame.h"

class CTSpiralStrip;
class CTSpriteParticle;

class CTEffectMagicGold final : public CTEffectMagic {
 public:
  static constexpr int kStrips = 6;

  CTEffectMagicGold(const VtgMatrix* owner, uint8_t level);
  ~CTEffectMagicGold() override;
  int32_t Update() override;

  CTSpiralStrip* Strip(int i) const { return strips_[i]; }
  int32_t StripLife() const { return stripLife_; }

 private:
  using State = int32_t (CTEffectMagicGold::*)();
  void Start();
  int32_t StateL1();
  int32_t StateL2();
  int32_t StateL3();
  void CreateStrip(int slot, uint8_t longForm);
  void Cleanup();

  uint16_t frame_ = 0;
  State state_ = nullptr;
  CTSpiralStrip* strips_[kStrips] = {};
  CTSpriteParticle* stripSprites_[kStrips] = {};
  int32_t stripAges_[kStrips] = {};
  int32_t stripLife_ = 0;
};
