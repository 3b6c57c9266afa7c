/*
 * Rewrites the corners of a four-vertex sprite each frame to grow and fade a square, and builds
 * two effects from it that own their parts and update them by hand. The emitter helpers at the top
 * are shared with other effects: they create an emitter on a followed point, delete it, and move
 * it off a point whose memory is named by a range.
 */
#include "effects/CTEffectSquare.h"

#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectRing.h"
#include "effects/EffectClasses.h"
#include "effects/EffectLog.h"
#include "effects/ScriptEmitter.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTSpriteParticle.h"

CTEffectEmitter* CreateFollowingEmitter(int32_t kind, const VtgVector* pos) {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  CTEffectEmitter* e = mng ? mng->CreateEmitterForKind(kind) : nullptr;
  if (!e) {
    EffectLog("no emitter record for kind %d", kind);
    return nullptr;
  }
  SetEmitterFollow(e, pos);
  // Puts the emitter at the point at once, ahead of its first update.
  if (pos) *EmitterPosition(e) = *pos;
  return e;
}

// Takes the owner's pointer by address to clear it, so a second call does nothing.
void DestroyEmitter(CTEffectEmitter** emitter) {
  if (*emitter) DeleteEmitter(*emitter);
  *emitter = nullptr;
}

bool IsEmitterRunning(const CTEffectEmitter* emitter) { return emitter && IsEmitterActive(emitter); }

void DetachFollowedPoint(CTEffect* effect, const VtgVector** point, CTEffectEmitter* emitter, const void* begin,
                         size_t size) {
  VtgVector* held = effect->GetHeldPoint();
  const auto* from = static_cast<const uint8_t*>(begin);
  const auto* at = reinterpret_cast<const uint8_t*>(*point);
  // The range is half open: for a block of 64 bytes at 1000, a point at 1063 matches and one at
  // 1064 does not. The value must be copied before the pointer is switched, or the held point
  // would be copied onto itself.
  if (at && at >= from && at < from + size) {
    *held = **point;
    *point = held;
  }
  // The emitter keeps addresses of its own, so it is redirected even when the effect's point lies
  // outside the range or is null.
  if (emitter) RedirectEmitterPoints(emitter, begin, size, held);
}

CTEffectSquare::CTEffectSquare() {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  sprite = mng ? mng->CreateSprite(2, 2, 19, 0, 0) : nullptr;
  if (!sprite) {
    EffectLog("square: no sprite");
    return;
  }
  sprite->m_nFlags |= 0x20;
  for (int32_t i = 0; i < 4; ++i) sprite->m_pColours[i] = {0, 0, 0, 0};
}

CTEffectSquare::~CTEffectSquare() { KillSprite(sprite); }

// A duration of zero is allowed: the square then never shows and ends once the delay is over, and
// the division by the duration is never reached.
void CTEffectSquare::SetTiming(int32_t delayFrames, int32_t durationFrames, float heightOffset, float halfSize,
                               float grow) {
  delay = delayFrames;
  duration = durationFrames;
  height = heightOffset;
  baseHalfSize = halfSize;
  growth = grow;
}

int32_t CTEffectSquare::Update() {
  ++frame;
  // The frame is stepped first, so without a delay the first value is 1. With the landing's timing
  // (duration 10, half size 5, growth 30) the first Update gives t 0.1, half size 8 and 0.9 of the
  // alpha; the tenth ends it.
  const int32_t e = frame - delay;
  if (e >= 0 && e < duration) {
    const float t = float(e) / float(duration);
    const float r = baseHalfSize + growth * t;
    const float y = centre.y + height;
    if (sprite) {
      sprite->m_pPositions[0] = {centre.x + r, y, centre.z + r, 1};
      sprite->m_pPositions[1] = {centre.x - r, y, centre.z + r, 1};
      sprite->m_pPositions[2] = {centre.x + r, y, centre.z - r, 1};
      sprite->m_pPositions[3] = {centre.x - r, y, centre.z - r, 1};
      for (int32_t i = 0; i < 4; ++i) sprite->m_pColours[i] = {colour.x, colour.y, colour.z, colour.w * (1.0f - t)};
    }
    return 0;
  }
  // Reached both before the delay is over and after the last frame; the square is hidden in both
  // cases but ends only in the second.
  if (sprite)
    for (int32_t i = 0; i < 4; ++i) sprite->m_pColours[i] = {colour.x, colour.y, colour.z, 0};
  if (e >= duration) finished_ = 1;
  return 0;
}

CTEffectShockWave::CTEffectShockWave() : square(new CTEffectSquare), ring(new CTEffectRing) {
  // Nobody keys the ring: its zeroed keys keep it invisible.
  ring->Create(19, 1);
}

CTEffectShockWave::~CTEffectShockWave() {
  delete square;
  square = nullptr;
  delete ring;
  ring = nullptr;
}

int32_t CTEffectShockWave::Update() {
  square->Update();
  ring->Update();
  return 0;
}

// The position is kept by address, not copied, so it must stay valid until DetachPointsIn covers
// it or the effect is deleted.
CTEffectLanding::CTEffectLanding(const VtgVector* pos) : square(new CTEffectSquare), position(pos) {
  square->SetTiming(0, 10, -1, 5, 30);
  square->SetColor(1, 1, 1, 1);
  emitter = CreateFollowingEmitter(103, pos);
}

CTEffectLanding::~CTEffectLanding() {
  DestroyEmitter(&emitter);
  delete square;
  square = nullptr;
}

void CTEffectLanding::DetachPointsIn(const void* begin, size_t size) {
  DetachFollowedPoint(this, &position, emitter, begin, size);
}

bool CTEffectLanding::IsEnd() { return square->IsEnd() && !IsEmitterRunning(emitter); }

int32_t CTEffectLanding::Update() {
  // The centre is set before the square's Update, which builds the corners from it. A null
  // position leaves the square at the origin.
  if (position) square->SetCentre(position->x, position->y, position->z);
  square->Update();
  if (emitter) UpdateEmitter(emitter);
  return IsEnd() ? 1 : 0;
}

CTEffect* NewEffectShockWave(int32_t, const VtgMatrix*, const void*) { return new CTEffectShockWave; }

CTEffect* NewEffectLanding(int32_t, const VtgVector* pos, const void*) { return new CTEffectLanding(pos); }
