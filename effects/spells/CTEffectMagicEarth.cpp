/*
 * Runs an earth spell at one of three levels. Update first waits, then Start picks a state method
 * by level and prepares its models or screen pictures, and from then on the state runs through
 * RunLevel. The states act on exact frame numbers and only read the counter, so a skipped frame
 * would lose its event. Other effects are started by kind number through the effect manager, and
 * the destructor stops them by kind and lets go of pillars and sprites.
 */
#include "effects/spells/CTEffectMagicEarth.h"

#include <cmath>
#include <iterator>

#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectModel.h"
#include "effects/EffectClasses.h"
#include "iface/COFieldProc.h"
#include "iface/CTValObj.h"
#include "particles/CMParticleMngImp.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTint[4] = {0.0337647f, 0.0337647f, 0.00176078f, 1.0f};
constexpr float kTintStep[3] = {0.0168824f, 0.0168824f, 0.000880392f};
// Row i here belongs with row i of kPillarBase, whose two numbers are offsets in x and z. Each
// pillar leans 45 degrees about one axis.
constexpr float kPillarTilt[4][3] = {{-kPi / 4, 0, 0}, {0, 0, kPi / 4}, {kPi / 4, 0, 0}, {0, 0, -kPi / 4}};
constexpr float kPillarBase[4][2] = {{0, 15}, {15, 0}, {0, -15}, {-15, 0}};
// Shared by every earth spell: frames since the last strong pulse.
int32_t g_shakeTick = 0;
// A shown blank particle wearing the texture, in the world or on the
// screen; null when the pools are empty.
CTParticle* ShownBlank(bool onScreen, int32_t texture) {
  CMParticleMngImp* particles = CMParticleMngImp::Instance();
  CTParticle* p = !particles ? nullptr : onScreen ? particles->CreateBlank2D() : particles->CreateBlank();
  if (!p) return nullptr;
  p->m_nFlags |= 2u;
  p->SetTexture(texture);
  return p;
}

}  // namespace

// Exactly pi or -pi is left alone; 4.0 becomes about -2.283.
void WrapAngle(float* angle) {
  if (*angle > kPi) {
    while (*angle > kPi) *angle -= 2.0f * kPi;
  } else {
    while (*angle < -kPi) *angle += 2.0f * kPi;
  }
}

CTEffectMagicEarth::CTEffectMagicEarth(const VtgMatrix* owner, uint8_t level) : CTEffectMagic(owner, level, 46, kTint) {
  // The spell works below the caster's matrix origin.
  owner_.col[3].y += 5.0f;
}

CTEffectMagicEarth::~CTEffectMagicEarth() {
  Cleanup();
  Detach(sizeof *this);
}

// With a counter of 5 on frame 5 the step is 0.4, and with 15 on frame 15 it is 3.6. When the
// counter runs 0 to 19 through one window the steps add up to 3.6 + 34.8 = 38.4, just short of the
// 40 units Start sets the pillar back.
float CTEffectMagicEarth::PillarStep(uint16_t counter, int32_t frame) {
  const float speed = frame % 20 < 10 ? 1.0f : 3.0f;
  return 2.0f * 0.04f * float(counter) * speed;
}

int32_t CTEffectMagicEarth::Update() {
  // Thirty calls only count. The 31st resets the counter, starts the level and runs its state in
  // the same call, so the states see frames counted from the start and not from the cast.
  if (!started_) {
    if (frame_ < 30) {
      ++frame_;
      return 0;
    }
    started_ = 1;
    frame_ = 0;
    Start();
  }
  return RunLevel(*this, state_, frame_, kTintStep);
}

