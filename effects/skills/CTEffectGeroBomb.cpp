/*
 * Throws six blob models out from a burst point and places one slime emitter there. The
 * constructor draws the random flights; each Update advances the frame, steps the emitter, then
 * fades and moves the blobs, and the bomb ends when both the fade and the emitter are over. The
 * emitter gets its place once, but the blobs read the followed point again on every Update, so
 * that memory must stay valid or be announced through DetachPointsIn.
 */
#include "effects/skills/CTEffectGeroBomb.h"

#include "core/Random.h"
#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectModel.h"
#include "effects/CTEffectSquare.h"
#include "effects/EffectClasses.h"
#include "effects/EffectLog.h"
#include "effects/ScriptEmitter.h"
#include "math/MathUtil.h"

namespace {

void SetBlobColour(CTEffectModel* m, float a) {
  // A null model or one without nodes is passed over, so UpdateBlobs can call this for a blob that
  // has no model.
  if (!m || !m->nodeColour || m->nodeCount == 0) return;
  float c[4] = {1, 1, 1, a};
  for (int32_t i = 0; i < 4; ++i) ClampColour(&c[i], i == 3);
  m->nodeColour[0] = {c[0], c[1], c[2], c[3]};
}

}  // namespace

CTEffectGeroBomb::CTEffectGeroBomb(const VtgVector* pos) : position(pos) {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  emitter = mng ? mng->CreateEmitterForKind(117) : nullptr;
  if (emitter) {
    // Placed once: the slime stays where the bomb burst.
    VtgVector* at = EmitterPosition(emitter);
    if (position) at->x += position->x, at->y += position->y, at->z += position->z, at->w += position->w;
  } else {
    EffectLog("gero bomb: no emitter record for kind 117");
  }
  InitBlobs();
}

CTEffectGeroBomb::~CTEffectGeroBomb() {
  DestroyEmitter(&emitter);
  for (Blob& b : blobs) {
    // The model is asked to end rather than deleted here, and the pointer is dropped at once.
    if (b.model) b.model->endRequest = 1;
    b.model = nullptr;
  }
}

void CTEffectGeroBomb::InitBlobs() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  bool missing = false;
  for (Blob& b : blobs) {
    b.model = mng ? mng->CreateModelEffect("gero.vtr", 0) : nullptr;
    if (b.model) {
      b.model->colourOverride = 1;
      SetBlobColour(b.model, 1);
      b.model->SetMaterialMode(0);
    } else {
      missing = true;
    }
    // The draws below are made even when the model is missing, so a failed load uses up as many
    // random numbers as a good one.
    const float s = 0.2f - GetRandomFloat(0.15f);
    if (b.model) b.model->scale = {s, s, s, b.model->scale.w};
    b.scale = s;
    const float vx = GetRandomFloat(3) - 1.5f;
    const float vz = GetRandomFloat(3) - 1.5f;
    const float vy = -1.2f - GetRandomFloat(0.7f);
    b.velocity = {vx, vy, vz, 0};
    // Five frames of sideways flight are given in advance, so the blobs start spread out: vx 1
    // starts at x 5.
    b.offset = {5 * vx, 0, 5 * vz, 0};
  }
  if (missing) EffectLog("gero bomb: no model gero.vtr");
}

bool CTEffectGeroBomb::IsEnd() { return faded && !IsEmitterRunning(emitter); }

void CTEffectGeroBomb::DetachPointsIn(const void* begin, size_t size) {
  DetachFollowedPoint(this, &position, nullptr, begin, size);
}

int32_t CTEffectGeroBomb::Update() {
  frame += 1;
  if (emitter) UpdateEmitter(emitter);
  UpdateBlobs();
  return IsEnd() ? 1 : 0;
}

void CTEffectGeroBomb::UpdateBlobs() {
  const int32_t e = frame - 20;
  if (e >= 0) {
    // Frame 20 still gives alpha 1, frame 23 gives 0.4, and frame 25 gives 0 and sets faded.
    const float a = e < 5 ? 1.0f - float(e) / 5.0f : 0.0f;
    if (e >= 5) faded = 1;
    for (Blob& b : blobs) {
      b.alpha = a;
      SetBlobColour(b.model, a);
    }
  }
  const VtgVector eye{0, 0, 0, 0}, up{0, -1, 0, 0};
  const VtgVector at = position ? *position : VtgVector{0, 0, 0, 0};
  // Every frame, faded or not: the blobs fly on until the bomb is deleted.
  for (Blob& b : blobs) {
    // The y speed starts negative and turns: from -1.2 it reaches 0 on frame 12, and the y offset
    // is back at 0 on frame 23.
    b.velocity.y += 0.1f;
    b.offset.x += b.velocity.x, b.offset.y += b.velocity.y, b.offset.z += b.velocity.z, b.offset.w += b.velocity.w;
    VtgMatrix m;
    // The speed already includes this frame's gain, so the blob points along the move it has just
    // made.
    MakeLookAtMatrix(&m, &eye, &up, &b.velocity);
    const VtgVector s{b.scale, -b.scale, b.scale, 1};
    VtgMath__MtxScale(&m, &m, &s);
    VtgMath__MtxTranslate(&m, &m, &b.offset);
    VtgMath__MtxTranslate(&m, &m, &at);
    b.matrix = m;
    if (b.model) {
      b.model->worldMatrix = m;
      b.model->dirty = 0;
    }
  }
}

CTEffect* NewEffectGeroBomb(int32_t, const VtgVector* pos, const void*) { return new CTEffectGeroBomb(pos); }
