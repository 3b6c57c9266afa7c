/*
 * Moves a map's water by adding a small step to the texture offsets of its surfaces each frame. A
 * river finds its map in a table, creates up to three models and keeps their speeds in matching
 * slots. The sea is either one model from a second table or one or two sprite grids built around a
 * point. Each Update then only advances what the constructor set up, and does nothing while the
 * effect manager is paused.
 */
#include "effects/scenery/CTEffectWater.h"

#include <cmath>

#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectModel.h"
#include "effects/EffectClasses.h"
#include "effects/scenery/SceneryEffects.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTSpriteParticle.h"

namespace {

constexpr float kPi = 3.14159265f;

struct RiverModel {
  const char* name;
  uint8_t list;
  uint8_t material;  // 16 or 17 without depth and alpha writes; 0 as loaded
  bool scroll;
  float u, v;
};
// A row serves two maps; a single map is written twice. Models left out of a row have a null name,
// which ends the loop in Setup.
struct RiverRow {
  uint8_t maps[2];
  bool wobble;
  RiverModel models[3];
};
// Speeds per frame before they are doubled.
const RiverRow kRivers[] = {
    {{6, 38},
     false,
     {{"tsm_Akawa.vtr", 1, 16, true, 0.0f, -0.0004f},
      {"tsm_Bkawa.vtr", 1, 17, true, 0.0f, -0.01f},
      {"tsm_Ckawa.vtr", 1, 16, true, -0.002f, -0.0006f}}},
    {{3, 3}, false, {{"ne1_kawax.vtr", 1, 0, true, 0.0f, -0.001f}}},
    {{0, 0}, false, {{"ne2_kawaA.vtr", 2, 0, true, 0.0f, -0.0006f}, {"ne2_kawaB.vtr", 2, 0, true, 0.0f, -0.0024f}}},
    {{19, 19}, false, {{"shg_Akawax.vtr", 1, 0, true, 0.0f, -0.0016f}, {"shg_Bkawax.vtr", 1, 0, true, -0.0048f, 0.0f}}},
    {{16, 16}, false, {{"sdt_kawaA.vtr", 1, 0, true, 0.0024f, 0.0f}, {"sdt_kawaB.vtr", 1, 0, true, 0.000768f, 0.0f}}},
    {{9, 9}, false, {{"nw1_mizux.vtr", 0, 0, true, 0.0001f, -0.001f}}},
    {{14, 14}, false, {{"nw2_mizu5.vtr", 0, 0, true, -0.0028f, 0.0f}}},
    // The pond of map 24 lies still.
    {{24, 24}, false, {{"nw3_mizux.vtr", 1, 0, false, 0.0f, 0.0f}}},
    {{20, 20}, false, {{"se3_kawax.vtr", 1, 0, true, 0.004f, 0.0f}}},
    {{30, 74}, true, {{"tk1_kawax.vtr", 3, 0, true, 0.0f, 0.0f}}},
    {{58, 58}, true, {{"tk1_kawaz.vtr", 3, 0, true, 0.0f, 0.0f}}},
};

struct SeaModel {
  uint8_t maps[2];
  const char* name;
  bool scroll;
  float v;
};
const SeaModel kSeaModels[] = {
    {{10, 11}, "por_mizux.vtr", true, -0.002f},
    {{21, 21}, "cs1_umixx.vtr", true, 0.0003f},
    {{51, 51}, "pot_mizux.vtr", false, 0.0f},
};

}  // namespace

CTEffectRiver::CTEffectRiver(int32_t mapNumber) : mapNumber_(mapNumber) {
  kind_ = 67;
  Setup();
}

// A map without a row leaves the river empty, and Update then has nothing to move. Slots keep
// their index even when a model fails to load, so speeds and models stay paired.
void CTEffectRiver::Setup() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  const RiverRow* row = nullptr;
  for (const RiverRow& r : kRivers)
    if (r.maps[0] == mapNumber_ || r.maps[1] == mapNumber_) row = &r;
  if (!row || !mng) return;
  for (int32_t k = 0; k < 3 && row->models[k].name; ++k) {
    const RiverModel& d = row->models[k];
    CTEffectModel* m = mng->CreateModelEffect(d.name, d.list);
    models_[k] = m;
    speedU_[k] = d.u;
    speedV_[k] = d.v;
    if (!m) continue;
    if (d.material) {
      m->SetMaterialMode(d.material);
      m->SetMaterialWriteMask(24);
    }
    if (d.scroll) m->uvScroll = 1;
  }
  if (mapNumber_ == 3) {
    const VtgVector at{2046.54f, 93.98f, 117.22f, 1.0f};
    mng->PlayEffectSound(217, &at, 1.0f);
  }
  // From here mapNumber_ counts frames, so this must come after the row lookup and the test for
  // map 3, which still need the real number.
  if (row->wobble) {
    mapNumber_ = 0;
    wobble_ = 1;
  }
  // Doubles the table speeds once, after all slots are filled: -0.0004 in the table scrolls by
  // -0.0008 a frame. The sea's speeds are not doubled.
  for (int32_t k = 0; k < 4; ++k) {
    speedU_[k] *= 2.0f;
    speedV_[k] *= 2.0f;
    if (models_[k]) models_[k]->SetMaterialAlphaTest(0);
  }
}

