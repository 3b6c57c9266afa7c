// The straight beam (kind 132), a beam model stretched behind a moving point
// along the path of its last four frames, and the beam destination (kind
// 133), a flickering ring where a beam arrives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectModel;
class CTEffectRing;

class CTEffectStraightBeam : public CTEffect {
 public:
  explicit CTEffectStraightBeam(const VtgVector* pos);
  ~CTEffectStraightBeam() override;

  int32_t Update() override;
  // Five more frames: the head stays put while the tail catches up.
  int32_t OnHook6() override;
  bool IsEnd() override { return endCountdown == 0; }
  void DetachPointsIn(const void* begin, size_t size) override;

  CTEffectModel* GetModel() const { return model; }
  const VtgVector& GetHistory(int32_t i) const { return history[i]; }
  // The matrix drawn; valid once HasMatrix.
  const VtgMatrix& GetMatrix() const { return matrix; }
  bool HasMatrix() const { return hasMatrix != 0; }
  float GetLength() const { return length; }

 private:
  void Init(const VtgVector* pos);
  void PushHistory(const VtgVector& p);
  void SetColourAlpha(float a);

  CTEffectModel* model = nullptr;
  VtgVector history[5]{};
  uint8_t first = 1;
  int32_t endCountdown = -1;
  const VtgVector* pos = nullptr;
  VtgMatrix matrix{};
  uint8_t hasMatrix = 0;
  float length = 0;
};

class CTEffectBeamDest : public CTEffect {
 public:
  explicit CTEffectBeamDest(const VtgVector* pos);
  ~CTEffectBeamDest() override;

  int32_t Update() override;
  void DetachPointsIn(const void* begin, size_t size) override;

  CTEffectRing* GetRing() const { return ring; }
  int32_t GetFrame() const { return frame; }

 private:
  int32_t frame = 0;
  CTEffectRing* ring = nullptr;
  const VtgVector* pos = nullptr;
};
