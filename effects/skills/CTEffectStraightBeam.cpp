/*
 * Stretches a beam model along the recent path of a followed point, and separately keeps a ring on
 * such a point. For the beam, Update records the point in a short history, takes the direction
 * from the oldest entry to the newest, and builds the model's world matrix from it. The last
 * matrix is kept for frames without movement, and an end request lets the tail catch up with a
 * frozen head.
 */
#include "effects/skills/CTEffectStraightBeam.h"

#include <cmath>

#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectModel.h"
#include "effects/CTEffectRing.h"
#include "effects/CTEffectSquare.h"
#include "effects/EffectClasses.h"
#include "effects/EffectLog.h"
#include "math/MathUtil.h"

namespace {

void SetNodeColour(CTEffectModel* m, float r, float g, float b, float a) {
  if (!m || !m->nodeColour || m->nodeCount == 0) return;
  float c[4] = {r, g, b, a};
  for (int32_t i = 0; i < 4; ++i) ClampColour(&c[i], i == 3);
  m->nodeColour[0] = {c[0], c[1], c[2], c[3]};
}

}  // namespace

CTEffectStraightBeam::CTEffectStraightBeam(const VtgVector* p) { Init(p); }

void CTEffectStraightBeam::Init(const VtgVector* p) {
  pos = p;
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  model = mng ? mng->CreateModelEffect("denseibeam.vtr", 0) : nullptr;
  if (model) {
    model->colourOverride = 1;
    model->SetMaterialMode(16);
    model->SetMaterialWriteMask(24);
    SetNodeColour(model, 0.4f, 0.4f, 1.0f, 0);
    model->scale = {1, 1, 0.2f, model->scale.w};
    // Nothing is drawn before the beam has a direction.
    model->visible = 0;
  } else {
    EffectLog("straight beam: no model denseibeam.vtr");
  }
  first = 1;
  for (VtgVector& h : history) h = {0, 0, 0, 0};
  endCountdown = -1;
}

CTEffectStraightBeam::~CTEffectStraightBeam() {
  // The model is asked to end, not deleted, and is not touched again afterwards.
  if (model) model->endRequest = 1;
  model = nullptr;
}

int32_t CTEffectStraightBeam::OnHook6() {
  endCountdown = 5;
  return 5;
}

void CTEffectStraightBeam::DetachPointsIn(const void* begin, size_t size) {
  DetachFollowedPoint(this, &pos, nullptr, begin, size);
}

void CTEffectStraightBeam::PushHistory(const VtgVector& p) {
  const VtgVector at{p.x, p.y, p.z, 0};
  if (first) {
    // Filling the whole history with the first point keeps the beam from stretching in from the
    // origin; its length is 0 on that frame.
    for (VtgVector& h : history) h = at;
  } else {
    // Runs from the oldest entry down, so each value is copied before it is overwritten.
    for (int32_t i = 4; i >= 1; --i) history[i] = history[i - 1];
  }
  // While the countdown runs the head stays put and the tail closes in. With heads 4, 3, 2, 1, 0
  // the next frame holds 4, 4, 3, 2, 1, so the length drops from 4 to 3.
  if (!(endCountdown > 0)) {
    history[0] = at;
    SetNodeColour(model, 0.4f, 0.4f, 1.0f, 1.0f);
  }
  first = 0;
}

int32_t CTEffectStraightBeam::Update() {
  if (endCountdown > 0) endCountdown -= 1;
  PushHistory(pos ? *pos : VtgVector{0, 0, 0, 0});
  const VtgVector d{history[0].x - history[4].x, history[0].y - history[4].y, history[0].z - history[4].z, 0};
  const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A point that has not moved has no direction: the beam keeps its last
  // matrix rather than normalise nothing.
  if (l > 0.0f) {
    length = l < 20.0f ? l : 20.0f;
    const VtgVector eye{0, 0, 0, 0}, up{0, -1, 0, 0};
    VtgMatrix look, m;
    MakeLookAtMatrix(&look, &eye, &up, &d);
    // With the eye at the origin the look-at matrix is a pure rotation, so its transpose is its
    // inverse and turns the model towards the direction.
    VtgMath__MtxTranspose(&m, &look);
    // Only z is stretched: a length of 10 gives 0.2, and the cap of 20 gives 0.4.
    const VtgVector s{1, 1, length * 0.02f, 0};
    VtgMath__MtxScale(&m, &m, &s);
    // Added after the scaling, so the head's position is not scaled with the model.
    m.col[3].x += history[0].x;
    m.col[3].y += history[0].y;
    m.col[3].z += history[0].z;
    matrix = m;
    hasMatrix = 1;
  }
  // The model stays hidden until the point has moved once; after that a resting point still shows
  // the last beam.
  if (model && hasMatrix) {
    model->worldMatrix = matrix;
    model->dirty = 0;
    model->visible = 1;
  }
  return IsEnd() ? 1 : 0;
}

CTEffectBeamDest::CTEffectBeamDest(const VtgVector* p) : pos(p) {
  ring = new CTEffectRing;
  ring->Create(100, 1);
  ring->SetKey(0, 0, 4, 1, -5, 1, 1, 1, 1);
  // Both keys hold the same values apart from 0 and 6000, so the ring does not change shape
  // between them.
  ring->SetKey(1, 6000, 4, 1, -5, 1, 1, 1, 1);
  ring->SetUvFlicker(1);
}

CTEffectBeamDest::~CTEffectBeamDest() {
  delete ring;
  ring = nullptr;
}

void CTEffectBeamDest::DetachPointsIn(const void* begin, size_t size) {
  DetachFollowedPoint(this, &pos, nullptr, begin, size);
}

int32_t CTEffectBeamDest::Update() {
  frame += 1;
  if (ring) {
    if (pos) ring->SetCentre(pos->x, pos->y, pos->z);
    ring->Update();
  }
  // The ring's state is not consulted, so Update never reports an end.
  return 0;
}

CTEffect* NewEffectStraightBeam(int32_t, const VtgVector* pos, const void*) { return new CTEffectStraightBeam(pos); }
CTEffect* NewEffectBeamDest(int32_t, const VtgVector* pos, const void*) { return new CTEffectBeamDest(pos); }
