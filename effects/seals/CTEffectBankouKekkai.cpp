/*
 * Drives five parts of an arena, each with its own state and frame count, and separately an effect
 * that strikes at a followed point. SetPartState clears up after the old state and restarts the
 * part's frame count; Update then runs each part's handler. Most handlers create their effects
 * only on frame 0, while the spin and the crystal move on each frame. The parts share one looping
 * sound.
 */
#include "effects/seals/CTEffectBankouKekkai.h"

#include <cmath>
#include <cstdio>

#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectSquare.h"
#include "effects/CTEffectModel.h"
#include "effects/EffectClasses.h"
#include "effects/EffectLog.h"
#include "vtg/VtgModel.h"

namespace {

constexpr float kPi = 3.14159265f;

// Pairs the pointer with the effect's serial so that IsAlive can be asked before the pointer is
// used again. Null gets serial 0.
CMEffectHandle HandleOf(CTEffect* e) { return {e, e ? e->GetSerial() : 0}; }

// The model's rest matrix of a node, shared with the model's own drawing.
VtgMatrix* NodeMatrix(const CTEffectModel* model, const char* name) {
  const VtgModelFile* file = model ? model->GetModel() : nullptr;
  const int node = file && name ? VtgModelFile__FindNodeIndex(file, name) : -1;
  return node >= 0 ? VtgModelFile__GetRestWorldMatrix(file, uint32_t(node)) : nullptr;
}

}  // namespace

CTEffectBankouKekkai::CTEffectBankouKekkai() {
  // Must be set before the first SetPartState, which may reach StopLoopSound through Leave.
  loopSound_ = -1;
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  CTEffectModel* arena = mng ? mng->CreateModelEffect("main_map2.vtr", 0) : nullptr;
  if (!arena) EffectLog("CTEffectBankouKekkai: no arena model");
  static const float kSpin[kParts] = {0.01f, 0.01f, 0.0f, -0.01f, -0.01f};
  for (int32_t i = 0; i < kParts; ++i) {
    stateFrame_[i] = 0;
    SetPartState(i, 5);
    spinSpeed_[i] = kSpin[i];
    // Nodes and meshes share one index space: mesh i + 1 is node i + 1.
    nodeMatrix_[i] = NodeMatrix(arena, arena ? arena->GetNodeName(uint32_t(i + 1)) : nullptr);
    // A part without a node gets its own identity matrix, so nodeMatrix_ is never null and the
    // handlers use it unchecked.
    if (!nodeMatrix_[i]) {
      VtgMath__MtxIdentity(&own_[i]);
      nodeMatrix_[i] = &own_[i];
    }
  }
  static const char* const kTextures[kParts] = {"kyuu2", "kyuu1", "kyuu5", "kyuu4", "kyuu3"};
  for (int32_t i = 0; i < kParts; ++i) {
    CTEffectModel* c = crystals_[i] = mng ? mng->CreateModelEffect("kyu.vtr", 1) : nullptr;
    if (!c) continue;
    // The crystal starts hidden, dark and at size 0; the Crystal handler raises all three from
    // there.
    c->visible = 0;
    const VtgVector& at = nodeMatrix_[i]->col[3];
    c->position = {at.x, at.y, at.z, c->position.w};
    c->uvScroll = 1;
    c->brightness = 0.0f;
    char name[32];
    std::snprintf(name, sizeof name, "%s", kTextures[i]);
    c->SetTextureNames("kyuu1", name);
    c->scale = {0, 0, 0, c->scale.w};
    c->dirty = 1;
  }
  SetKind(150);
  // The node matrices live in the arena's file, loaded with the map.
  if (arena) arena->endRequest = 1;
}

CTEffectBankouKekkai::~CTEffectBankouKekkai() {
  for (CTEffectModel*& c : crystals_) {
    if (c) c->endRequest = 1;
    c = nullptr;
  }
}

