// Fires of the scenery: the flame spring out of the ground and the camp
// and tent fires.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTSpriteParticle;

class CTEffectFlameSpring final : public CTEffect {
 public:
  // Without a position the spring of the lava pool, with its sparks.
  explicit CTEffectFlameSpring(const VtgVector* position);
  ~CTEffectFlameSpring() override;
  int32_t Update() override;

  CTSpriteParticle* GetSprite() const { return sprite_; }
  int32_t GetSoundHandle() const { return sound_; }
  bool HasLightSlot() const { return lightSlot_; }

 private:
  struct Light {
    float position[4];
    float colour[4];
  };
  CTSpriteParticle* sprite_ = nullptr;
  int32_t picture_ = 188;
  int32_t framesPerPicture_ = 2;
  int32_t frame_ = 0;
  Light light_{};
  int32_t sound_ = 0;
  bool lightSlot_ = false;
};

class CTEffectFire final : public CTEffect {
 public:
  CTEffectFire(const VtgVector* position, uint8_t tent);
  ~CTEffectFire() override;
  int32_t Update() override;

 private:
  int32_t sound_ = 0;
  VtgVector position_{0.0f, 0.0f, 0.0f, 1.0f};
  uint8_t tent_ = 0;
};
