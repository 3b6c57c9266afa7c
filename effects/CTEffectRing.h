// A flat textured ring round a centre, its radii, lift and colour animated
// through three keys. Owned by an effect: never listed by the manager.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTSpriteParticle;

class CTEffectRing : public CTEffect {
 public:
  struct Key {
    VtgVector colour{0, 0, 0, 0};
    int32_t frame = 0;
    float radiusA = 0, radiusB = 0, height = 0;
  };

  CTEffectRing() { Init(); }
  ~CTEffectRing() override;

  int32_t Update() override;
  bool IsEnd() override { return finished_ != 0; }

  void Init();
  void Create(int32_t textureSet, uint8_t radialUv);
  // k outside 0..2 changes nothing and is logged.
  void SetKey(int32_t k, int32_t frame, float radiusA, float radiusB, float height, float r, float g, float b, float a);
  void SetCentre(float x, float y, float z) { centre = {x, y, z, 0}; }
  void SetUvFlicker(uint8_t on) { uvFlicker = on; }
  void SetRingUvs(uint32_t start);
  void BuildRadialUvTable();
  void BuildRing(const VtgVector& colour, float radiusA, float radiusB, float height);

  CTSpriteParticle* GetSprite() const { return sprite; }
  int32_t GetFrame() const { return frame; }

 private:
  CTSpriteParticle* sprite = nullptr;
  int32_t frame = 0;
  // Zeroed: a ring nobody keys stays invisible and ends at once.
  Key keys[3]{};
  VtgVector centre{0, 0, 0, 0};
  uint8_t radialUv = 0;
  uint8_t uvFlicker = 0;
  float uTable[16]{}, vTable[16]{};
};
