/*
 * Gives the spells shared helpers over the effect manager, and their common constructor and
 * detaching. Each helper fetches the manager anew and skips its call when there is none, so
 * callers need not test first.
 */
#include "effects/spells/SpellFrame.h"

#include "effects/CMEffectMngImp.h"
#include "iface/COFieldProc.h"

namespace spell {

CMEffectMngImp* Mng() { return CMEffectMngImp::Instance(); }

void Piece(const VtgMatrix& owner, int32_t kind) {
  if (CMEffectMngImp* m = Mng()) m->CreateEffectEx(kind, &owner, nullptr);
}

void Hit(const VtgVector* pos, float radius) {
  if (CMEffectMngImp* m = Mng()) m->NotifyPlayer(pos, radius, 0);
}

void StopKinds(const int32_t* kinds, int count, uint16_t each) {
  CMEffectMngImp* m = Mng();
  if (!m) return;
  for (int i = 0; i < count; ++i) m->StopKind(kinds[i], each, 0);
}

void StepTint(float tint[4], const float step[3], uint8_t level) {
  // Level 0 leaves the tint alone; level 2 steps twice as fast as level 1.
  if (level == 0 || !GetFieldProc()) return;
  const float k = level == 2 ? 2.0f : 1.0f;
  for (int i = 0; i < 3; ++i) tint[i] += step[i] * k;
  if (CMEffectMngImp* m = Mng()) m->SetAmbientTint(VtgVector{tint[0], tint[1], tint[2], tint[3]});
}

void StartCommon(float filterTarget, float filterRate, int32_t sound, uint8_t level) {
  CMEffectMngImp* m = Mng();
  if (!m) return;
  m->SetScreenFilter(-1, filterTarget, filterRate);
  m->PlayEffectSound(sound + level, nullptr, 1.0f);
}

}  // namespace spell

// Copies the caster's matrix, so owner must not be null. The kind follows from the level: 37 + 2 =
// 39 for the highest water spell.
CTEffectMagic::CTEffectMagic(const VtgMatrix* owner, uint8_t level, int32_t firstKind, const float tint[4])
    : owner_(*owner), level_(level) {
  for (int i = 0; i < 4; ++i) tint_[i] = tint[i];
  SetKind(firstKind + level);
}

void CTEffectMagic::Detach(size_t size) {
  if (CMEffectMngImp* m = spell::Mng()) m->DetachPointsIn(this, size);
}
