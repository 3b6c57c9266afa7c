// The boost (kind 124): the boost emitter round a followed position and,
// from frame 50, three key quads flashing out; and the fly ball (kind 126):
// the firefly emitter following a position until it is stopped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectKeyQuad;

class CTEffectZBoost : public CTEffect {
 public:
  explicit CTEffectZBoost(const VtgVector* position);
  ~CTEffectZBoost() override;

  int32_t Update() override;
  // Every quad has ended and the emitter (none counts) has run out; a stop
  // request does not cut it short.
  bool IsEnd() override;
  void DetachPointsIn(const void* begin, size_t size) override;
  void Start(int32_t kind);
  void SetupQuads(const VtgVector& colourA, const VtgVector& colourB);

  CTEffectKeyQuad* GetQuad(int32_t i) const { return quads[i]; }
  CTEffectEmitter* GetOwnEmitter() const { return emitter; }

 private:
  CTEffectEmitter* emitter = nullptr;
  const VtgVector* position = nullptr;
  CTEffectKeyQuad* quads[3]{};
  uint8_t started = 0;
};

class CTEffectFlyBall : public CTEffect {
 public:
  explicit CTEffectFlyBall(const VtgVector* position);
  ~CTEffectFlyBall() override;
  int32_t Update() override;
  void DetachPointsIn(const void* begin, size_t size) override;

  CTEffectEmitter* GetOwnEmitter() const { return emitter; }
  int32_t GetFrame() const { return frame; }

 private:
  int32_t frame = 0;
  CTEffectEmitter* emitter = nullptr;
};
