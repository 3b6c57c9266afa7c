/*
 * Plays the scene at a secret monument as two linked state machines, one for the scene as a whole
 * and one for each of two models. The map number picks a table row holding the files, colours,
 * effects and sounds; with no row, Update returns 1 at once. Each Update steps the models first
 * and the scene second, so a model state set by the scene takes effect on the next frame. The
 * scene in turn waits on the models, on the first one's alpha and the second one's scale, before
 * it whites out and shows the picture. Scene 16 restores the light and ends the effect.
 */
#include "effects/seals/CTEffectSecretMonument.h"

#include <cmath>
#include <cstdio>

#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectModel.h"
#include "effects/EffectClasses.h"
#include "effects/EffectLog.h"
#include "iface/COFieldProc.h"
#include "particles/CMParticleMngImp.h"

// One monument: base plus "1.vtr" or "2.vtr" names the model files, and the speed pairs are
// indexed by model. shine, rise and particle are effect kinds; soundA plays at the white-out and
// soundB once the picture is fully lit.
struct MonumentRow {
  int32_t map;
  const char* base;
  int32_t colour[3];
  float speedU[2], speedV[2];
  VtgVector position;
  int32_t pictureSet;
  int32_t shine, rise, particle;
  int32_t soundA, soundB;
};

namespace {

constexpr float kPi = 3.14159265f;

// clang-format off
const MonumentRow kMonuments[] = {
    {12, "hidenhiseiryuu", {0, 129, 200}, {0.02f, 0.04f}, {0, 0}, {2280.56f, -121.75f, 856.88f, 0}, 247, 252, 247,
     257, 81, 46},
    {42, "hidenhigenbu", {36, 143, 36}, {0, 0.006f}, {0.04f, 0}, {480.13846f, 25.175636f, 415.50552f, 0}, 245, 250,
     245, 255, 84, 47},
    {23, "hidenhibyakko", {136, 148, 80}, {0.006f, 0.04f}, {0, 0}, {629.10706f, -250.86f, 1417.7151f, 0}, 244, 253,
     248, 258, 87, 48},
    {48, "hidenhisuzaku", {228, 0, 47}, {0, 0.006f}, {0.04f, 0}, {-244.0f, -107.4f, 0.05f, 0}, 248, 251, 246, 256, 90,
     49},
    {36, "hidenhikirin", {220, 161, 0}, {0, 0.006f}, {0.06f, 0}, {2.54458f, -10.531664f, 89.180626f, 0}, 246, 254,
     249, 259, 93, 50},
};
// clang-format on

const MonumentRow* RowFor(int32_t map) {
  for (const MonumentRow& r : kMonuments)
    if (r.map == map) return &r;
  return nullptr;
}

void ScaleLight(float factor) {
  if (COFieldProc* field = GetFieldProc()) field->ScaleWorkingLight(factor);
}

}  // namespace

CTEffectSecretMonument::CTEffectSecretMonument() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  // A row is found only when the manager exists, so the code behind a row check uses the manager
  // without testing it.
  row_ = mng ? RowFor(mng->GetMapNo()) : nullptr;
  SetKind(149);
  scene_ = 7;
  spin_ = 0.0f;
  timer_ = 0;
  if (!row_) {
    EffectLog("CTEffectSecretMonument: no monument on map %d", mng ? mng->GetMapNo() : -1);
    return;
  }
  position_ = row_->position;
  for (int32_t k = 0; k < 2; ++k) {
    char file[48];
    std::snprintf(file, sizeof file, "%s%d.vtr", row_->base, k + 1);
    CTEffectModel* m = nullptr;
    if (row_->map == 12 && k == 0) {
      // The motion list ends with a null entry.
      static const char* const kMotions[] = {"hidenhiseiryuu1.vtm", nullptr};
      m = mng->CreateModelEffect2(file, kMotions, 1);
    } else {
      m = mng->CreateModelEffect(file, 1);
    }
    models_[k] = m;
    speedU_[k] = row_->speedU[k];
    speedV_[k] = row_->speedV[k];
    modelState_[k] = 0;
    if (!m) continue;
    m->uvScroll = 1;
    m->brightness = 1.0f;
    // Both models start hidden and transparent; scene 10 shows them and starts their fade.
    SetModelAlpha(m, 0.0f);
    m->visible = 0;
    m->lightMode = 0;
  }
  // Only the second model is shrunk and placed at the player; its scale of 0.1 is what state 5
  // later runs down to 0.
  if (CTEffectModel* m = models_[1]) {
    m->scale = {0.1f, 0.1f, 0.1f, m->scale.w};
    const VtgVector* player = mng->GetPlayerPosition();
    m->position = {player->x, player->y - 12.0f, player->z, m->position.w};
    m->dirty = 1;
  }
  ScaleLight(0.1f);
  CMParticleMngImp* particles = CMParticleMngImp::Instance();
  if (CTParticle* p = particles ? particles->CreateBlank2D() : nullptr) {
    p->SetTexture(particles->ToTextureSetId(row_->pictureSet));
    // Centres the picture on (240, 136): one of 128 by 64 would be placed at (176, 104). It starts
    // with alpha 0 and stays unseen until scene 13.
    p->m_vPosition = {float(240 - p->m_nTexWidth / 2), float(136 - p->m_nTexHeight / 2), 0.0f, p->m_vPosition.w};
    p->m_vColor = {0.0f, 0.7f, 1.0f, 0.0f};
    p->m_nFlags |= 0x20u;
    picture_ = ParticleRef(p);
  }
}

