/*
 * Runs the three levels of the water spell as frame-counted handlers. Update waits 30 frames, then
 * Start builds the models and picks a handler by level_; its first call sees frame_ at 1, and a
 * non-zero return makes Update return 2. The handlers open with Gather for frames 1 to 25 and go
 * on with Hover, which places the orbs round models_[0] from frame_, orbitSpeed_ and spin_. Ended
 * models leave null slots, so the handlers test each pointer. The destructor runs Cleanup and then
 * Detach, whatever phase was reached.
 */
#include "effects/spells/CTEffectMagicWater.h"

#include <cmath>
#include <iterator>

#include "core/Random.h"
#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectModel.h"
#include "effects/EffectClasses.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/COFieldProc.h"
#include "math/CTPointChain.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTEffectEmitter.h"
#include "particles/EmitterShapes.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kNoTint[4] = {0, 0, 0, 0};
constexpr float kOrbTable[6][3] = {{9.20746f, 0.292325f, 3.89065f},   {-6.93613f, -7.1811f, 0.567364f},
                                   {-5.42262f, -3.1687f, -7.78168f},  {-0.395066f, -9.11391f, -4.0964f},
                                   {5.54758f, 2.2495f, -8.01025f},    {-5.7f, 0.280384f, 8.21166f}};

// Brings an angle into (-kPi, kPi] by whole turns: 3.5 becomes about -2.78.
float Wrap(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a <= -kPi) a += 2.0f * kPi;
  return a;
}

void SetAlpha(CTEffectModel* m, float a) {
  for (uint32_t i = 0; m->nodeColour && i < m->nodeCount; ++i) m->nodeColour[i].a = a;
  m->alpha = a;
}

void Fade(CTEffectModel* m, float d) {
  for (uint32_t i = 0; m->nodeColour && i < m->nodeCount; ++i) {
    m->nodeColour[i].a += d;
    ClampColour(&m->nodeColour[i].a, true);
  }
  m->alpha += d;
}

void Grow(CTEffectModel* m, float d) { m->scale.x += d, m->scale.y += d, m->scale.z += d; }

// Asks the model to end instead of deleting it, and empties the caller's slot through the
// reference, so a second call on that slot does nothing.
void Finish(CTEffectModel*& m) {
  if (m) m->endRequest = 1;
  m = nullptr;
}
}  // namespace

CTEffectMagicWater::CTEffectMagicWater(const VtgMatrix* owner, uint8_t level)
    : CTEffectMagic(owner, level, 37, kNoTint) {
  for (int i = 0; i < kOrbs; ++i)
    orbOffsets_[i] = VtgVector{kOrbTable[i][0] * 0.8f, kOrbTable[i][1] * 0.8f, kOrbTable[i][2] * 0.8f, 0.0f};
}

CTEffectMagicWater::~CTEffectMagicWater() {
  Cleanup();
  // The size is taken here because sizeof in the base class would cover only the base part and
  // miss this class's own members.
  Detach(sizeof *this);
}

int32_t CTEffectMagicWater::Update() {
  if (!state_) {
    if (frame_ >= 30) {
      frame_ = 0;
      Start();
    }
    ++frame_;
    return 0;
  }
  if ((this->*state_)()) return 2;
  ++frame_;
  return 0;
}

void CTEffectMagicWater::Start() {
  Setup();
  static constexpr State kStates[3] = {&CTEffectMagicWater::StateL1, &CTEffectMagicWater::StateL2,
                                       &CTEffectMagicWater::StateL3};
  state_ = kStates[level_];
  if (CMEffectMngImp* m = spell::Mng()) m->PlayEffectSound(82 + level_, nullptr, 1.0f);
}

