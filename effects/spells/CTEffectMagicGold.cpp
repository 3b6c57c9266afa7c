/*
 * Runs a gold spell as frame scripts, one state method for each level, chosen by Start from the
 * constructor. Every Update first grows, fades and expires the spiral strips and then passes the
 * state to RunLevel, so a strip made by a state is first aged on the following update. The spell
 * owns the strips; the sprite array only repeats the pointer each strip holds, so both entries
 * must be cleared together.
 */
#include "effects/spells/CTEffectMagicGold.h"

#include <iterator>

#include "core/Random.h"
#include "effects/EffectClasses.h"
#include "effects/spells/CTSpiralStrip.h"
#include "particles/CTSpriteParticle.h"

namespace {
constexpr float kTint[4] = {0.011045f, 0.0111111f, 0.00986928f, 1.0f};
constexpr float kTintStep[3] = {0.011045f, 0.0111111f, 0.00986928f};
}  // namespace

CTEffectMagicGold::CTEffectMagicGold(const VtgMatrix* owner, uint8_t level) : CTEffectMagic(owner, level, 43, kTint) {
  Start();
}

CTEffectMagicGold::~CTEffectMagicGold() {
  Cleanup();
  Detach(sizeof *this);
}

void CTEffectMagicGold::Start() {
  phase_ = 0;
  switch (level_) {
    case 0:
      state_ = &CTEffectMagicGold::StateL1;
      spell::Piece(owner_, 189);
      break;
    case 1:
      state_ = &CTEffectMagicGold::StateL2;
      spell::Piece(owner_, 191);
      // The strip is made on frame 30, so a life of 90 carries it to frame 120, where StateL2
      // ends; the longest level pairs 120 with frame 150 in the same way.
      stripLife_ = 90;
      break;
    default:
      state_ = &CTEffectMagicGold::StateL3;
      spell::Piece(owner_, 190);
      spell::Piece(owner_, 191);
      stripLife_ = 120;
      break;
  }
  spell::StartCommon(100.0f, 0.05f, 85, level_);
}

int32_t CTEffectMagicGold::Update() {
  for (int i = 0; i < kStrips; ++i) {
    CTSpriteParticle* s = stripSprites_[i];
    if (!s) continue;
    s->m_vScale.x += 0.5f, s->m_vScale.y += 0.5f, s->m_vScale.z += 0.5f;
    s->m_nMatrixMode = 1;
    const int32_t a = stripAges_[i];
    // Ten steps of 0.1 fade the strip in and ten fade it out. With a life of 90 it fades over ages
    // 80 to 89 and is deleted at age 90.
    if (a < 10) {
      s->m_vColor.w += 0.1f;
    } else if (a >= stripLife_ - 10 && a < stripLife_) {
      s->m_vColor.w -= 0.1f;
    } else if (a >= stripLife_) {
      delete strips_[i];
      strips_[i] = nullptr;
      // The sprite was reached through the strip, so its pointer goes with it. The null test
      // before the strip's own Update below depends on this branch having cleared the entry.
      stripSprites_[i] = nullptr;
    }
    ++stripAges_[i];
    if (strips_[i]) strips_[i]->Update();
  }
  return RunLevel(*this, state_, frame_, kTintStep);
}

int32_t CTEffectMagicGold::StateL1() {
  if (frame_ == 40) spell::Piece(owner_, 193);
  if (frame_ == 60) {
    spell::Piece(owner_, 194);
    spell::Hit(Caster(), 30.0f);
  }
  return frame_ >= 90 ? 1 : 0;
}

int32_t CTEffectMagicGold::StateL2() {
  if (frame_ == 30) {
    spell::Piece(owner_, 188);
    CreateStrip(0, 0);
  }
  if (frame_ == 75) {
    spell::Piece(owner_, 194);
    spell::Hit(Caster(), 50.0f);
  }
  return frame_ == 120 ? 1 : 0;
}

int32_t CTEffectMagicGold::StateL3() {
  if (frame_ == 30) {
    CreateStrip(0, 1);
    spell::Piece(owner_, 187);
  }
  if (frame_ == 100) {
    spell::Hit(Caster(), 80.0f);
    spell::Piece(owner_, 192);
  }
  return frame_ == 150 ? 1 : 0;
}

void CTEffectMagicGold::CreateStrip(int slot, uint8_t longForm) {
  auto* strip = new CTSpiralStrip(longForm);
  strips_[slot] = strip;
  stripSprites_[slot] = strip->sprite;
  if (CTSpriteParticle* s = strip->sprite) {
    s->m_vPosition = *Caster();
    if (longForm) s->m_vPosition.w += 1.0f;
    s->m_vPosition.y += 5.0f;
  }
  if (longForm) strip->orbit = 1;
  // The spin direction is drawn by chance, about half the strips each way.
  if (GetRandom(100) >= 50) strip->reverse = 1;
  // A strip without a sprite is not kept: nothing would show or age it.
  if (!strip->sprite) {
    delete strip;
    strips_[slot] = nullptr;
  }
}

void CTEffectMagicGold::Cleanup() {
  static constexpr int32_t kKinds[] = {189, 190, 191, 188, 187, 192, 193};
  spell::StopKinds(kKinds, int(std::size(kKinds)), 1);
  for (int i = 0; i < kStrips; ++i) {
    // Expired and unused slots are null, and deleting null does nothing, so no test is needed.
    delete strips_[i];
    strips_[i] = nullptr;
    stripSprites_[i] = nullptr;
  }
}

CTEffect* NewEffectMagicGold(int32_t kind, const VtgMatrix* owner, const void*) {
  if (!owner) return nullptr;
  return new CTEffectMagicGold(owner, uint8_t(kind - 43));
}
