// Two sprite strips rewritten every frame along travelling sine waves: the
// rippling ground shadow (kind 139) and the shimmering moon disc (kind 140).
// Neither ends by itself.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTSpriteParticle;

class CTEffectGenbuKage : public CTEffect {
 public:
  explicit CTEffectGenbuKage(const VtgVector* position);
  ~CTEffectGenbuKage() override;

  int32_t Update() override;
  void SetPosition(const VtgVector* pos) override;
  void OnHook4(const VtgVector& offset) override;
  void OnHook5(float angle) override;

  CTSpriteParticle* GetSprite() const { return sprite; }
  int32_t GetPhase() const { return phase; }

 private:
  CTSpriteParticle* sprite = nullptr;
  int32_t phase = 0;
};

class CTEffectMoon2d : public CTEffect {
 public:
  CTEffectMoon2d();
  ~CTEffectMoon2d() override;

  int32_t Update() override;

  CTSpriteParticle* GetSprite() const { return sprite; }
  int32_t GetFrame() const { return frame; }

 private:
  CTSpriteParticle* sprite = nullptr;
  int32_t frame = 0;
};