void CTEffectMagicWater::Setup() {
  CMEffectMngImp* m = spell::Mng();
  // Without a manager no model is made, yet state_ is still set and runs, so the handlers must
  // cope with null models.
  if (!m) return;
  static const char* const kWaterMotion[] = {"gnb_mizu1.vtm", nullptr};
  CTEffectModel* water = m->CreateModelEffect2("gnb_mizu1.vtr", kWaterMotion, 1);
  models_[0] = water;
  if (water) {
    water->position = *Caster();
    if (CTMotionPlayer* mp = water->GetMotionPlayer()) mp->PlayOnce(0, 1.0f);
    water->rotation.y = 0.0f;
    water->colourOverride = 1;
    water->PauseMotion();
    water->SetMaterialMode(17);
    water->SetMaterialWriteMask(24);
    water->SetMaterialAlphaTest(0);
    water->brightness = 1.0f;
    water->lightMode = 1;
  }
  // The stream follows the water's own position.
  m->CreateEffect(198, Caster(), water ? &water->position : nullptr);
  for (int i = 0; i < kOrbs; ++i) {
    CTEffectModel* orb = m->CreateModelEffect("gnb_mizu3.vtr", 1);
    orbs_[i] = orb;
    if (!orb) continue;
    const VtgVector& c = *Caster();
    orb->position = VtgVector{c.x + orbOffsets_[i].x, c.y + orbOffsets_[i].y, c.z + orbOffsets_[i].z, c.w};
    orb->colourOverride = 1;
    orb->rotation.y = 0.0f;
    orb->lightMode = 1;
    orb->SetMaterialMode(17);
    orb->SetMaterialWriteMask(24);
    orb->SetMaterialAlphaTest(0);
    orb->brightness = 1.0f;
  }
  orbitSpeed_ = 0.15f;
}

// Grows the water to scale 0.7 and moves its y by 0.56 a frame, 14 in all by frame 25. Orb i ends
// at scale 1 + 0.1 i, so 1.0 to 1.5. Alpha follows f / 10 and is last written at f = 9.
void CTEffectMagicWater::Gather() {
  const int32_t f = frame_;
  if (f >= 26) return;
  const float s = float(f) / 25.0f, a = float(f) / 10.0f;
  if (CTEffectModel* w = models_[0]) {
    w->rotation.y = Wrap(w->rotation.y + kPi / 5.0f);
    w->scale = VtgVector{0.7f * s, 0.7f * s, 0.7f * s, w->scale.w};
    w->position.y += 0.56f;
    if (a < 1.0f) SetAlpha(w, a);
    w->dirty = 1;
  }
  if (level_ == 0 && f >= 16) {
    // Level 0 slows the orbit: 0.15 becomes 0.12 at frame 16 and about 0.020 at frame 24, then is
    // set to 0.015 at frame 25.
    orbitSpeed_ *= 0.8f;
    if (f == 25) orbitSpeed_ = 0.015f;
  }
  for (int i = 0; i < kOrbs; ++i) {
    CTEffectModel* o = orbs_[i];
    if (!o) continue;
    const float sc = s + 0.1f * float(i);
    o->scale = VtgVector{sc, sc, sc, o->scale.w};
    if (a < 1.0f) SetAlpha(o, a);
    o->rotation.y = Wrap(o->rotation.y + (i % 2 == 0 ? 0.69115f : -0.69115f));
    const VtgVector& w = models_[0] ? models_[0]->position : *Caster();
    // The angle is computed afresh from the frame count, not accumulated, so a change of
    // orbitSpeed_ moves the orb at once. Sine and cosine scale the orb's own x and z offsets,
    // which gives each orb its own ellipse.
    o->position.x = w.x + std::sin(orbitSpeed_ * kPi * float(f)) * orbOffsets_[i].x;
    o->position.z = w.z + std::cos(orbitSpeed_ * kPi * float(f)) * orbOffsets_[i].z;
    o->dirty = 1;
  }
}