CTEffectSecretMonument::~CTEffectSecretMonument() {
  picture_.Kill();
  for (CTEffectModel*& m : models_) {
    if (m) m->endRequest = 1;
    m = nullptr;
  }
}

void CTEffectSecretMonument::SetModelAlpha(CTEffectModel* m, float a) {
  for (uint32_t i = 0; i < m->nodeCount; ++i) m->nodeColour[i].a = a;
  m->alpha = a;
}

void CTEffectSecretMonument::FadeModelIn(CTEffectModel* m) {
  for (uint32_t i = 0; i < m->nodeCount; ++i) {
    m->nodeColour[i].a += 0.01f;
    ClampColour(&m->nodeColour[i].a, true);
  }
  m->alpha += 0.01f;
  m->brightness += 0.01f;
}

void CTEffectSecretMonument::UpdateModel(int32_t k) {
  CTEffectModel* m = models_[k];
  // Node 0 stands for all nodes, as they are faded together; a model without nodes uses its object
  // alpha.
  const float first = m->nodeCount ? m->nodeColour[0].a : m->alpha;
  switch (modelState_[k]) {
    case 0:
      break;
    case 1:
      if (first < 1.0f) {
        FadeModelIn(m);
      } else {
        // The fade takes about 100 updates. Then the first model goes on to drive spin_ in state
        // 3, while the second waits in state 0 for the scene.
        modelState_[k] = k == 0 ? 3 : 0;
      }
      break;
    case 2:
      if (first > 0.0f) {
        for (uint32_t i = 0; i < m->nodeCount; ++i) m->nodeColour[i].a -= 0.01f;
        m->alpha -= 0.01f;
      } else {
        modelState_[k] = 6;
      }
      break;
    case 3:
      SetModelAlpha(m, 1.0f);
      // Pi / 100 per update. This is the only place spin_ advances, and the second model reads it
      // in state 5, so the two models are coupled here.
      spin_ += 0.0314159f;
      break;
    case 4:
      // At least one speed must be above zero or this state would never end. Starting from 0.04 it
      // takes 5 updates, from 0.006 it takes 44.
      speedU_[k] *= 1.05f;
      speedV_[k] *= 1.05f;
      if (speedU_[k] >= 0.05f || speedV_[k] >= 0.05f) {
        modelState_[k] = 5;
        CMEffectMngImp::Instance()->SetScreenFilter(0, 100.0f, 0.1f);
      }
      break;
    case 5: {
      // The scale drops by at most 0.01 per update, so 0.1 lasts ten updates or more. It shrinks
      // only while spin_ is below pi, which state 3 reaches after 100 steps; the wait in scene 11
      // and the run-up in state 4 both use up part of that.
      const float shrink = -0.01f * std::sin(spin_);
      m->scale.x += shrink, m->scale.y += shrink, m->scale.z += shrink;
      // The turn per update is spin_ itself, so the model whirls faster as it shrinks. One wrap
      // keeps the angle within half a turn either way.
      float y = m->rotation.y + spin_;
      if (y > kPi) y -= 2.0f * kPi;
      if (y < -kPi) y += 2.0f * kPi;
      m->rotation.y = y;
      m->dirty = 1;
      if (m->scale.x <= 0.0f) {
        m->scale = {0, 0, 0, m->scale.w};
        modelState_[k] = 6;
      }
      break;
    }
    default:
      SetModelAlpha(m, 0.0f);
      break;
  }
  // Scrolling goes on in every state, including the idle one.
  m->scrollU += speedU_[k];
  m->scrollV += speedV_[k];
}