// There is one handle for all five parts, so any part that leaves state 6, 10 or 12 silences the
// sound, whichever part started it. Resetting it to -1 lets Releases start it again.
void CTEffectBankouKekkai::StopLoopSound() {
  if (loopSound_ < 0) return;
  if (CMEffectMngImp* mng = CMEffectMngImp::Instance()) mng->StopEffectSound(loopSound_);
  loopSound_ = -1;
}

// Passes the address of the part's live translation, not a copy. Spin changes only the other
// columns, so the point stays put.
void CTEffectBankouKekkai::Create(int32_t kind, int32_t part) {
  if (CMEffectMngImp* mng = CMEffectMngImp::Instance()) mng->CreateEffect(kind, &nodeMatrix_[part]->col[3], nullptr);
}

void CTEffectBankouKekkai::StopKind(int32_t kind) {
  if (CMEffectMngImp* mng = CMEffectMngImp::Instance()) mng->StopKind(kind, 0, 0);
}

// Kinds are a base plus the part number, so part 2 leaving state 7 stops 262 and 272. Leaving
// state 8 does not stop the looping sound.
void CTEffectBankouKekkai::Leave(int32_t i) {
  switch (state_[i]) {
    case 6:
    case 10:
    case 12:
      StopLoopSound();
      break;
    case 7:
      StopKind(260 + i);
      StopKind(270 + i);
      break;
    case 8:
      StopKind(270 + i);
      break;
    case 9:
      StopKind(270 + i);
      StopKind(265 + i);
      StopKind(295 + i);
      break;
    default:
      break;
  }
}

void CTEffectBankouKekkai::SetPartState(int32_t part, int32_t state) {
  if (part < 0 || part >= kParts) {
    EffectLog("CTEffectBankouKekkai: part %d out of range", part);
    return;
  }
  // Must run before the new state is stored, because it decides by the old one what to stop.
  Leave(part);
  state_[part] = state;
  // A state outside 5 to 12 is stored, but the previous handler goes on, again from frame 0.
  if (state >= 5 && state <= 12) handler_[part] = state;
  stateFrame_[part] = 0;
}

VtgVector* CTEffectBankouKekkai::GetPartPosition(int32_t part) {
  if (part < 0 || part >= kParts) {
    EffectLog("CTEffectBankouKekkai: part %d out of range", part);
    return nullptr;
  }
  return &nodeMatrix_[part]->col[3];
}

void CTEffectBankouKekkai::Spin(int32_t i) {
  // The orb turns about its own y axis, where it stands.
  VtgMatrix& m = *nodeMatrix_[i];
  const float c = std::cos(spinSpeed_[i]), s = std::sin(spinSpeed_[i]);
  // Both columns are copied first, since the new first column is written before the third is
  // worked out from the old one. At 0.01 radians a frame a turn takes about 628 frames; part 2 has
  // speed 0 and stands still.
  const VtgVector x = m.col[0], z = m.col[2];
  m.col[0] = {x.x * c - z.x * s, x.y * c - z.y * s, x.z * c - z.z * s, x.w * c - z.w * s};
  m.col[2] = {x.x * s + z.x * c, x.y * s + z.y * c, x.z * s + z.z * c, x.w * s + z.w * c};
}

void CTEffectBankouKekkai::Rotations(int32_t i) {
  if (stateFrame_[i] != 0) return;
  Create(260 + i, i);
  Create(270 + i, i);
}

void CTEffectBankouKekkai::Releases(int32_t i) {
  if (stateFrame_[i] != 0) return;
  Create(270 + i, i);
  Create(280 + i, i);
  Create(285 + i, i);
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  if (!mng) return;
  mng->PlayEffectSound(21, nullptr, 1.0f);
  // Started only if none is playing, so a second part entering state 8 does not lose the handle of
  // the first sound.
  if (loopSound_ < 0) loopSound_ = mng->PlayEffectSound(52, &nodeMatrix_[i]->col[3], 1.0f);
}

