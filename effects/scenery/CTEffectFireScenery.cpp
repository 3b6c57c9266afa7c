/*
 * Runs two kinds of fire. The flame spring owns one ribbon sprite, and its Update steps that
 * sprite through a loop of textures while a light and a sound stay on for its lifetime. The camp
 * or tent fire draws nothing itself: its constructor asks the effect manager for the parts, the
 * sound and the light, and its Update only adds random crackles. It keeps no pointers to its
 * parts, so its destructor has to end them by kind number.
 */
#include "effects/scenery/CTEffectFireScenery.h"

#include "core/Random.h"
#include "effects/CMEffectMngImp.h"
#include "effects/EffectClasses.h"
#include "iface/COFieldProc.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTParticle.h"
#include "particles/CTSpriteParticle.h"

namespace {

// The end is exclusive: pictures 188 to 202 are shown, 15 in all, so at two updates each the loop
// repeats every 30 updates.
constexpr int32_t kFirstPicture = 188, kPastLastPicture = 203;

}  // namespace

CTEffectFlameSpring::CTEffectFlameSpring(const VtgVector* position) {
  kind_ = 74;
  const VtgVector q = position ? *position : VtgVector{0.0f, 45.0f, 0.0f, 0.0f};
  CMParticleMngImp* particles = CMParticleMngImp::Instance();
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  sprite_ = particles ? particles->CreateSprite(2, 16, kFirstPicture, CTSpriteParticle::kRibbon, 0) : nullptr;
  // With the flag byte set the sprite keeps the position it was created with.
  if (sprite_ && !particles->GetFlagByte()) sprite_->m_vPosition = q;
  if (!position) {
    if (sprite_) sprite_->m_vScale.x *= 0.9f, sprite_->m_vScale.y *= 0.6f;
    if (mng) mng->CreateEffectAt(244, VtgVector{0.0f, 0.0f, 0.0f, 0.0f});
  } else if (particles) {
    // Dark glows round the foot of the flame.
    const float around[4][3] = {{20.0f, -45.0f, 0.0f}, {-20.0f, -45.0f, 0.0f}, {0.0f, -45.0f, 20.0f}, {0.0f, -45.0f, -20.0f}};
    // When no further hidden particle can be had, the remaining glows are given up and the flame
    // goes on without them.
    for (const auto& d : around) {
      CTParticle* p = particles->CreateHidden();
      if (!p) break;
      p->SetTexture(0);
      p->m_vColor = {0.0f, 0.0f, 0.0f, 1.0f};
      p->m_vScale = {400.0f, 400.0f, 400.0f, p->m_vScale.w};
      p->m_vPosition = {q.x + d[0], q.y + d[1], q.z + d[2], 1.0f};
    }
  }
  if (sprite_) {
    sprite_->m_nMatrixMode = CTSpriteParticle::kMatrixUpright;
    sprite_->m_nFlags |= 0x20;
  }
  picture_ = kFirstPicture;
  framesPerPicture_ = 2;
  if (COFieldProc* field = GetFieldProc()) {
    // The field is handed the address of light_, and the destructor removes the slot by that same
    // address, so the light has to be a member and not a local.
    light_ = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.75f, 0.027f, 0.0f, 0.0f}};
    // All four slots taken: it burns without its light.
    lightSlot_ = field->AddEffectSlot(&light_) != 0;
    const VtgVector at = position ? VtgVector{0.0f, 0.0f, 0.0f, 1.0f} : VtgVector{3.35f, 0.06f, 0.9f, 1.0f};
    if (mng) sound_ = mng->PlayEffectSound(232, &at, 1.0f);
  }
}

CTEffectFlameSpring::~CTEffectFlameSpring() {
  if (COFieldProc* field = GetFieldProc()) {
    if (lightSlot_) field->RemoveEffectSlot(&light_);
    if (CMEffectMngImp* mng = CMEffectMngImp::Instance()) mng->StopEffectSound(sound_);
  }
  // The sprite is not deleted here; zeroing its flags is all this class does to let go of it.
  if (sprite_) sprite_->m_nFlags = 0;
}

int32_t CTEffectFlameSpring::Update() {
  // Frame 0 passes this test, so the first update already sets a picture.
  if (sprite_ && frame_ % framesPerPicture_ == 0) {
    sprite_->SetTexture(picture_);
    if (++picture_ == kPastLastPicture) picture_ = kFirstPicture;
  }
  ++frame_;
  return 0;
}

CTEffectFire::CTEffectFire(const VtgVector* position, uint8_t tent) : tent_(tent) {
  if (position) position_ = *position;
  kind_ = tent ? 52 : 51;
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  if (!mng) return;
  if (!tent) {
    mng->CreateEffectAt(239, position_);
    mng->CreateEffectAt(242, position_);
  } else {
    mng->CreateEffectAt(240, position_);
    mng->CreateEffectAt(243, position_);
  }
  sound_ = mng->PlayEffectSound(234, &position_, 1.0f);
  mng->AddEffectLight(&position_);
}

CTEffectFire::~CTEffectFire() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  if (!mng) return;
  // The first of each part in the lists, whichever fire made it.
  mng->StopKind(239, 1, 0);
  mng->StopKind(240, 1, 0);
  mng->StopKind(242, 1, 0);
  if (COFieldProc* field = GetFieldProc()) {
    field->SetAmbientLight(0, 1, 0.0f);
    field->SetLightOverride(0);
  }
  mng->StopEffectSound(sound_);
}

int32_t CTEffectFire::Update() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  // The second draw is made only when the first one misses, so the two sounds never start in the
  // same update.
  if (GetRandom(720) < 2) {
    if (mng) mng->PlayEffectSound(330, &position_, 1.0f);
    if (mng && !tent_) mng->CreateEffectAt(241, position_);
  } else if (GetRandom(180) < 2) {
    if (mng) mng->PlayEffectSound(329, &position_, 1.0f);
  }
  return 0;
}

CTEffect* NewEffectFire(int32_t kind, const VtgVector* pos, const void*) {
  // Only kind 52 gives a tent fire; every other number gives the open fire, which then reports
  // itself as 51.
  return new CTEffectFire(pos, kind == 52 ? 1 : 0);
}

CTEffect* NewEffectFlameSpring(int32_t, const VtgMatrix* owner, const void*) {
  // The fourth column of the owner's matrix is its translation. No owner means a null position,
  // which selects the spring with effect 244.
  return new CTEffectFlameSpring(owner ? &owner->col[3] : nullptr);
}