void CTEffectSecretMonument::StepScene() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  COFieldProc* field = GetFieldProc();
  // The timer is 1 on the first pass through a scene entered from another, so a test for 30 hits
  // on the 30th pass. It rises by one each update, which lets the equality tests fire exactly
  // once.
  const int32_t t = timer_;
  switch (scene_) {
    case 7:
      if (t >= 60) scene_ = 8;
      break;
    case 8:
      if (field) {
        const int32_t* c = row_->colour;
        field->SetLightDirColour(0, position_.x, position_.y, position_.z, float(c[0]), float(c[1]), float(c[2]));
        field->SetAmbientLight(1, 1, 1.0f);
      }
      mng->CreateEffect(row_->shine, &position_, nullptr);
      // The handles are kept so that scene 12 can stop both sounds.
      sounds_[0] = mng->PlayEffectSound(51, &position_, 1.0f);
      sounds_[1] = mng->PlayEffectSound(52, &position_, 1.0f);
      scene_ = 9;
      break;
    case 9:
      if (t >= 30) {
        const VtgVector* player = mng->GetPlayerPosition();
        // Held in a member, so the address passed on stays valid after this call.
        risePosition_ = {player->x, player->y - 6.0f, player->z, player->w};
        mng->CreateEffect(row_->rise, &risePosition_, nullptr);
        scene_ = 10;
      }
      break;
    case 10:
      if (t == 30) {
        for (int32_t k = 0; k < 2; ++k) {
          if (models_[k]) models_[k]->visible = 1;
          modelState_[k] = 1;
        }
        mng->CreateEffect(row_->particle, &position_, nullptr);
      }
      // Waits for the first model's fade, which the clamp stops at exactly 1.
      if (models_[0] && models_[0]->nodeCount && models_[0]->nodeColour[0].a >= 1.0f) scene_ = 11;
      break;
    case 11:
      if (t == 30) modelState_[1] = 4;
      if (models_[1] && models_[1]->scale.x <= 0.0f) {
        mng->FadeOutToWhite();
        mng->PlayEffectSound(row_->soundA, nullptr, 1.0f);
        scene_ = 12;
      }
      break;
    case 12:
      if (t == 60) {
        // The clean-up happens 60 frames into the white-out, and the view returns only at 75. The
        // models are let go and their pointers cleared, so Update skips them from now on. The
        // particle effect runs on until the picture is lit.
        if (field) field->SetAmbientLight(0, 1, 0.0f);
        ScaleLight(0.5f);
        for (CTEffectModel*& m : models_) {
          if (m) m->endRequest = 1;
          m = nullptr;
        }
        mng->StopKind(row_->shine, 0, 0);
        mng->StopKind(row_->rise, 0, 0);
        for (int32_t h : sounds_) mng->StopEffectSound(h);
      }
      if (t == 75) {
        mng->FadeInFromWhite();
        mng->SetScreenFilter(0, 0.0f, 0.04f);
      }
      if (t >= 120) {
        if (CTParticleBase* p = picture_.Get()) p->m_nFlags |= 0x2u;
        scene_ = 13;
      }
      break;
    case 13: {
      CTParticleBase* p = picture_.Get();
      // From 0 to 1 in steps of 0.03 takes 34 updates. If the picture is gone the scene moves
      // straight on, here and in scene 15, so it cannot get stuck.
      if (p && p->m_vColor.w < 1.0f) {
        p->m_vColor.w += 0.03f;
      } else {
        mng->StopKind(row_->particle, 0, 0);
        mng->PlayEffectSound(row_->soundB, nullptr, 1.0f);
        scene_ = 14;
      }
      break;
    }
    case 14:
      if (t >= 45) scene_ = 15;
      break;
    case 15: {
      CTParticleBase* p = picture_.Get();
      if (p && p->m_vColor.w > 0.0f) {
        p->m_vColor.w -= 0.03f;
      } else {
        scene_ = 16;
      }
      break;
    }
    default:
      break;
  }
}

int32_t CTEffectSecretMonument::Update() {
  if (!row_) return 1;
  for (int32_t k = 0; k < 2; ++k)
    if (models_[k]) UpdateModel(k);
  // Checked before StepScene, so the light is restored on the update after scene 15 ends.
  if (scene_ == 16) {
    ScaleLight(1.0f);
    picture_.Kill();
    return 1;
  }
  const int32_t before = scene_;
  StepScene();
  // Reset before the increment, so each new scene starts counting at 1.
  if (scene_ != before) timer_ = 0;
  ++timer_;
  return 0;
}

CTEffect* NewEffectSecretMonument(int32_t, const VtgVector*, const void*) { return new CTEffectSecretMonument; }