// Adds small steps to y, so the bob builds on wherever the models already are. Its period is 1 /
// 0.024, about 42 frames, for the water and half that for the orbs. Even and odd orbs use sine and
// cosine and turn opposite ways. spin_ scales both the turning and the orbit angle.
void CTEffectMagicWater::Hover() {
  const float f = float(frame_);
  if (level_ == 2) orbitSpeed_ = 0.3f;
  CTEffectModel* w = models_[0];
  if (w) {
    w->position.y += std::cos(2.0f * kPi * 0.024f * f) * 0.05f;
    w->rotation.y = Wrap(w->rotation.y + spin_ * 0.0628319f);
    w->dirty = 1;
  }
  for (int i = 0; i < kOrbs; ++i) {
    CTEffectModel* o = orbs_[i];
    if (!o) continue;
    const float wave = 2.0f * kPi * 0.048f * f;
    o->position.y += (i % 2 == 0 ? std::sin(wave) : std::cos(wave)) * 0.03f;
    o->rotation.y = Wrap(o->rotation.y + (i % 2 == 0 ? spin_ : -spin_) * 0.069115f);
    if (w) {
      o->position.x = w->position.x + std::sin(orbitSpeed_ * kPi * f * spin_) * orbOffsets_[i].x;
      o->position.z = w->position.z + std::cos(orbitSpeed_ * kPi * f * spin_) * orbOffsets_[i].z;
    }
    o->dirty = 1;
  }
}

void CTEffectMagicWater::LoopWaterMotion() {
  CTEffectModel* w = models_[0];
  CTMotionPlayer* mp = w ? w->GetMotionPlayer() : nullptr;
  if (mp && mp->GetPhase() >= 0.3f) mp->PlayOnce(0, 1.0f);
}

int32_t CTEffectMagicWater::StateL1() {
  CMEffectMngImp* m = spell::Mng();
  if (phase_ == 0) {
    Gather();
    if (frame_ >= 25) {
      if (models_[0] && models_[0]->GetMotionPlayer()) models_[0]->GetMotionPlayer()->PlayOnce(0, 1.05f);
      // subFrame_ is 0 on frame 26, so it equals frame_ - 26 from here on: 54 is frame 80, where
      // the hit lands, and 64 is frame 90, the end.
      subFrame_ = 0;
      phase_ = 1;
    }
    return 0;
  }
  Hover();
  const uint16_t t = subFrame_;
  if (t >= 54) {
    if (t < 64) {
      if (t == 54 && m) m->SetScreenFilter(-1, 100.0f, 0.05f);
      if (t == 58 && m) {
        const VtgVector at = models_[0] ? models_[0]->position : *Caster();
        for (int32_t kind : {196, 197, 195}) m->CreateEffectAt(kind, at);
      }
      if (CTEffectModel* w = models_[0]) {
        Grow(w, 0.4f);
        w->position.y += 8.0f;
        Fade(w, -0.1f);
        CTMotionPlayer* mp = w->GetMotionPlayer();
        if (!mp || mp->IsEnded()) Finish(models_[0]);
      }
    }
    for (int i = 0; i < kOrbs; ++i) {
      CTEffectModel* o = orbs_[i];
      if (!o) continue;
      // While the water exists, Hover has just rewritten x and z, so these two pushes do not add
      // up from frame to frame; the push on y does. Once models_[0] is null, all three accumulate.
      o->position.x += 2.0f * orbOffsets_[i].x;
      o->position.y += 2.0f * orbOffsets_[i].y;
      o->position.z += 2.0f * orbOffsets_[i].z;
      Fade(o, -0.125f);
      o->dirty = 1;
    }
  }
  if (frame_ == 80) spell::Hit(Caster(), 30.0f);
  if (frame_ == 90) {
    FinishOrbs();
    if (m) m->SetScreenFilter(-1, 0.0f, 0.0f);
    return 1;
  }
  ++subFrame_;
  return 0;
}

