/*
 * Makes vents that switch between blowing and resting after random waits, and rows of such vents
 * placed at the nodes of a marker model. A vent owns one emitter, which it turns to its owner's
 * orientation once, then steps only while blowing. The tunnel effect does all its work in its
 * constructor: it passes each node's matrix and a variant to the effect manager and keeps nothing.
 */
#include "effects/scenery/CTEffectGus.h"

#include <cstdio>

#include "core/Random.h"
#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectModel.h"
#include "effects/EffectClasses.h"
#include "effects/ScriptEmitter.h"
#include "effects/scenery/MapEffects.h"
#include "effects/scenery/SceneryEffects.h"
#include "particles/CTEffectEmitter.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgModel.h"

CTEffectGus::CTEffectGus(const VtgMatrix* owner, int32_t variant) {
  static const int32_t kKinds[3] = {56, 57, 58};
  // A variant outside 0 to 2 falls back to the first kind.
  const int32_t kind = kKinds[variant >= 0 && variant <= 2 ? variant : 0];
  kind_ = uint16_t(kind);
  poison_ = variant == 1 ? 1 : 0;
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  emitter_ = mng ? mng->CreateEmitterForKind(kind) : nullptr;
  if (emitter_ && owner) {
    VtgVector* p = EmitterPosition(emitter_);
    const VtgVector& t = owner->col[3];
    *p = {p->x + t.x, p->y + t.y, p->z + t.z, p->w + t.w};
    // The vent blows along its owner's orientation.
    VtgMatrix m = *owner;
    // The owner's translation has already been added to the emitter's position; clearing it here
    // leaves only the orientation for the alignment and the velocity.
    m.col[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    emitter_->m_mAlign = m;
    // The velocity is copied first because the product is written back over it.
    VtgVector v = emitter_->m_cBlock.m_vEmitVelocity;
    VtgMath__MtxApplyVec4(&emitter_->m_cBlock.m_vEmitVelocity, &m, &v);
  }
  emitting_ = 1;
  wait_ = uint16_t(GetRandom(180));
  counter_ = 0;
}

CTEffectGus::~CTEffectGus() {
  if (emitter_) DeleteEmitter(emitter_);
}

int32_t CTEffectGus::Update() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  if ((mng && mng->GetPause() != 0) || !emitter_) return 0;
  // Off screen the vent's clock stands still too.
  if (mng && !mng->IsOnScreen(EmitterPosition(emitter_))) return 0;
  // The counter is reset here and raised again below, so a wait of 10 brings the next switch
  // exactly 10 updates later. Rests draw from the longer range, 180 against 90, though the first
  // blowing period also draws from 180.
  if (counter_ >= wait_) {
    counter_ = 0;
    if (!emitting_) {
      emitting_ = 1;
      const VtgVector* p = EmitterPosition(emitter_);
      const VtgVector at{p->x, p->y, p->z, 1.0f};
      if (mng) mng->PlayEffectSound(231, &at, 1.0f);
      wait_ = uint16_t(GetRandom(90));
    } else {
      emitting_ = 0;
      wait_ = uint16_t(GetRandom(180));
    }
    // The scripted sequence starts again with each period.
    emitter_->m_nAge = 0;
  }
  // A resting vent does not step its emitter at all. When the step reports false, Update returns 1
  // instead of the usual 0.
  if (emitting_ && !StepEmitter(&emitter_)) return 1;
  ++counter_;
  return 0;
}

CTEffectTunnelGus::CTEffectTunnelGus(int32_t value) {
  kind_ = uint16_t(value);
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  if (!mng) return;
  const bool steam = value == 70;
  CTEffectModel* model = mng->CreateModelEffect(steam ? "sw2_gusxx.vtr" : "se2_gasxx.vtr", 0);
  if (!model) return;
  // Steam looks for gus_01 to gus_07; gas starts at gus_00 and leaves out 7 to 9 and 11 to 13, so
  // 10 is still used.
  const int32_t first = steam ? 1 : 0;
  const int32_t last = steam ? 7 : int32_t(model->GetNodeCount());
  // A float, because NewEffectGus reads its parameter through a float pointer: 2.0 becomes variant
  // 2, steam.
  const float variant = steam ? 2.0f : 1.0f;
  for (int32_t n = first; n <= last; ++n) {
    if (!steam && ((n >= 7 && n <= 9) || (n >= 11 && n <= 13))) continue;
    char name[16];
    std::snprintf(name, sizeof name, "gus_%02d", int(n));
    // A node the model lacks places no vent.
    const int node = VtgModelFile__FindNodeIndex(model->GetModel(), name);
    const VtgMatrix* world = node < 0 ? nullptr : VtgModelFile__GetRestWorldMatrix(model->GetModel(), uint32_t(node));
    if (!world) continue;
    VtgMatrix m = *world;
    const VtgVector& t = m.col[3];
    // The test includes w, so it drops only a wholly zero column; a node at the origin with w = 1
    // still gets its vent.
    if (t.x == 0.0f && t.y == 0.0f && t.z == 0.0f && t.w == 0.0f) continue;
    if (n == 10) m.col[3].y += 6.0f;
    // The vent reads the matrix only while it is made.
    mng->CreateEffectEx(56, &m, &variant);
  }
  model->endRequest = 1;
}

// The kind is ignored: the variant alone decides, and a null parameter means variant 0.
CTEffect* NewEffectGus(int32_t, const VtgMatrix* owner, const void* param) {
  const int32_t variant = param ? int32_t(*static_cast<const float*>(param)) : 0;
  return new CTEffectGus(owner, variant);
}

CTEffect* NewEffectTunnelGus(int32_t kind, const VtgMatrix*, const void*) { return new CTEffectTunnelGus(kind); }

CTEffect* NewSceneryGas(int32_t kind) { return new CTEffectTunnelGus(kind); }
