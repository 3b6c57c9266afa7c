/*
 * Builds three bursts on a shared base that owns an emitter and the pointer to the followed point.
 * Each Update first runs Step for the frame count and the emitter, then hands the current point to
 * the ring, bolts or disc before updating them, and finally returns the result of IsEnd. A null
 * point leaves the pieces where they were created. The derived destructors delete their own pieces
 * before the base destroys the emitter.
 */
#include "effects/skills/CTEffectImpactBurst.h"

#include "core/Random.h"
#include "effects/CTEffectBurstBolt.h"
#include "effects/CTEffectKeyQuad.h"
#include "effects/CTEffectRing.h"
#include "effects/CTEffectSquare.h"
#include "effects/EffectClasses.h"
#include "effects/ScriptEmitter.h"

namespace {

// A flat disc 5 below the point, growing from 10 to 50 while it fades out
// over 8 frames.
CTEffectKeyQuad* NewDisc(float r, float g, float b) {
  // The caller owns the returned disc and has to delete it.
  auto* disc = new CTEffectKeyQuad;
  disc->Create(19);
  disc->SetKeyTranslation(0, 0, -5, 0);
  disc->SetKeyRotation(0, 90, 0, 0);
  disc->SetKeyScale(0, 10, 10, 0);
  disc->SetKeyFrame(0, 0);
  disc->SetKeyColor(0, r, g, b, 1);
  disc->SetKeyScale(1, 50, 50, 0);
  disc->SetKeyFrame(1, 8);
  disc->SetKeyColor(1, r, g, b, 0);
  disc->Play(1);
  return disc;
}

void StepDisc(CTEffectKeyQuad* disc, const VtgVector* pos) {
  if (!disc) return;
  // The position goes in before Update, so the disc is stepped at this frame's point and does not
  // trail one frame behind.
  if (pos) disc->SetQuadPosition(pos->x, pos->y, pos->z);
  disc->Update();
}

}  // namespace

CTEffectImpactBurst::CTEffectImpactBurst(const VtgVector* p, int32_t emitterKind) : pos(p) {
  emitter = CreateFollowingEmitter(emitterKind, pos);
}

CTEffectImpactBurst::~CTEffectImpactBurst() { DestroyEmitter(&emitter); }

void CTEffectImpactBurst::DetachPointsIn(const void* begin, size_t size) {
  // The emitter is passed along because it was created on the same point, so both have to let go
  // of the memory together.
  DetachFollowedPoint(this, &pos, emitter, begin, size);
}

void CTEffectImpactBurst::Step() {
  frame += 1;
  if (emitter) UpdateEmitter(emitter);
}

bool CTEffectImpactBurst::EmitterEnded() const { return !IsEmitterRunning(emitter); }

CTEffectWaterBomb::CTEffectWaterBomb(const VtgVector* p) : CTEffectImpactBurst(p, 102) {
  ring = new CTEffectRing;
  ring->Create(87, 0);
  ring->SetKey(0, 0, 3, 5, -5, 0.3f, 0.3f, 1, 1);
  ring->SetKey(1, 15, 20, 10, -25, 0.3f, 0.3f, 1, 1);
  ring->SetKey(2, 40, 40, 40, 0, 0.3f, 0.3f, 1, 0);
}

CTEffectWaterBomb::~CTEffectWaterBomb() {
  delete ring;
  ring = nullptr;
}

// The slower of the two decides, and a ring that is gone counts as ended.
bool CTEffectWaterBomb::IsEnd() { return EmitterEnded() && (!ring || ring->IsEnd()); }

int32_t CTEffectWaterBomb::Update() {
  Step();
  if (ring) {
    if (pos) ring->SetCentre(pos->x, pos->y, pos->z);
    ring->Update();
  }
  return IsEnd() ? 1 : 0;
}

CTEffectThunderBurst::CTEffectThunderBurst(const VtgVector* p) : CTEffectImpactBurst(p, 106) {
  const VtgVector colour{1, 1, 1, 0.7f};
  for (CTEffectBurstBolt*& bolt : bolts) {
    // The start is relative to the base that Update sets from the followed point, so the bolts are
    // scattered up to 5 to either side of it in x and z.
    const float sx = GetRandomFloat(10) - 5;
    const float sz = GetRandomFloat(10) - 5;
    const VtgVector start{sx, -1, sz, 0};
    bolt = new CTEffectBurstBolt;
    const float dx = GetRandomFloat(1) - 0.5f;
    // The y part stays between -0.05 and -0.1 while x and z reach 0.5 either way, so most bolts
    // run nearly level.
    const float dy = -0.05f - GetRandomFloat(0.05f);
    const float dz = GetRandomFloat(1) - 0.5f;
    const VtgVector direction{dx, dy, dz, 0};
    bolt->Setup(&start, &direction, &colour, 4, int32_t(GetRandom(10)));
  }
  disc = NewDisc(0.5f, 0.5f, 1);
}

CTEffectThunderBurst::~CTEffectThunderBurst() {
  for (CTEffectBurstBolt*& bolt : bolts) {
    delete bolt;
    bolt = nullptr;
  }
  delete disc;
  disc = nullptr;
}

bool CTEffectThunderBurst::IsEnd() {
  if (!EmitterEnded() || (disc && !disc->IsEnd())) return false;
  // The bolts are used without a null check, here and in Update; this relies on the constructor
  // having filled all sixteen slots.
  for (CTEffectBurstBolt* bolt : bolts)
    if (!bolt->IsEnd()) return false;
  return true;
}

int32_t CTEffectThunderBurst::Update() {
  Step();
  for (CTEffectBurstBolt* bolt : bolts) {
    if (pos) bolt->SetBase(pos->x, pos->y, pos->z);
    bolt->Update();
  }
  StepDisc(disc, pos);
  return IsEnd() ? 1 : 0;
}

CTEffectStrikeGround::CTEffectStrikeGround(const VtgVector* p) : CTEffectImpactBurst(p, 87) {
  disc = NewDisc(1, 1, 1);
}

CTEffectStrikeGround::~CTEffectStrikeGround() {
  delete disc;
  disc = nullptr;
}

// The emitter alone decides: the disc is long gone by then.
bool CTEffectStrikeGround::IsEnd() { return EmitterEnded(); }

int32_t CTEffectStrikeGround::Update() {
  Step();
  // The disc is still stepped until the emitter ends, although it has no say in IsEnd.
  StepDisc(disc, pos);
  return IsEnd() ? 1 : 0;
}

// The first and last parameters are ignored: which burst is made depends solely on the factory
// called.
CTEffect* NewEffectWaterBomb(int32_t, const VtgVector* pos, const void*) { return new CTEffectWaterBomb(pos); }
CTEffect* NewEffectThunderBurst(int32_t, const VtgVector* pos, const void*) { return new CTEffectThunderBurst(pos); }
CTEffect* NewEffectStrikeGround(int32_t, const VtgVector* pos, const void*) { return new CTEffectStrikeGround(pos); }
