/*
 * Animates a beach from up to three wave sheets (models 0 to 2), a foam model for each (3 to 5)
 * and an edge model (6). A sheet runs up, starts its foam where it stops, then slides back while
 * fading; the foam fades in and out by itself. When no sheet is running up and no foam is showing,
 * sheet 0 starts the next wave, and sheets 1 and 2 each follow the one before. The wave sound
 * keeps its own timer, independent of the models.
 */
#include "effects/scenery/CTEffectBeach.h"

#include <cmath>
#include <cstdio>

#include "core/Random.h"
#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectModel.h"
#include "effects/scenery/SceneryEffects.h"

namespace {

constexpr float kPi = 3.14159265f;
// Speeds per update, scaled by height_ and indexed by sheet. Foam models never enter states 1 and
// 2, so three entries are enough.
constexpr float kPeaks[3] = {8.0f, 8.5f, 9.0f};
constexpr float kSlideBack[3] = {2.0f, 3.0f, 4.0f};

// Node 0 stands for the whole model, since AddAlpha and SetAlpha treat the nodes alike; without
// nodes the model's own alpha is used.
float FirstAlpha(const CTEffectModel* m) { return m->nodeCount ? m->nodeColour[0].a : m->alpha; }

VtgVector Scaled(const VtgVector& v, float k) { return {v.x * k, v.y * k, v.z * k, v.w * k}; }

}  // namespace

// Every node alpha goes through the clamp; the model's own alpha follows
// unclamped.
void CTEffectBeach::AddAlpha(CTEffectModel* m, float d) {
  for (uint32_t i = 0; i < m->nodeCount; ++i) {
    m->nodeColour[i].a += d;
    ClampColour(&m->nodeColour[i].a, true);
  }
  m->alpha += d;
}

void CTEffectBeach::SetAlpha(CTEffectModel* m, float a) {
  for (uint32_t i = 0; i < m->nodeCount; ++i) {
    m->nodeColour[i].a = a;
    ClampColour(&m->nodeColour[i].a, true);
  }
  m->alpha = a;
}

CTEffectBeach::CTEffectBeach(int32_t mapNumber) {
  kind_ = 238;
  const char* base = nullptr;
  int32_t files[7] = {};
  // The shore runs along (0.23, 0, 21.66); the waves come up it.
  const float len = std::sqrt(0.23f * 0.23f + 21.66f * 21.66f);
  const VtgVector shore{-0.23f / len, 0.0f, -21.66f / len, 0.0f};
  if (mapNumber == 10 || mapNumber == 11) {
    variant_ = 0;
    base = "por_nami";
    const int32_t f[7] = {1, 2, 3, 5, 6, 7, 4};
    for (int32_t k = 0; k < 7; ++k) files[k] = f[k];
    // The length of direction_ is the distance of one unit of move: here a move of 8 shifts a
    // sheet by 1.2.
    direction_ = Scaled(shore, 0.15f);
    height_ = 1.0f;
  } else if (mapNumber == 51) {
    variant_ = 1;
    base = "pot_nami";
    // Six files only, so files[6] stays 0 and this variant has no edge model.
    const int32_t f[6] = {1, 2, 3, 1, 2, 3};
    for (int32_t k = 0; k < 6; ++k) files[k] = f[k];
    direction_ = Scaled(shore, 0.1f);
    direction_.y = -0.028f;
    height_ = 0.45f;
  }
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  // On any other map base is null and no model is made; the sound still runs.
  for (int32_t k = 0; base && mng && k < 7; ++k) {
    if (!files[k]) continue;
    char name[32];
    std::snprintf(name, sizeof name, "%s%d.vtr", base, int(files[k]));
    CTEffectModel* m = mng->CreateModelEffect(name, 1);
    models_[k] = m;
    progress_[k] = 0.0f;
    states_[k] = 0;
    if (!m) continue;
    m->SetMaterialMode(16);
    m->SetMaterialWriteMask(24);
    if (k >= 3 && k <= 5) m->colourOverride = 1;
  }
  if (CTEffectModel* edge = models_[6]) {
    edge->uvScroll = 1;
    edge->SetMaterialAlphaTest(8);
    edge->SetMaterialAlpha(0.3f);
    edge->scrollU = 0.0f;
    edge->scrollV = 0.7f;
    SetAlpha(edge, 0.5f);
  }
  doubleWave_ = 0;
  soundCounter_ = 0;
  soundWait_ = int32_t(GetRandom(150)) + 30;
}

CTEffectBeach::~CTEffectBeach() {
  for (CTEffectModel*& m : models_) {
    // Models are asked to end, not deleted, because the effect manager made them.
    if (m) m->endRequest = 1;
    m = nullptr;
  }
}

int32_t CTEffectBeach::Update() {
  StepModels();
  StepSound();
  return 0;
}

