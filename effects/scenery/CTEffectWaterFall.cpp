/*
 * Scrolls the textures of a map's waterfall models and, on map 24, sets off geysers at irregular
 * intervals. The constructor picks the map's row, creates the models and looks up the geyser nodes
 * once. Update then moves the textures and runs the geyser timer, both standing still while the
 * effect manager is paused.
 */
#include "effects/scenery/CTEffectWaterFall.h"

#include <cstdio>

#include "core/Random.h"
#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectModel.h"
#include "effects/scenery/SceneryEffects.h"
#include "iface/COFieldProc.h"
#include "vtg/VtgMath.h"

namespace {

struct Row {
  uint8_t map;
  uint8_t mode;
  bool blended;  // material mode 17 without depth and alpha writes
  const char* names[5];
  float speeds[5];
};
const Row kRows[] = {
    {3, 0, false, {"ne1_Ataki.vtr", "ne1_Btaki.vtr", "ne1_Ctaki.vtr"}, {-0.01f, -0.01f, -0.0125f}},
    {5, 1, true, {"se1_takix.vtr"}, {-0.01f}},
    {6, 1, false, {"tsm_Ataki.vtr", "tsm_Btaki.vtr", "tsm_Ctaki.vtr"}, {-0.008f, 0.01f, -0.01f}},
    {14, 1, false, {"nw2_mizu1.vtr", "nw2_mizu2.vtr", "nw2_mizu3.vtr", "nw2_mizu4.vtr"}, {-0.025f, -0.0125f, -0.0125f, -0.0125f}},
    {24, 1, true, {"nw3_taki1.vtr", "nw3_taki2.vtr", "nw3_taki3.vtr", "nw3_taki4.vtr", "nw3_taki5.vtr"},
     {-0.012f, 0.0f, -0.0048f, -0.016f, -0.014f}},
};

// Geysers 1 and 2 stand in map part 0, geyser 3 in part 1.
int32_t GeyserPart(int32_t k) { return k < 2 ? 0 : 1; }

}  // namespace

CTEffectWaterFall::CTEffectWaterFall(uint8_t mapNo) : mapNo_(mapNo) {
  kind_ = 66;
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  const Row* row = nullptr;
  for (const Row& r : kRows)
    if (r.map == mapNo) row = &r;
  if (!row || !mng) return;
  // Stops at the first null name, which is how a row with fewer than five models ends.
  for (int32_t k = 0; k < 5 && row->names[k]; ++k) {
    models_[k] = mng->CreateModelEffect(row->names[k], row->mode);
    // Map 24's second fall stands still.
    if (models_[k] && !(mapNo == 24 && k == 1)) models_[k]->uvScroll = 1;
    if (models_[k] && row->blended) {
      models_[k]->SetMaterialMode(17);
      models_[k]->SetMaterialWriteMask(24);
    }
    speeds_[k] = row->speeds[k];
  }
  if (mapNo == 24) {
    geysers_ = true;
    COFieldProc* field = GetFieldProc();
    for (int32_t k = 0; k < 3; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "geyser0%d", int(k + 1));
      // Looks up geyser01 to geyser03. A missing field or node leaves null, which UpdateGeysers
      // skips. The pointers are kept, so the matrices must outlive this effect.
      geyserNodes_[k] = field ? field->GetMapPartNodeMatrix(GeyserPart(k), name) : nullptr;
    }
  }
  for (int32_t k = 0; k < 5; ++k) {
    if (!models_[k]) continue;
    // The table speeds are doubled once here: -0.01 scrolls by -0.02 a frame.
    speeds_[k] *= 2.0f;
    models_[k]->SetMaterialAlphaTest(0);
  }
}

int32_t CTEffectWaterFall::Update() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  if (mng && mng->IsPaused()) return 0;
  for (int32_t k = 0; k < 5; ++k)
    if (models_[k]) models_[k]->scrollV += speeds_[k];
  if (geysers_) UpdateGeysers();
  return 0;
}

void CTEffectWaterFall::UpdateGeysers() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  COFieldProc* field = GetFieldProc();
  if (!mng) return;
  // Wait and counter both start at 0, so the first eruption comes on the second update. Later
  // waits are 150 plus a random part. The timer restarts before the geysers are tested, so one
  // that is hidden or off screen misses its turn until the next round.
  if (geyserCounter_ > geyserWait_) {
    geyserWait_ = 150 + int32_t(GetRandom(150));
    geyserCounter_ = 0;
    for (int32_t k = 0; k < 3; ++k) {
      const VtgMatrix* node = geyserNodes_[k];
      if (!node || !field || !field->IsMapPartVisible(GeyserPart(k))) continue;
      if (!mng->IsOnScreen(&node->col[3])) continue;
      int32_t kind = 78;
      // Only the first geyser can become kind 79, and only while event flag 384 is set; that kind
      // also turns the screen effect on.
      if (k == 0 && mng->TestEventFlag(384)) {
        kind = 79;
        mng->SetScreenEffectOn(true);
      }
      mng->CreateEffectAt(kind, node->col[3]);
    }
  }
  // Six updates after an eruption the screen effect goes off, and the call repeats on each update
  // until the next eruption resets the counter.
  if (geyserCounter_ >= 6) mng->SetScreenEffectOn(false);
  ++geyserCounter_;
}

CTEffect* NewSceneryWaterFall(int32_t mapNo) { return new CTEffectWaterFall(uint8_t(mapNo)); }