void CTEffectMagicEarth::Start() {
  CMEffectMngImp* m = spell::Mng();
  switch (level_) {
    case 0:
      state_ = &CTEffectMagicEarth::StateL1;
      break;
    case 1: {
      state_ = &CTEffectMagicEarth::StateL2;
      CTPlayer* player = GetPlayer();
      for (int i = 0; i < 4; ++i) {
        CTEffectModel* model = m ? m->CreateModelEffect("sekityuu.vtr", 0) : nullptr;
        pillars_[i] = model;
        VtgMatrix turn;
        const VtgVector tilt{kPillarTilt[i][0], kPillarTilt[i][1], kPillarTilt[i][2], 0};
        VtgMath__MtxRotateZYX(&turn, VtgMath__GetIdentityMatrix(), &tilt);
        const VtgVector down{0, -1, 0, 0};
        // The direction is stored even when no model could be made; StateL2 skips the null pillar
        // but keeps counting its window.
        VtgMath__MtxApplyVec4(&pillarDirs_[i], &turn, &down);
        if (!model) continue;
        VtgVector p = player ? *player->GetPosition() : *Caster();
        const VtgVector& d = pillarDirs_[i];
        // The pillar begins 40 units back along its own direction, so moving along that direction
        // brings it to its base point.
        p.x += kPillarBase[i][0] - 40.0f * d.x;
        p.y += -40.0f * d.y;
        p.z += kPillarBase[i][1] - 40.0f * d.z;
        model->position = p;
        model->rotation = tilt;
        model->worldMatrix = turn;
        model->dirty = 1;
        model->SetMaterialMode(16);
      }
      break;
    }
    default:
      state_ = &CTEffectMagicEarth::StateL3;
      if (m) {
        if (GetFieldProc()) m->SetFilterMode(1);
        m->SetDistortion(1);
      }
      // Replaces the member default of 85, which the other two levels pass to SetScreenFilter
      // below.
      filterTarget_ = 80.0f;
      filterRate_ = 0.05f;
      if (m) {
        m->CreateEffect(216, Caster(), nullptr);
        m->CreateEffect(217, Caster(), nullptr);
        m->CreateEffect(220, Caster(), nullptr);
      }
      // The two sprite slots hold screen pictures at this level and thrown rocks at the second;
      // one spell runs one level, so the uses do not meet.
      CreateScreenPicture(0);
      CreateScreenPicture(1);
      break;
  }
  if (m) {
    m->SetScreenFilter(-1, filterTarget_, filterRate_);
    m->PlayEffectSound(91 + level_, nullptr, 1.0f);
    m->Pause();
  }
}

void CTEffectMagicEarth::SetShake() {
  if (CMEffectMngImp* m = spell::Mng()) m->SetFieldShake(shakeAmplitude_, shakePhase_, shakeSpeed_);
}

int32_t CTEffectMagicEarth::StateL1() {
  CMEffectMngImp* m = spell::Mng();
  if (phase_ == 0) {
    // The new values are only stored here. SetShake sends them on multiples of ten, so they take
    // effect at frame 80.
    if (frame_ == 75) {
      shakeAmplitude_ = 30.0f;
      shakeSpeed_ *= 2.0f;
    }
    if (frame_ == 80) {
      if (m) m->CreateEffect(208, Caster(), nullptr);
      phase_ = 1;
    }
  } else if (frame_ == 90) {
    spell::Hit(nullptr, 30.0f);
    if (m) m->SetFieldShake(1.0f, 0.0f, 0.1f);
    // Returning here skips the SetShake below, which would otherwise replace the mild shake just
    // set, since 90 is a multiple of ten.
    return 1;
  }
  if (frame_ % 10 == 0) SetShake();
  return 0;
}

