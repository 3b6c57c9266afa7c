/*
 * Runs two effects around a followed position. The boost allocates its quads at once but keys
 * them, and creates its emitter, only in the first Update; later updates move the quads to the
 * position and step everything. The fly ball only steps its emitter and counts frames.
 */
#include "effects/CTEffectZBoost.h"

#include "effects/CTEffectKeyQuad.h"
#include "effects/CTEffectSquare.h"
#include "effects/EffectClasses.h"
#include "effects/ScriptEmitter.h"

CTEffectZBoost::CTEffectZBoost(const VtgVector* pos) : position(pos) {
  for (CTEffectKeyQuad*& q : quads) q = new CTEffectKeyQuad;
}

CTEffectZBoost::~CTEffectZBoost() {
  DestroyEmitter(&emitter);
  for (CTEffectKeyQuad*& q : quads) {
    delete q;
    q = nullptr;
  }
}

// A kind other than 22 sets up neither emitter nor quads, yet still counts as started. The flag
// keeps Update from running this twice, which would replace the emitter pointer.
void CTEffectZBoost::Start(int32_t kind) {
  if (kind == 22) {
    emitter = CreateFollowingEmitter(22, position);
    SetupQuads({1, 1, 0.7f, 0}, {1, 1, 0.3f, 0});
  }
  started = 1;
}

// Only x, y and z of the colours are used; the alpha comes from the keys, 1 at the start and 0 at
// the end.
void CTEffectZBoost::SetupQuads(const VtgVector& a, const VtgVector& b) {
  CTEffectKeyQuad& burst = *quads[0];
  burst.Create(28);
  burst.SetBillboard(1);
  burst.SetKeyFrame(0, 50);
  burst.SetKeyScale(0, 10, 10, 0);
  burst.SetKeyColor(0, a.x, a.y, a.z, 1);
  burst.SetKeyFrame(1, 53);
  burst.SetKeyScale(1, 18, 18, 0);
  burst.SetKeyFrame(2, 60);
  burst.SetKeyScale(2, 34, 34, 0);
  burst.SetKeyColor(2, a.x, a.y, a.z, 0);
  // Two quads tilted opposite ways, each lasting 8 frames: 50 to 58 and 55 to 63, so the second
  // outlasts the burst, whose last key is 60.
  const struct {
    int32_t start;
    float tilt;
  } crossed[2] = {{50, 45}, {55, -45}};
  for (int32_t i = 0; i < 2; ++i) {
    CTEffectKeyQuad& q = *quads[1 + i];
    q.Create(19);
    q.SetKeyFrame(0, crossed[i].start);
    q.SetKeyRotation(0, crossed[i].tilt, 45, 0);
    q.SetKeyScale(0, 10, 10, 0);
    q.SetKeyColor(0, b.x, b.y, b.z, 1);
    q.SetKeyFrame(1, crossed[i].start + 8);
    q.SetKeyScale(1, 20, 20, 0);
    q.SetKeyColor(1, b.x, b.y, b.z, 0);
  }
  for (CTEffectKeyQuad* q : quads) q->Play(1);
}

void CTEffectZBoost::DetachPointsIn(const void* begin, size_t size) {
  DetachFollowedPoint(this, &position, emitter, begin, size);
}

bool CTEffectZBoost::IsEnd() {
  for (CTEffectKeyQuad* q : quads)
    if (!q->IsEnd()) return false;
  return !IsEmitterRunning(emitter);
}

int32_t CTEffectZBoost::Update() {
  if (!started) Start(22);
  if (emitter) UpdateEmitter(emitter);
  for (CTEffectKeyQuad* q : quads) {
    // Read again each frame, so the quads follow a moving point; with a null position they are not
    // moved.
    if (position) q->SetQuadPosition(position->x, position->y, position->z);
    q->Update();
  }
  return IsEnd() ? 1 : 0;
}

CTEffectFlyBall::CTEffectFlyBall(const VtgVector* pos) { emitter = CreateFollowingEmitter(85, pos); }

CTEffectFlyBall::~CTEffectFlyBall() { DestroyEmitter(&emitter); }

void CTEffectFlyBall::DetachPointsIn(const void* begin, size_t size) {
  // The effect stores no point itself, so a null one is passed and only the emitter is redirected.
  const VtgVector* none = nullptr;
  DetachFollowedPoint(this, &none, emitter, begin, size);
}

int32_t CTEffectFlyBall::Update() {
  ++frame;
  if (emitter) UpdateEmitter(emitter);
  return 0;
}

CTEffect* NewEffectZBoost(int32_t, const VtgVector* pos, const void*) { return new CTEffectZBoost(pos); }

CTEffect* NewEffectFlyBall(int32_t, const VtgVector* pos, const void*) { return new CTEffectFlyBall(pos); }
