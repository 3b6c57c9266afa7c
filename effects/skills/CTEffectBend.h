// The bend (kind 151): a swirling, bulging textured grid between three pairs
// of counter-rotating panels, for scripted scenes. It never ends by itself.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTSpriteParticle;

class CTEffectBend : public EKE_Bend {
 public:
  static constexpr int32_t kPanels = 6;
  static constexpr int32_t kGrid = 6;  // the sprite index of the swirl grid
  static constexpr int32_t kSide = 20;

  explicit CTEffectBend(const VtgVector* position);
  ~CTEffectBend() override;

  int32_t Update() override;
  void SetSize(float s);
  void SetBendAmount(float value) override { SetSize(value); }
  // The swirl of every grid vertex for this frame.
  void BuildGrid();

  CTSpriteParticle* GetSprite(int32_t i) const { return sprites[i]; }
  int32_t GetFrame() const { return frame; }
  float GetSize() const { return size; }

 private:
  int32_t frame = 0;
  float size = 10;
  CTSpriteParticle* sprites[7]{};
};