int32_t CTEffectMagicEarth::StateL2() {
  CMEffectMngImp* m = spell::Mng();
  const int32_t f = frame_;
  if (phase_ == 0) {
    if (f < 100) {
      if (f < 80) {
        // Each pillar has its own twenty frames: f = 45 moves pillar 2. The smoke comes at frames
        // 0, 35 and 70, at the bases of pillars 0, 1 and 3.
        const int k = f / 20;
        if (CTEffectModel* p = pillars_[k]) {
          const float step = PillarStep(pillarCounters_[k], f);
          p->position.x += pillarDirs_[k].x * step;
          p->position.y += pillarDirs_[k].y * step;
          p->position.z += pillarDirs_[k].z * step;
          p->scale.x += 0.025f, p->scale.y += 0.025f, p->scale.z += 0.025f;
          p->dirty = 1;
        }
        ++pillarCounters_[k];
        // The smoke's point is made here: the piece keeps its own copy.
        if (f % 35 == 0 && m)
          m->CreateEffectAt(208, VtgVector{Caster()->x + kPillarBase[k][0], Caster()->y,
                                           Caster()->z + kPillarBase[k][1], 0.0f});
      }
    } else {
      // The burst waits for the next update: phase 1 runs once, throws the first rock and releases
      // the pillars, and phase 2 then moves the rocks.
      phase_ = 1;
    }
  } else if (phase_ == 1) {
    if (m)
      for (int32_t kind : {208, 218, 205, 203}) m->CreateEffect(kind, Caster(), nullptr);
    LaunchRock(0);
    for (CTEffectModel*& p : pillars_) {
      if (p) p->endRequest = 1;
      // Cleared so that Cleanup does not ask the same model to end again.
      p = nullptr;
    }
    phase_ = 2;
  } else {
    for (int i = 0; i < 2; ++i) {
      if (CTParticleBase* r = sprites_[i].Get()) {
        r->m_vPosition.x += rockVelocities_[i].x;
        r->m_vPosition.y += rockVelocities_[i].y;
        r->m_vPosition.z += rockVelocities_[i].z;
      }
    }
    if (f == 105) LaunchRock(1);
    if (f == 110) spell::Hit(nullptr, 50.0f);
    if (f == 120) {
      if (GetFieldProc()) {
        shakeAmplitude_ = 1.0f;
        SetShake();
      }
      KillSprite(0);
      KillSprite(1);
      return 1;
    }
  }
  // A strong pulse is stored and sent on every twentieth frame. With one spell running, the tick
  // reads 5 six frames later, so after frame 20 the weak values are stored at 26 and sent at 30.
  if (f >= 20) {
    if (f % 20 == 0) {
      shakeAmplitude_ = 30.0f;
      shakeSpeed_ = 2.0f;
      g_shakeTick = 0;
    } else {
      if (g_shakeTick == 5) {
        shakeSpeed_ = 1.0f;
        shakeAmplitude_ = 4.0f;
      }
      ++g_shakeTick;
    }
    if (f % 10 == 0) SetShake();
  }
  return 0;
}

int32_t CTEffectMagicEarth::StateL3() {
  CMEffectMngImp* m = spell::Mng();
  const int32_t f = frame_;
  CTParticleBase* p0 = sprites_[0].Get();
  CTParticleBase* p1 = sprites_[1].Get();
  if (p0) {
    // The scale test looks at the first picture only and shrinks both together, while the alpha of
    // both falls on every frame of this range.
    if (f >= 100 && f <= 120) {
      if (p0->m_vScale.x > 0.0f) {
        for (CTParticleBase* p : {p0, p1})
          if (p) p->m_vScale.x -= 1.0f, p->m_vScale.y -= 1.0f, p->m_vScale.z -= 1.0f;
      }
      for (CTParticleBase* p : {p0, p1})
        if (p) p->m_vColor.w -= 0.03f;
      if (f == 120) {
        KillSprite(0);
        KillSprite(1);
      }
    } else if (f >= 15) {
      // A screen picture turns by its rotation's first angle.
      p0->m_vRotation.x += 0.0008f * kPi;
      WrapAngle(&p0->m_vRotation.x);
      if (p1) {
        p1->m_vRotation.x -= 0.0012f * kPi;
        WrapAngle(&p1->m_vRotation.x);
      }
      // Frames 15 to 29 get here, and fifteen steps of 0.03 lift the alpha from the 0 set at
      // creation to 0.45.
      if (f < 30)
        for (CTParticleBase* p : {p0, p1})
          if (p) p->m_vColor.w += 0.03f;
    }
  }
  // From 80 the target climbs to 100 over frames 100 to 109, sinks to 60 over 130 to 149, and is
  // set to 0 at 150.
  if (f >= 100 && f < 110) filterTarget_ += 2.0f;
  if (f >= 130 && f < 150) filterTarget_ -= 2.0f;
  if (f == 135) {
    shakeAmplitude_ = 30.0f;
    shakeSpeed_ = 2.0f;
    SetShake();
    spell::Hit(nullptr, 80.0f);
    if (m) {
      m->CreateEffect(205, Caster(), nullptr);
      m->CreateEffect(208, Caster(), nullptr);
    }
  }
  int32_t result = 0;
  // Undoes the distortion and filter mode set in Start. The result is kept in a variable instead
  // of returned at once, so the zeroed filter values still go out in the SetScreenFilter call
  // below.
  if (f == 150) {
    if (m) {
      m->SetDistortion(0);
      m->SetFilterMode(0);
    }
    filterTarget_ = filterRate_ = 0.0f;
    if (m && GetFieldProc()) {
      m->SetFilterLevel(0.0f);
      m->SetFieldShake(1.0f, 0.0f, 0.1f);
    }
    result = 1;
  }
  if (m && f <= 150) m->SetScreenFilter(-1, filterTarget_, filterRate_);
  return result;
}