int32_t CTEffectRiver::Update() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  if (mng && mng->IsPaused()) return 0;
  // The wobble replaces slot 0's speeds each frame instead of adding to them. U repeats every 200
  // frames and V every 100: at frame 0 they are 0 and 0.001, at frame 50 they are 0.0002 and
  // -0.001.
  if (wobble_) {
    const float t = float(mapNumber_);
    speedU_[0] = 0.0002f * std::sin(t * kPi * 0.01f);
    speedV_[0] = 0.001f * std::cos(t * kPi * 0.02f);
    ++mapNumber_;
  }
  for (int32_t k = 0; k < 4; ++k) {
    if (!models_[k]) continue;
    models_[k]->scrollU += speedU_[k];
    models_[k]->scrollV += speedV_[k];
  }
  return 0;
}

// Shared start of both constructors. Mode, amplitude and speeds are not touched here; they keep
// the values given in the class until a constructor sets them.
void CTEffectSea::Init() {
  surface_ = under_ = nullptr;
  model_ = nullptr;
  phase_ = 0.0f;
  layerScale_ = 1.0f;
}

CTEffectSea::CTEffectSea(int32_t mapNumber) {
  Init();
  kind_ = 69;
  mode_ = 0.0f;
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  const SeaModel* row = nullptr;
  for (const SeaModel& r : kSeaModels)
    if (r.maps[0] == mapNumber || r.maps[1] == mapNumber) row = &r;
  if (!row || !mng) return;
  model_ = mng->CreateModelEffect(row->name, 3);
  if (!model_) return;
  if (row->scroll) {
    model_->uvScroll = 1;
    speedV_ = row->v;
  } else {
    // The model that does not scroll keeps both speeds at 0, so Update adds nothing to its
    // offsets.
    model_->SetMaterialMode(16);
    model_->SetMaterialWriteMask(24);
    model_->position.z -= 17.0f;
    model_->dirty = 1;
  }
}

// Builds one flat square grid centred on the point, or returns null when no sprite can be made.
// The caller must accept null, as Update and the constructor do.
CTSpriteParticle* CTEffectSea::MakeLayer(const VtgVector& at, int32_t points, float scale, float cell,
                                         int32_t textureSet, const VtgVector& colour, int32_t divide, float lift) {
  CMParticleMngImp* particles = CMParticleMngImp::Instance();
  CTSpriteParticle* s =
      particles ? particles->CreateSprite(points, points, textureSet, CTSpriteParticle::kSpline, 0) : nullptr;
  if (!s) return nullptr;
  s->m_vColor = colour;
  s->m_nPatchDivide[0] = s->m_nPatchDivide[1] = divide;
  s->m_nFlags |= 0xC00000;
  s->m_vPosition = at;
  s->m_vRotation.x = 1.5708f;  // the grid lies flat
  s->m_vScale.x = s->m_vScale.y = scale;
  // The texture repeats once a cell.
  for (int32_t i = 0; i < s->m_nHeight; ++i)
    for (int32_t j = 0; j < s->m_nWidth; ++j) s->SetVertex(i * s->m_nWidth + j, {float(j) * cell, float(i) * cell, 0, 0});
  // The wrap length is one cell longer than the last vertex: a grid 16 points wide with cell 3 has
  // x from 0 to 45 and wraps at 48.
  s->m_vWrap[0] = float(s->m_nWidth) * cell;
  s->m_vWrap[1] = float(s->m_nHeight) * cell;
  // Pulls the grid back by half its scaled size so that the point is its middle. The second axis
  // is z, not y, because the grid has been turned flat.
  s->m_vPosition.x -= s->m_fTexWidth * 0.5f * scale;
  s->m_vPosition.z -= s->m_fTexHeight * 0.5f * scale;
  s->m_vPosition.y += lift;
  return s;
}

