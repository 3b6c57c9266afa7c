// A thunder cloud of the scenery: four bolts that strike in turn at random
// intervals and, far off, three clouds that light up faintly; near, each
// strike thunders.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"

class CTEffectKeyQuad;

class CTEffectRaiun final : public CTEffect {
 public:
  // The cloud waits at (0, -15, -100) until it is placed.
  explicit CTEffectRaiun(const VtgVector* pos);
  ~CTEffectRaiun() override;
  int32_t Update() override;

  using CTEffect::SetPosition;
  void SetPosition(float x, float y, float z);
  void SetScale(float k);
  void SetYaw(float degrees);
  void SetDistant(uint8_t on);
  void SetBoltDuration(float v) { boltDuration_ = v; }

  CTEffectKeyQuad* GetBolt(int32_t i) const { return i >= 0 && i < 4 ? bolts_[i] : nullptr; }
  CTEffectKeyQuad* GetCloud(int32_t i) const { return i >= 0 && i < 3 ? clouds_[i] : nullptr; }
  int32_t GetBoltTimer() const { return boltTimer_; }
  int32_t GetBoltIndex() const { return boltIndex_; }
  bool IsDistant() const { return distant_ != 0; }

 private:
  void Init();
  void Step();
  void Place();

  CTEffectKeyQuad* bolts_[4] = {};
  CTEffectKeyQuad* clouds_[3] = {};
  uint32_t frame_ = 0;
  float position_[3] = {};
  int32_t boltTimer_ = 0, boltIndex_ = 0, cloudTimer_ = 0, cloudIndex_ = 0;
  float scale_ = 1.0f;
  float yaw_ = 0.0f;
  float boltDuration_ = 1.0f;
  uint8_t distant_ = 0;
};