int32_t CTEffectMagicWater::StateL2() {
  CMEffectMngImp* m = spell::Mng();
  const int32_t f = frame_;
  switch (phase_) {
    case 0:
      Gather();
      if (f >= 25) phase_ = 1;
      break;
    case 1:
      LoopWaterMotion();
      Hover();
      if (f >= 30 && f < 40) {
        if (CTEffectModel* w = models_[0]) {
          Grow(w, 0.04f);
          w->position.y += 0.8f;
        }
      }
      if (f >= 40) {
        CreateSprinkler(1);
        CTEffect* e = m ? m->CreateEffect(214, Caster(), nullptr) : nullptr;
        sprinklerEmitter_ = e ? e->GetEmitter() : nullptr;
        // The emitter pointer alone cannot tell whether its effect has ended; the serial lets
        // IsAlive check that before the emitter is used.
        if (e) sprinklerEffect_ = {e, e->GetSerial()};
        spin_ *= 2.0f;
        if (m) m->SetScreenFilter(-1, 100.0f, 0.03f);
        subFrame_ = 0;
        phase_ = 2;
      }
      break;
    case 2:
      ScrollSprinkler();
      if (CTEffectModel* w = models_[0]) {
        Grow(w, -0.02f);
        w->position.y -= 0.4f;
      }
      for (CTEffectModel* o : orbs_)
        if (o) Grow(o, -0.01f);
      LoopWaterMotion();
      Hover();
      // The emitter is the sprinkler effect's: only while that effect lives.
      if (sprinklerEmitter_ && m && m->IsAlive(sprinklerEffect_)) {
        VtgMatrix turned;
        VtgMath__MtxRotateY(&turned, &sprinklerEmitter_->m_mAlign, 0.628319f * kPi);
        sprinklerEmitter_->m_mAlign = turned;
        VtgVector v;
        VtgMath__MtxApplyVec4(&v, &turned, &sprinklerEmitter_->m_cHeader.direction);
        sprinklerEmitter_->m_cHeader.direction = v;
      }
      if (f == 90) {
        if (m) m->CreateEffect(201, Caster(), nullptr);
        spell::Hit(Caster(), 50.0f);
      }
      // The models go at frame 105 but the spell lasts until 120; the emitter is stopped after
      // that, by the destructor's Cleanup.
      if (f >= 105) {
        FinishModels();
        FinishOrbs();
        phase_ = 3;
      }
      break;
    default:
      if (f >= 120) return 1;
      break;
  }
  return 0;
}

int32_t CTEffectMagicWater::StateL3() {
  CMEffectMngImp* m = spell::Mng();
  switch (phase_) {
    case 0:
      Gather();
      if (frame_ >= 25) {
        if (m) m->CreateEffect(199, Caster(), nullptr);
        phase_ = 1;
      }
      break;
    case 1:
      LoopWaterMotion();
      Hover();
      if (frame_ >= 60) {
        if (m) m->SetScreenFilter(-1, 100.0f, 0.05f);
        phase_ = 2;
      }
      break;
    default:
      LoopWaterMotion();
      Hover();
      // One drop starts each frame from frame 61, so the sixtieth comes at frame 120, when the
      // water and orbs begin to fade. dropCount_ goes on past 60, and SpawnDrop then returns at
      // once. A new drop takes its first step in the loop below, in the same frame.
      SpawnDrop(dropCount_);
      ++dropCount_;
      for (int i = 0; i < kDrops; ++i) UpdateDrop(i);
      if (dropCount_ >= kDrops) {
        if (CTEffectModel* w = models_[0]) {
          Fade(w, -0.05f);
          Grow(w, -0.05f);
          w->position.y -= 1.0f;
        }
        for (CTEffectModel* o : orbs_) {
          if (!o) continue;
          Fade(o, -0.05f);
          Grow(o, -0.05f);
        }
      }
      if (frame_ == 150) {
        Finish(models_[0]);
        FinishOrbs();
        for (int i = 0; i < kDrops; ++i) KillDrop(i);
        spell::Hit(Caster(), 80.0f);
        return 1;
      }
      break;
  }
  return 0;
}

