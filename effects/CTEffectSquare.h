// A flat horizontal square that grows and fades after a delay, and the two
// effects built on it: the shock wave (with a radial ring) and the landing
// dust (with the kind's emitter).
#pragma once

#include <cstddef>
#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectRing;
class CTSpriteParticle;

class CTEffectSquare : public CTEffect {
 public:
  CTEffectSquare();
  ~CTEffectSquare() override;

  int32_t Update() override;
  bool IsEnd() override { return finished_ != 0; }

  void SetColor(float r, float g, float b, float a) { colour = {r, g, b, a}; }
  void SetTiming(int32_t delayFrames, int32_t durationFrames, float heightOffset, float halfSize, float grow);
  void SetCentre(float x, float y, float z) { centre = {x, y, z, 0}; }

  CTSpriteParticle* GetSprite() const { return sprite; }

 private:
  CTSpriteParticle* sprite = nullptr;
  int32_t frame = 0;
  VtgVector colour{1, 1, 0, 0.8f};
  float height = -10;
  float baseHalfSize = 50;
  float growth = 10;
  int32_t duration = 8;
  int32_t delay = 0;
  VtgVector centre{0, 0, 0, 0};
};

// Kind 123. Never ends by itself.
class CTEffectShockWave : public CTEffect {
 public:
  CTEffectShockWave();
  ~CTEffectShockWave() override;
  int32_t Update() override;

  CTEffectSquare* GetSquare() const { return square; }
  CTEffectRing* GetRing() const { return ring; }

 private:
  CTEffectSquare* square = nullptr;
  CTEffectRing* ring = nullptr;
};

// Kind 125: ends once its square has and its emitter (kind 103's record;
// none counts as ended) has run out.
class CTEffectLanding : public CTEffect {
 public:
  explicit CTEffectLanding(const VtgVector* position);
  ~CTEffectLanding() override;
  int32_t Update() override;
  bool IsEnd() override;
  void DetachPointsIn(const void* begin, size_t size) override;

  CTEffectSquare* GetSquare() const { return square; }
  CTEffectEmitter* GetOwnEmitter() const { return emitter; }

 private:
  CTEffectSquare* square = nullptr;
  CTEffectEmitter* emitter = nullptr;
  const VtgVector* position = nullptr;
};

// The kind's emitter from the manager's database following pos; null
// without a manager or a record.
CTEffectEmitter* CreateFollowingEmitter(int32_t kind, const VtgVector* pos);
void DestroyEmitter(CTEffectEmitter** emitter);
bool IsEmitterRunning(const CTEffectEmitter* emitter);
// A followed point inside [begin, begin + size) is replaced by the effect's
// held copy of it, for the effect and for its emitter.
void DetachFollowedPoint(CTEffect* effect, const VtgVector** point, CTEffectEmitter* emitter, const void* begin,
                         size_t size);
