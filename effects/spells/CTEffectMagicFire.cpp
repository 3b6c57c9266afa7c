#include "effects/spells/CTEffectMagicFire.h"

#include <iterator>

#include "effects/CMEffectMngImp.h"
#include "effects/EffectClasses.h"

namespace {
constexpr float kTint[4] = {0.015881f, 6.535e-5f, 0.0045098f, 1.0f};
constexpr float kTintStep[3] = {0.015881f, 6.535e-5f, 0.0045098f};
}  // namespace

CTEffectMagicFire::CTEffectMagicFire(const VtgMatrix* owner, uint8_t level) : CTEffectMagic(owner, level, 34, kTint) {
  Start();
}

CTEffectMagicFire::~CTEffectMagicFire() {
  Cleanup();
  Detach(sizeof *this);
}

void CTEffectMagicFire::Start() {
  static constexpr int32_t kPieces[3][3] = {{156, 167, -1}, {157, 168, -1}, {158, 164, 169}};
  static constexpr State kStates[3] = {&CTEffectMagicFire::StateL1, &CTEffectMagicFire::StateL2,
                                       &CTEffectMagicFire::StateL3};
  for (int32_t kind : kPieces[level_])
    if (kind >= 0) spell::Piece(owner_, kind);
  state_ = kStates[level_];
  spell::StartCommon(100.0f, 0.05f, 88, level_);
  if (CMEffectMngImp* m = spell::Mng()) m->Pause();
}

int32_t CTEffectMagicFire::Update() {
  return RunLevel(*this, state_, frame_, kTintStep);
}

int32_t CTEffectMagicFire::StateL1() {
  switch (phase_) {
    case 0:
      if (frame_ >= 71) phase_ = 1;
      break;
    case 1:
      spell::Piece(owner_, 159);
      spell::Piece(owner_, 162);
      phase_ = 2;
      break;
    case 2:
      if (frame_ == 75) {
        spell::Hit(Caster(), 30.0f);
        phase_ = 3;
      }
      break;
    case 3:
      if (frame_ == 90) return 1;
      break;
  }
  return 0;
}

int32_t CTEffectMagicFire::StateL2() {
  switch (phase_) {
    case 0:
      if (frame_ >= 75) phase_ = 1;
      break;
    case 1:
      spell::Piece(owner_, 173);
      spell::Piece(owner_, 159);
      spell::Piece(owner_, 170);
      spell::Hit(Caster(), 50.0f);
      phase_ = 2;
      break;
    case 2:
      if (frame_ == 80) {
        spell::Piece(owner_, 161);
        phase_ = 3;
      }
      break;
    case 3:
      if (frame_ == 120) return 1;
      break;
  }
  return 0;
}

int32_t CTEffectMagicFire::StateL3() {
  switch (phase_) {
    case 0:
      if (frame_ >= 90) phase_ = 1;
      break;
    case 1:
      spell::Piece(owner_, 159);
      spell::Piece(owner_, 173);
      spell::Piece(owner_, 163);
      phase_ = 2;
      break;
    case 2:
      if (frame_ == 92) {
        spell::Piece(owner_, 171);
        phase_ = 3;
      }
      break;
    case 3:
      if (frame_ == 95) {
        spell::Piece(owner_, 162);
        spell::Hit(Caster(), 80.0f);
        phase_ = 4;
      }
      break;
    case 4:
      if (frame_ == 125) {
        spell::Piece(owner_, 172);
        phase_ = 5;
      }
      break;
    case 5:
      if (frame_ == 150) {
        state_ = nullptr;
        return 1;
      }
      break;
  }
  return 0;
}

void CTEffectMagicFire::Cleanup() {
  static constexpr int32_t kKinds[] = {156, 157, 158, 167, 168, 169, 164, 163, 159, 161, 162, 172, 173, 170, 171};
  spell::StopKinds(kKinds, int(std::size(kKinds)), 1);
}

CTEffect* NewEffectMagicFire(int32_t kind, const VtgMatrix* owner, const void*) {
  if (!owner) return nullptr;
  return new CTEffectMagicFire(owner, uint8_t(kind - 34));
}