void CTEffectMagicWater::CreateSprinkler(int slot) {
  CMEffectMngImp* m = spell::Mng();
  static const char* const kMotion[] = {"gnb_sprin.vtm", nullptr};
  CTEffectModel* s = m && slot < kModelSlots ? m->CreateModelEffect2("gnb_sprin.vtr", kMotion, 1) : nullptr;
  if (!s) return;
  models_[slot] = s;
  s->uvScroll = 1;
  if (CTMotionPlayer* mp = s->GetMotionPlayer()) mp->Play(0, 1.5f);
  s->position = *Caster();
  s->SetMaterialMode(17);
  s->SetMaterialWriteMask(24);
  s->PauseMotion();
  s->SetMaterialAlphaTest(0);
  s->brightness = 1.0f;
  s->lightMode = 1;
}

void CTEffectMagicWater::ScrollSprinkler() {
  const float d = subFrame_ < 25 ? 0.18f : 0.2f;
  for (int i = 1; i <= 3; ++i) {
    if (CTEffectModel* s = models_[i]) s->scrollU += d, s->scrollV += d;
  }
  ++subFrame_;
}

void CTEffectMagicWater::SpawnDrop(int n) {
  if (n >= kDrops || drops_[n].particle) return;
  CMParticleMngImp* particles = CMParticleMngImp::Instance();
  CTParticle* p = particles ? particles->CreateHidden() : nullptr;
  if (!p) return;
  p->m_vScale = VtgVector{2.5f, 2.5f, 2.5f, p->m_vScale.w};
  p->m_vPosition = *Caster();
  p->CreateTrail(4.0f);
  p->m_nFlags |= 0x100u;
  p->SetKind118();
  p->m_nFlags |= 0x200u;
  p->m_nFlags |= 0x08000020u;
  p->m_vColor = VtgVector{0.0f, 0.0f, 1.0f, 0.0f};
  const VtgVector v = RandomPointOnRing(*VtgMath__GetIdentityMatrix(), false, 60.0f);
  // 0.0588235 is 1/17, so a point 60 away gives about 3.5 units a frame. The y part is stored, but
  // UpdateDrop replaces it with DropRise.
  dropVelocities_[n] = VtgVector{v.x * 0.0588235f, v.y * 0.0588235f, v.z * 0.0588235f, v.w * 0.0588235f};
  if (p->m_pTrail) p->m_pTrail->mode = 1;
  drops_[n] = ParticleRef(p);
}