void CTEffectBeach::StepModels() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  const float h = height_;
  bool allIdle = true;
  // States: 0 hidden at the start, 1 running up, 2 sliding back, 3 foam fading in, 4 foam fading
  // out.
  for (int32_t k = 0; k < 6; ++k) {
    CTEffectModel* m = models_[k];
    if (!m) continue;
    float move = 0.0f;
    switch (states_[k]) {
      case 0: {
        progress_[k] = 0.0f;
        if (variant_ == 0) {
          // The sheet waits 60 units down the shore.
          VtgVector start = Scaled(direction_, -400.0f);
          start.z -= 2.0f;
          m->position = start;
        } else {
          m->position = {0.0f, 0.0f, 0.0f, 0.0f};
        }
        SetAlpha(m, 0.0f);
        // The position is set afresh on each update in this state, so the lowering does not add
        // up: sheet 2 stays 0.42 down.
        m->position.y -= 0.21f * float(k);
        // The sheet before has taken six steps by then. While it slides back its progress stays
        // near 0.5 or below, so it cannot trigger this one again.
        if ((k == 1 || k == 2) && progress_[k - 1] > 5.0f) {
          states_[k] = 1;
          if (k == 1 && mng) mng->PlayEffectSound(222, nullptr, 0.5f);
        }
        break;
      }
      case 1: {
        allIdle = false;
        if (FirstAlpha(m) < 1.0f)
          AddAlpha(m, 0.02f);
        else
          SetAlpha(m, 1.0f);
        if (progress_[k] < 25.0f) {
          move = h * kPeaks[k];
          progress_[k] += 1.0f;
        } else {
          // At progress 25 the sine is 1 and the move 8 * height_. Steps of 0.012 bring it to zero
          // at 25.5, some 42 updates later, and that turns the sheet round.
          move = 8.0f * h * std::sin((progress_[k] - 24.5f) * kPi);
          progress_[k] += 0.012f;
          if (move <= 0.0f) {
            states_[k] = 2;
            progress_[k] = 0.0f;
            move = 0.0f;
            if (CTEffectModel* foam = models_[k + 3]) {
              states_[k + 3] = 3;
              for (uint32_t i = 0; i < foam->nodeCount; ++i) foam->nodeColour[i].r = foam->nodeColour[i].g = foam->nodeColour[i].b = 0.0f;
              // The foam is left at the sheet's farthest point and does not slide back with it.
              foam->position = m->position;
              foam->position.y = variant_ == 0 ? -0.2f : m->position.y + 0.5f;
            }
          }
        }
        break;
      }
      case 2:
        // Progress goes from 0 to 0.5 in about 100 updates, so the slide starts from rest and
        // speeds up while the alpha drops by 0.01 each time. allIdle is left alone: a sliding
        // sheet does not hold up the next wave.
        move = -kSlideBack[k] * h * std::sin(progress_[k] * kPi);
        if (progress_[k] >= 0.5f) {
          states_[k] = 0;
        } else {
          AddAlpha(m, -0.01f);
          progress_[k] += 0.005f;
        }
        break;
      case 3:
        allIdle = false;
        if (FirstAlpha(m) < 0.5f)
          AddAlpha(m, 0.01f);
        else
          states_[k] = 4;
        break;
      case 4:
        allIdle = false;
        if (FirstAlpha(m) > 0.0f)
          AddAlpha(m, -0.005f);
        else
          states_[k] = 0;
        break;
      default: break;
    }
    steps_[k] = Scaled(direction_, move);
    m->position.x += steps_[k].x;
    m->position.y += steps_[k].y;
    m->position.z += steps_[k].z;
    m->position.w += steps_[k].w;
    m->dirty = 1;
  }
  if (CTEffectModel* edge = models_[6]; edge && variant_ == 0) {
    // A full turn takes 100 updates. A new wave sets pulse_ to pi, so the edge scrolls and
    // brightens for about 25 updates, falls back for 25, then holds at 0.7 and 0.5.
    pulse_ += 0.0628319f;
    if (pulse_ <= 2.0f * kPi) {
      const float a = 0.01f * std::sin(pulse_ - kPi / 2.0f);
      edge->scrollV += a;
      AddAlpha(edge, a);
    } else {
      edge->scrollV = 0.7f;
      SetAlpha(edge, 0.5f);
    }
    edge->scrollU += 0.001f;
  }
  if (allIdle) {
    states_[0] = 1;
    pulse_ = kPi;
    progress_[0] = 0.0f;
  }
}

void CTEffectBeach::StepSound() {
  // A doubled wave sounds again after 20 updates instead of the random wait of at least 30. The
  // flag is cleared when that second sound plays, so two short waits never follow each other.
  const int32_t limit = doubleWave_ ? 20 : soundWait_;
  if (soundCounter_ >= limit) {
    if (!doubleWave_)
      doubleWave_ = GetRandom(100) >= 61 ? 1 : 0;
    else
      doubleWave_ = 0;
    if (CMEffectMngImp* mng = CMEffectMngImp::Instance()) mng->PlayEffectSound(246, nullptr, 0.75f);
    soundWait_ = int32_t(GetRandom(150)) + 30;
    soundCounter_ = 0;
  }
  ++soundCounter_;
}

CTEffect* NewSceneryBeach(int32_t mapNo) { return new CTEffectBeach(mapNo); }
