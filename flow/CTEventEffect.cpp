// Effect holders.
#include "flow/CTEventEffect.h"

#include <cmath>
#include <numbers>

namespace {

// Runs one effect or glow at a time and steers it as the holder moves. Start and StartGlow stop
// whatever ran before, and later calls reach the effect through LiveEffect, which drops a handle
// the manager no longer knows. MoveTo works out a turn that Update then pays out beside the move
// task.
constexpr int32_t kBendIndex = 25;
constexpr int32_t kReversedIndex = 12;  // this effect faces away from its way

// Effect kinds by holder index 1..27.
constexpr int32_t kKinds[28] = {0,   49,  51,  52,  55,  56,  57,  58,  62,  73,  75,  77,  139, 137,
                                149, 136, 138, 140, 141, 142, 143, 144, 145, 146, 147, 151, 152, 153};

}  // namespace

int32_t CTEventEffect::EffectKindOf(int32_t index) { return index >= 1 && index <= 27 ? kKinds[index] : 0; }

CTEventEffect::~CTEventEffect() { Stop(); }

CTEffect* CTEventEffect::LiveEffect() {
  if (!effect_.effect) return nullptr;
  CMEffectMng* mng = CMEffectMng::Get();
  if (!mng || !mng->IsAlive(effect_)) {
    effect_ = {};
    return nullptr;
  }
  return effect_.effect;
}

bool CTEventEffect::HasLiveEffect() { return LiveEffect() != nullptr; }

bool CTEventEffect::Start(int32_t index, const VtgVector& pos) {
  // Comes before position_ changes, since the old effect reads that address and would jump to the
  // new place.
  Stop();
  position_ = pos;
  index_ = index;
  CMEffectMng* mng = CMEffectMng::Get();
  CTEffect* e = mng ? mng->CreateEffect(EffectKindOf(index), &position_, /*flag=*/0) : nullptr;
  if (e) effect_ = {e, e->GetSerial()};
  return e != nullptr;
}

bool CTEventEffect::StartGlow(const VtgVector& pos, const VtgVector& second, float scale) {
  Stop();
  position_ = pos;
  second_ = second;
  CMEffectMng* mng = CMEffectMng::Get();
  if (mng) glow_ = mng->SpawnGlowParticle(&position_, &second_, scale);
  return glow_.particle != nullptr;
}

void CTEventEffect::Stop() {
  CMEffectMng* mng = CMEffectMng::Get();
  if (glow_.particle && mng) mng->SwitchOffGlow(glow_);
  glow_ = {};
  // LiveEffect returns null without a manager, so mng is set whenever e is.
  if (CTEffect* e = LiveEffect()) mng->StopEffect(e);
  effect_ = {};
}

void CTEventEffect::SetBend(float value) {
  if (index_ != kBendIndex) return;
  if (auto* bend = dynamic_cast<EKE_Bend*>(LiveEffect())) bend->SetBendAmount(value);
}

void CTEventEffect::Translate(const VtgVector& d) {
  CTEventObject::Translate(d);
  if (CTEffect* e = LiveEffect()) e->OnHook4(d);
}

void CTEventEffect::MoveTo(const VtgVector& target, int32_t frames) {
  constexpr float kPi = std::numbers::pi_v<float>;
  float dx = target.x - position_.x, dz = target.z - position_.z;
  // Zero faces +z and a quarter turn faces +x; negating both parts adds a half turn.
  float a = index_ == kReversedIndex ? std::atan2(-dx, -dz) : std::atan2(dx, dz);
  float spin = a - angle_;
  // An infinite spin would never leave the loops below. They pick the shorter way: from angle 3.0
  // to bearing -3.0 the spin is -6.0, which becomes about 0.28.
  if (!std::isfinite(spin)) spin = 0.0f;
  while (spin > kPi) spin -= 2.0f * kPi;
  while (spin < -kPi) spin += 2.0f * kPi;
  spin_ = spin;
  CTEventObject::MoveTo(target, frames);
}

uint32_t CTEventEffect::Update() {
  if (LiveEffect() && std::fabs(spin_) >= 0.0001f) {
    // A spin of 1.0 turns by 0.1, then 0.09, then 0.081; what angle_ gains spin_ loses, so their
    // sum keeps the wanted bearing.
    float step = spin_ * 0.1f;
    angle_ += step;
    spin_ -= step;
  }
  return CTEventObject::Update();
}