void CTEffectMagicWater::UpdateDrop(int i) {
  CTParticleBase* p = drops_[i].Get();
  if (!p) return;
  if (p->m_pTrail) p->m_pTrail->Update();
  // The timer is also the state: below 1000 the drop flies, 1000 marks the hit, and later values
  // count the splash up to 1015, when the drop is killed.
  const int32_t t = dropTimers_[i];
  if (t < 1000) {
    VtgVector v = dropVelocities_[i];
    // The steps are negative up to t = 9 and positive after t = 10: -5 at t = 5, a total of -33 by
    // t = 10, and back through the starting height between t = 14 and 15.
    v.y = DropRise(t);
    p->m_vPosition.x += v.x, p->m_vPosition.y += v.y, p->m_vPosition.z += v.z, p->m_vPosition.w += v.w;
    p->SetTexture(int32_t(219 + GetRandom(2)));
    if (p->m_vColor.w < 1.0f) p->m_vColor.w += 0.1f;
    // The drop's roll about the view: its first rotation angle.
    p->m_vRotation.x = Wrap(std::atan2(-v.y, std::sqrt(v.x * v.x + v.z * v.z)) + kPi / 2.0f) - kPi;
    CMEffectMngImp* m = spell::Mng();
    if (m && m->GroundHitTest(&p->m_vPosition, &v)) {
      dropTimers_[i] = 1000;
      p->m_vPosition = *m->GetHitResult();
      p->m_vPosition.y -= 2.0f;
      // The drop moves on: the pieces keep their own copy of the point.
      for (int32_t kind : {200, 202, 204}) m->CreateEffectAt(kind, p->m_vPosition);
      CMParticleMngImp* particles = CMParticleMngImp::Instance();
      if (CTParticle* s = particles ? particles->CreateBlank() : nullptr) {
        s->SetTexture(50);
        s->m_nFlags |= 0x08000100u | 2u;
        s->m_vColor = VtgVector{0.2f, 0.3f, 0.5f, 0.5f};
        s->SetBlendMode(16, 0);
        s->m_vPosition = p->m_vPosition;
        // Bit 0 is the particle's life here: only the blend bits change.
        s->m_nFlags = (s->m_nFlags & ~0x60u) | 0x20u;
        splashes_[i] = ParticleRef(s);
      }
      p->m_vPosition.y += 3.0f;
    }
  } else if (t - 1000 >= 15) {
    KillDrop(i);
    ++dropTimers_[i];
    return;
  }
  // The splash's red marks its half: 0.2 brightening, 0.21 fading.
  if (CTParticleBase* s = splashes_[i].Get()) {
    // The exact comparison works because both values are assigned from literals, not computed.
    // Alpha starts at 0.5 and passes 1 on the 7th step (1.06), then loses 0.15 a step and is below
    // 0 after 8 more. Those 15 steps, landing frame included, finish just before KillDrop at 1015.
    if (s->m_vColor.x == 0.2f) {
      s->m_vColor.w += 0.08f;
      if (s->m_vColor.w >= 1.0f) s->m_vColor.x = 0.21f;
    } else {
      s->m_vColor.w -= 0.15f;
    }
    s->m_vScale.x += 0.4f, s->m_vScale.y += 0.4f, s->m_vScale.z += 0.4f;
  }
  ++dropTimers_[i];
}

// Frees the trail first; the zeroed flags then end the particle, as bit 0 is its life. Cleanup
// calls this for all sixty slots, filled or not, so a null from Get must be accepted.
void CTEffectMagicWater::KillDrop(int i) {
  if (CTParticleBase* p = drops_[i].Get()) {
    p->FreeTrail();
    p->m_nFlags = 0;
  }
  splashes_[i].Kill();
  drops_[i].Clear();
}

void CTEffectMagicWater::FinishModels() {
  for (CTEffectModel*& m : models_) Finish(m);
}

void CTEffectMagicWater::FinishOrbs() {
  for (CTEffectModel*& o : orbs_) Finish(o);
}

void CTEffectMagicWater::Cleanup() {
  FinishModels();
  FinishOrbs();
  CMEffectMngImp* m = spell::Mng();
  if (sprinklerEmitter_ && m && m->IsAlive(sprinklerEffect_)) sprinklerEmitter_->KillAll();
  sprinklerEmitter_ = nullptr;
  for (int i = 0; i < kDrops; ++i) KillDrop(i);
  // Holds the kinds started by all three levels, so a new kind created in any handler must be
  // added here to be stopped with the spell.
  static constexpr int32_t kKinds[] = {196, 197, 195, 214, 201, 199, 198, 200, 202, 204};
  spell::StopKinds(kKinds, int(std::size(kKinds)), 1);
}

// kind must be 37 to 39, as the difference is cast to an unsigned byte and later indexes the
// handler table: 39 gives level 2. A null owner gives null; otherwise the caller receives the new
// object.
CTEffect* NewEffectMagicWater(int32_t kind, const VtgMatrix* owner, const void*) {
  if (!owner) return nullptr;
  return new CTEffectMagicWater(owner, uint8_t(kind - 37));
}
