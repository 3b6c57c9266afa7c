/*
 * Hangs one simulated cloth at each flag node of maps 12, 41 and 42; another map number gives an
 * effect with no cloths. The constructor does the placing: it looks up each node by name in a
 * temporary model effect, copies its position into the cloth's sprite and then asks the model to
 * end. After that, Update steps the cloths, and the destructor frees them and stops the sounds map
 * 12 started.
 */
#include "effects/scenery/CTEffectFlag.h"

#include <cstdio>

#include "core/Random.h"
#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectModel.h"
#include "effects/scenery/CTCloth.h"
#include "effects/scenery/MapEffects.h"
#include "effects/scenery/SceneryEffects.h"
#include "iface/COFieldProc.h"
#include "particles/CTSpriteParticle.h"
#include "vtg/VtgMath.h"

namespace {

constexpr float kQuarterTurn = 0.78539816f;
constexpr int32_t kMap12Nodes[7] = {2, 3, 6, 1, 4, 5, 0};
const char* const kMap41Formats[5] = {"%s04", "%s07", "%s08", "%s09", "%s10"};

}  // namespace

// Index 0 gives 2, which the constructor turns into "HATA_A-03". A result of 0 is ambiguous: index
// 6 holds it too.
int32_t CTEffectFlag::GetNodeNumber(int32_t i) { return i >= 0 && i < 7 ? kMap12Nodes[i] : 0; }

CTEffectFlag::CTEffectFlag(int32_t mapNumber) {
  kind_ = 68;
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  // The map model only lends its node positions.
  CTEffectModel* model = mng ? mng->CreateModelEffect(GetFieldProc() ? "main_map.vtr" : "shn_main1.vtr", 0) : nullptr;
  int32_t textureSet = 0;
  float s = 0.4f;
  switch (mapNumber) {
    case 12: flagCount_ = 7, textureSet = 13; break;
    // The scale becomes 0.4 * 0.6 = 0.24.
    case 41: flagCount_ = 5, textureSet = 242, s *= 0.6f; break;
    case 42: flagCount_ = 8, textureSet = 242, s *= 0.6f; break;
    default: break;
  }
  // The slots start null; with no flags the array itself stays null and the loops over it do
  // nothing.
  if (flagCount_ > 0) cloths_ = new CTCloth*[size_t(flagCount_)]();
  int32_t nextSound = 0;
  for (int32_t i = 0; i < flagCount_; ++i) {
    char name[32];
    if (mapNumber == 12)
      std::snprintf(name, sizeof name, "%s%d", "HATA_A-0", int(1 + GetNodeNumber(i)));
    else if (mapNumber == 41)
      std::snprintf(name, sizeof name, kMap41Formats[i], "HATA_hsn");
    else
      std::snprintf(name, sizeof name, "%s%d", "HATA_hsn0", int(i + 1));
    // A node the model lacks stands at the identity's origin.
    VtgVector at{0.0f, 0.0f, 0.0f, 1.0f};
    FindNodePosition(model, name, &at);
    int32_t set = textureSet;
    if (mapNumber == 12) {
      set = GetRandom(101) >= 50 ? 14 : 13;
      // Flags 4, 5 and 6 fill the three handles; without a manager they stay -1, which the
      // destructor skips.
      if (i >= 4 && mng && nextSound < 3) sounds_[nextSound++] = mng->PlayEffectSound(213, &at, 1.0f);
    }
    auto* cloth = new CTCloth(set);
    cloths_[i] = cloth;
    CTSpriteParticle* sprite = cloth->sprite;
    // A cloth without a sprite keeps its slot, so it is still updated and deleted.
    if (!sprite) continue;
    sprite->m_vScale.x = sprite->m_vScale.y = sprite->m_vScale.z = s;
    if (mapNumber == 42) {
      const float h = sprite->m_fTexHeight * 0.5f * s;
      const bool turned = i < 5;
      VtgMatrix m;
      VtgMath__MtxIdentity(&m);
      // The first five banners tilt by pi/4, 45 degrees.
      if (turned) VtgMath__MtxRotateZ(&m, &m, kQuarterTurn);
      const VtgVector scale{s, s, s, 1.0f};
      VtgMath__MtxScale(&m, &m, &scale);
      // Written last, so the rotation and scale leave the translation untouched.
      m.col[3] = {at.x + (turned ? -h : 0.0f), at.y + h, at.z, 1.0f};
      sprite->m_mWorld = m;
      sprite->m_nMatrixMode = 0;
      cloth->gustMaximum = 400.0f;
    } else {
      sprite->m_vPosition = at;
      if (mapNumber == 41) {
        cloth->reverseWind = 1;
        sprite->m_vPosition.y += 3.0f;
      }
    }
  }
  // Only after the loop, which still reads nodes from the model.
  if (model) model->endRequest = 1;
}

CTEffectFlag::~CTEffectFlag() {
  for (int32_t i = 0; i < flagCount_; ++i) {
    delete cloths_[i];
    cloths_[i] = nullptr;
  }
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  for (int32_t h : sounds_)
    if (h >= 0 && mng) mng->StopEffectSound(h);
  delete[] cloths_;
}

int32_t CTEffectFlag::Update() {
  if (EffectMngPaused()) return 0;
  for (int32_t i = 0; i < flagCount_; ++i) cloths_[i]->Update();
  return 0;
}

CTEffect* NewSceneryFlag(int32_t mapNo) { return new CTEffectFlag(mapNo); }