CTEffectSea::CTEffectSea(const VtgVector& position) {
  Init();
  kind_ = 69;
  mode_ = 1.0f;
  amplitude_ = 2.0f;
  float cell = 3.0f;
  const int32_t mapNumber = int32_t(position.w);
  struct Layer {
    int32_t points;
    float scale;
  } under{0, 0.0f}, top{16, 80.0f};
  // Maps 61 and 77 switch to two waving layers with their own sizes. Every other map keeps the
  // single bobbing layer, and the cases below only choose which way it drifts; a map not listed
  // does not drift.
  switch (mapNumber) {
    case 61: mode_ = 0.0f, under = {16, 120.0f}, top = {32, 40.0f}, amplitude_ = 7.5f, cell = 1.0f, speedU_ = 0.0015f; break;
    case 77: mode_ = 0.0f, under = {8, 60.0f}, top = {8, 40.0f}, amplitude_ = 15.0f, cell = 1.0f, speedU_ = 0.00075f; break;
    case 18:
    case 40:
    case 41: speedV_ = 0.001f; break;
    case 27:
    case 42: speedV_ = -0.001f; break;
    default: break;
  }
  // layerScale_ is set for each layer in turn, so with two layers it ends up holding the top one's
  // scale.
  if (mode_ == 0.0f) {
    layerScale_ = under.scale;
    under_ = MakeLayer(position, under.points, layerScale_, cell, 261, {0.0375f, 0.075f, 0.0625f, 0.7f}, 10, 150.0f);
    layerScale_ = top.scale;
    surface_ = MakeLayer(position, top.points, layerScale_, cell, 261, {0.3f, 0.6f, 0.5f, 0.5f}, 10, -6.0f);
  } else {
    layerScale_ = top.scale;
    surface_ = MakeLayer(position, top.points, layerScale_, cell, 108, {0.3f, 0.7f, 0.5f, 0.6f}, 16, -6.0f);
    // The bobbing layer's rest height.
    amplitude_ = surface_ ? surface_->m_vPosition.y : position.y - 6.0f;
  }
}

// The model is asked to end through its flag instead of being deleted here; the sprites are
// released through KillSprite.
CTEffectSea::~CTEffectSea() {
  if (model_) model_->endRequest = 1;
  model_ = nullptr;
  KillSprite(surface_);
  KillSprite(under_);
}

int32_t CTEffectSea::Update() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  if (mng && mng->IsPaused()) return 0;
  if (CTSpriteParticle* s = surface_) {
    if (mode_ == 0.0f) {
      SpriteGridVertex* grid = s->m_pGrid;
      for (int32_t i = 0; grid && i < s->m_nHeight; ++i) {
        // The angle is the row's phase times the column, so column 0 stands still at 0 in even
        // rows and at amplitude_ in odd ones. With phase 0 and amplitude 7.5, row 8 and column 1
        // give sin(pi / 2), a height of 7.5.
        const float rowPhase = phase_ + float(i) * kPi / 16.0f;
        SpriteGridVertex* point = grid + i * s->m_nWidth;
        for (int32_t j = 0; j < s->m_nWidth; ++j) {
          const float a = rowPhase * float(j);
          point[j].z = amplitude_ * ((i & 1) ? std::cos(a) : std::sin(a));
        }
      }
    } else {
      // The height is worked out from the rest height each time, so it cannot creep. 251.327 is
      // about 80 pi, forty whole turns, so the layer starts 2 above rest and swings 2 either way.
      s->m_vPosition.y = amplitude_ + 2.0f * std::cos(phase_ + 251.327f);
      s->m_nMatrixMode = CTSpriteParticle::kMatrixRotate;
    }
    // The step is pi / 1000, about 2000 frames for a full turn. Jumping from pi to -pi does not
    // show, because each angle is the phase times a whole number and so shifts by whole turns.
    if (phase_ >= kPi)
      phase_ = -kPi;
    else
      phase_ += 0.00314159f;
    s->m_vTexOffset[0] += speedU_;
    s->m_vTexOffset[1] += speedV_;
  }
  // The under layer drifts the opposite way at a quarter of the speed: 0.0015 above gives
  // -0.000375 below.
  if (under_) {
    under_->m_vTexOffset[0] -= 0.25f * speedU_;
    under_->m_vTexOffset[1] -= 0.25f * speedV_;
  }
  if (model_) {
    model_->scrollU += speedU_;
    model_->scrollV += speedV_;
  }
  return 0;
}

CTEffect* NewSceneryRiver(int32_t mapNo) { return new CTEffectRiver(mapNo); }
CTEffect* NewScenerySea(int32_t mapNo) { return new CTEffectSea(mapNo); }
CTEffect* NewScenerySeaAt(const VtgVector& at) { return new CTEffectSea(at); }

// The translation column goes in whole, since the constructor reads the map number from its w.
// Without an owner no effect is made.
CTEffect* NewEffectSea(int32_t, const VtgMatrix* owner, const void*) {
  return owner ? new CTEffectSea(owner->col[3]) : nullptr;
}
