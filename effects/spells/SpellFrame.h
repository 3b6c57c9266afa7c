// What the five element spells share: the caster's matrix, the level, the
// scene tint they drive and the start every one of them makes.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CMEffectMngImp;

namespace spell {

CMEffectMngImp* Mng();

// A piece of the show at the caster (the piece follows the spell's copy of
// the caster's matrix, so the spell's destructor detaches its pieces).
void Piece(const VtgMatrix& owner, int32_t kind);
// The damage, dealt once through the player; null pos: the player's own.
void Hit(const VtgVector* pos, float radius);
void StopKinds(const int32_t* kinds, int count, uint16_t each);
// tint += step x (1 or 2 by level), then the tint is the field's target.
void StepTint(float tint[4], const float step[3], uint8_t level);
// The field's screen filter target and rate, the spell's sound.
void StartCommon(float filterTarget, float filterRate, int32_t sound, uint8_t level);

}  // namespace spell

// The spells' base: owner copy, level, phase, frame and tint. Each spell
// adds its own handlers.
class CTEffectMagic : public CTEffect {
 public:
  CTEffectMagic(const VtgMatrix* owner, uint8_t level, int32_t firstKind, const float tint[4]);
  const VtgMatrix& Owner() const { return owner_; }
  const VtgVector* Caster() const { return &owner_.col[3]; }
  uint8_t Level() const { return level_; }
  const float* Tint() const { return tint_; }

 protected:
  // After Cleanup, with the spell's whole size: whatever still follows the
  // owner copy keeps its own.
  void Detach(size_t size);
  // One frame of the level's handler: the tint climbs over the first 30
  // frames, then the handler runs and the frame counts on; 2 once it is done.
  template <class Spell>
  int32_t RunLevel(Spell& self, int32_t (Spell::*state)(), uint16_t& frame, const float tintStep[3]) {
    if (!state) return 0;
    if (frame < 30) spell::StepTint(tint_, tintStep, level_);
    if ((self.*state)()) return 2;
    ++frame;
    return 0;
  }

  VtgMatrix owner_;
  uint8_t level_ = 0;
  uint16_t phase_ = 0;
  float tint_[4] = {};
};