void CTEffectBankouKekkai::Circles(int32_t i) {
  if (stateFrame_[i] != 0) return;
  Create(270 + i, i);
  Create(265 + i, i);
  Create(295 + i, i);
}

void CTEffectBankouKekkai::Bursts(int32_t i) {
  if (stateFrame_[i] == 0) Create(285 + i, i);
}

void CTEffectBankouKekkai::Crystal(int32_t i) {
  CTEffectModel* c = crystals_[i];
  if (!c) return;
  const float f = float(stateFrame_[i]);
  if (f == 0.0f) c->visible = 1;
  if (c->brightness < 1.0f) c->brightness += std::sin(f * 0.00314159f) * 0.2f;
  // Growth starts at 0 on frame 0 and gathers speed, passing the limit of 0.15 after about 35
  // frames. The turn does the opposite: 0.314 radians on frame 0, a tenth of that on frame 9. Both
  // stop once the size is reached, while the texture scrolls on.
  if (c->scale.x < 0.15f) {
    const float grow = std::sin(f * 0.00628319f) * 0.04f;
    c->scale.x += grow, c->scale.y += grow, c->scale.z += grow;
    float y = c->rotation.y + 0.314159f / (f + 1.0f);
    while (y > kPi) y -= 2.0f * kPi;
    while (y < -kPi) y += 2.0f * kPi;
    c->rotation.y = y;
    c->dirty = 1;
  }
  c->scrollU += 0.005f;
}

void CTEffectBankouKekkai::RunHandler(int32_t i) {
  switch (handler_[i]) {
    case 6:
      Spin(i);
      break;
    case 7:
      Rotations(i);
      break;
    case 8:
      Releases(i);
      break;
    case 9:
      Circles(i);
      break;
    case 10:
      Bursts(i);
      break;
    case 12:
      Crystal(i);
      break;
    default:
      break;  // 5 and 11 are quiet
  }
}

int32_t CTEffectBankouKekkai::Update() {
  for (int32_t i = 0; i < kParts; ++i) {
    RunHandler(i);
    // Counted after the handler, so each handler sees frame 0 exactly once after a state is set.
    ++stateFrame_[i];
  }
  return 0;
}

void CTEffectBanSuzakuFireApp::DetachPointsIn(const void* begin, size_t size) {
  // Hands over the address of position_ so that the helper can change it; Update does nothing once
  // it is null.
  DetachFollowedPoint(this, &position_, nullptr, begin, size);
}

// Keeps the caller's pointer and follows the point as it moves, so the point must stay valid until
// it is detached.
CTEffectBanSuzakuFireApp::CTEffectBanSuzakuFireApp(const VtgVector* position) : position_(position) {
  if (CMEffectMngImp* mng = CMEffectMngImp::Instance()) approach_ = HandleOf(mng->CreateEffect(388, position, nullptr));
}

CTEffectBanSuzakuFireApp::~CTEffectBanSuzakuFireApp() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  if (mng && approach_.effect && mng->IsAlive(approach_)) mng->StopEffect(approach_.effect);
  approach_ = {};
}

int32_t CTEffectBanSuzakuFireApp::Update() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  if (!mng || !position_) return 0;
  // The first hit stops the approach effect and clears its handle, so later hits skip that part.
  // Each hit creates effect 390 at the point, and this effect does not end itself.
  if (mng->AttackAsBoss(*position_, 5.0f, 10)) {
    if (approach_.effect) {
      if (mng->IsAlive(approach_)) mng->StopEffect(approach_.effect);
      approach_ = {};
    }
    mng->CreateEffect(390, position_, nullptr);
  }
  return 0;
}

CTEffect* NewEffectBankouKekkai(int32_t, const VtgMatrix*, const void*) { return new CTEffectBankouKekkai; }

CTEffect* NewEffectBanSuzakuFireApp(int32_t, const VtgVector* pos, const void*) {
  return new CTEffectBanSuzakuFireApp(pos);
}
