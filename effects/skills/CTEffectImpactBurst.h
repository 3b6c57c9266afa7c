// One-shot bursts at a followed point: the water bomb (kind 129) with its
// spreading ring, the thunder burst (kind 130) with sixteen bolts and a
// flash disc, and the ground strike (kind 131) with a flash disc. Each ends
// once its pieces have.
#pragma once

#include <cstddef>
#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectBurstBolt;
class CTEffectKeyQuad;
class CTEffectRing;

// What the three share: the emitter of another kind following the point.
class CTEffectImpactBurst : public CTEffect {
 public:
  ~CTEffectImpactBurst() override;
  void DetachPointsIn(const void* begin, size_t size) override;

  CTEffectEmitter* GetOwnEmitter() const { return emitter; }
  int32_t GetFrame() const { return frame; }

 protected:
  CTEffectImpactBurst(const VtgVector* pos, int32_t emitterKind);
  // frame + 1 and the emitter's step.
  void Step();
  bool EmitterEnded() const;

  int32_t frame = 0;
  CTEffectEmitter* emitter = nullptr;
  const VtgVector* pos = nullptr;
};

class CTEffectWaterBomb : public CTEffectImpactBurst {
 public:
  explicit CTEffectWaterBomb(const VtgVector* pos);
  ~CTEffectWaterBomb() override;
  int32_t Update() override;
  bool IsEnd() override;
  CTEffectRing* GetRing() const { return ring; }

 private:
  CTEffectRing* ring = nullptr;
};

class CTEffectThunderBurst : public CTEffectImpactBurst {
 public:
  static constexpr int32_t kBolts = 16;
  explicit CTEffectThunderBurst(const VtgVector* pos);
  ~CTEffectThunderBurst() override;
  int32_t Update() override;
  bool IsEnd() override;
  CTEffectBurstBolt* GetBolt(int32_t i) const { return bolts[i]; }
  CTEffectKeyQuad* GetDisc() const { return disc; }

 private:
  CTEffectBurstBolt* bolts[kBolts]{};
  CTEffectKeyQuad* disc = nullptr;
};

class CTEffectStrikeGround : public CTEffectImpactBurst {
 public:
  explicit CTEffectStrikeGround(const VtgVector* pos);
  ~CTEffectStrikeGround() override;
  int32_t Update() override;
  bool IsEnd() override;
  CTEffectKeyQuad* GetDisc() const { return disc; }

 private:
  CTEffectKeyQuad* disc = nullptr;
};