void CTEffectMagicEarth::LaunchRock(int i) {
  CTParticle* p = ShownBlank(false, 92);
  // A particle can only come from an existing manager, so the Instance call further down needs no
  // null test.
  if (!p) return;
  p->m_vScale = VtgVector{5, 5, 5, p->m_vScale.w};
  p->m_vPosition = *Caster();
  p->m_nFlags |= 0x08000000u;
  sprites_[i] = ParticleRef(p);
  // The rocks fly at the camera.
  const VtgVector* eye = CMParticleMngImp::Instance()->GetUserParam2();
  VtgVector v{0, 0, 0, 0};
  if (eye) v = VtgVector{eye->x - Caster()->x, eye->y - Caster()->y, eye->z - Caster()->z, 0};
  if (i == 1) v.x -= 1.5f, v.z += 1.5f, v.y -= 0.2f;
  // The aim is scaled to 10 units a frame: an eye offset of (30, 0, 40) has length 50 and gives
  // (6, 0, 8). With no eye the first rock has zero length and stays put, while the second still
  // flies along its small sideways offset.
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  rockVelocities_[i] = len > 0.0f ? VtgVector{v.x / len * 10.0f, v.y / len * 10.0f, v.z / len * 10.0f, 0} : VtgVector{};
}

void CTEffectMagicEarth::CreateScreenPicture(int i) {
  CTParticle* p = ShownBlank(true, 214);
  if (!p) return;
  // Centres the picture on (240, 136): a 256 by 256 texture is placed at (112, 8).
  p->m_vPosition = VtgVector{float(240 - p->m_nTexWidth / 2), float(136 - p->m_nTexHeight / 2), 0, p->m_vPosition.w};
  p->m_nFlags = (p->m_nFlags & ~0x60u) | 0x20u;
  p->m_vScale = VtgVector{1, 1, 1, p->m_vScale.w};
  // Starts invisible; StateL3 fades it in.
  p->m_vColor.w = 0.0f;
  sprites_[i] = ParticleRef(p);
}

void CTEffectMagicEarth::KillSprite(int i) {
  sprites_[i].Kill();
}

void CTEffectMagicEarth::Cleanup() {
  for (CTEffectModel*& p : pillars_) {
    if (p) p->endRequest = 1;
    p = nullptr;
  }
  KillSprite(0);
  KillSprite(1);
  // Covers the pieces of all three levels, so the same list serves whichever one ran.
  static constexpr int32_t kKinds[] = {216, 217, 220, 208, 218, 205, 203};
  spell::StopKinds(kKinds, int(std::size(kKinds)), 1);
}

CTEffect* NewEffectMagicEarth(int32_t kind, const VtgMatrix* owner, const void*) {
  // Without a matrix there is no caster to place the spell at, so nothing is made. Kinds 46, 47
  // and 48 become levels 0, 1 and 2.
  if (!owner) return nullptr;
  return new CTEffectMagicEarth(owner, uint8_t(kind - 46));
}
