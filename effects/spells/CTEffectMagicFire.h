// The fire spell (kinds 34 to 36): light balls converge, then burst.
#pragma once

#include "effects/spells/SpellFrame.h"

class CTEffectMagicFire final : public CTEffectMagic {
 public:
  CTEffectMagicFire(const VtgMatrix* owner, uint8_t level);
  ~CTEffectMagicFire() override;
  int32_t Update() override;

 private:
  using State = int32_t (CTEffectMagicFire::*)();
  void Start();
  // The level's cues, one a phase.
  int32_t PlayCues();
  void Cleanup();

  uint16_t frame_ = 0;
  State state_ = nullptr;
};
