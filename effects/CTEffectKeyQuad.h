// A textured quad animated through up to 16 keys (corners, colour, ease,
// spin, loop), and its variant that hands the keys to the sprite as a
// whole-quad transform. Owned by an effect: never listed by the manager.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTSpriteParticle;

class CTEffectKeyQuad : public CTEffect {
 public:
  static constexpr int32_t kKeys = 16;

  struct Key {
    uint8_t used = 0;
    int32_t frame = 0;
    VtgVector translation{0, 0, 0, 0};
    VtgVector rotation{0, 0, 0, 0};  // radians
    VtgVector scale{1, 1, 1, 1};
    VtgVector colour{1, 1, 1, 1};
    VtgVector cornerColours[4]{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    uint8_t easeOn = 0;
    float easeStart = 0, easeStep = 0, easeValue = 0;
    VtgVector corners[4]{};
  };

  CTEffectKeyQuad();
  ~CTEffectKeyQuad() override;

  int32_t Update() override;
  bool IsEnd() override { return finished_ != 0; }
  virtual void Play(uint8_t on);
  virtual void SetBaseCorner(int32_t i, float x, float y, float z);
  virtual void CentreCorners();

  void Reset();
  void Create(int32_t textureSet);
  void EnableSpriteFlags();
  void SetVertexPosition(int32_t i, float x, float y, float z);
  void SetVertexColor(int32_t i, float r, float g, float b, float a);
  void SetUvs(int32_t n, const float* us, const float* vs);
  void SetDrawScale(float x, float y, float z) { drawScale = {x, y, z, 0}; }
  void SetRotationX(float deg);
  void SetRotationY(float deg);
  void SetRotationZ(float deg);
  void SetQuadPosition(float x, float y, float z);
  void SetBillboard(uint8_t on);
  void SetLoop(uint8_t on, int32_t k);
  // Key setters write key k and every later key, and mark k used; a k
  // outside 0..15 changes nothing and is logged.
  void SetKeyFrame(int32_t k, int32_t frame);
  void SetKeyTranslation(int32_t k, float x, float y, float z);
  void SetKeyRotation(int32_t k, float x, float y, float z);  // degrees
  void SetKeyScale(int32_t k, float x, float y, float z);
  void SetKeyColor(int32_t k, float r, float g, float b, float a);
  void SetKeyAlpha(int32_t k, float a);
  // Key k only, and it does not mark the key used.
  void SetKeyEase(int32_t k, float start, float step);
  void SetSpin(uint8_t on, uint8_t dirX, uint8_t dirY, uint8_t dirZ, int32_t frames, float turnsX, float turnsY,
               float turnsZ);

  CTSpriteParticle* GetSprite() const { return sprite; }
  const Key& GetKey(int32_t k) const { return keys[k]; }
  uint32_t GetFrame() const { return frame; }
  const VtgVector& GetSpinAngle() const { return spinAngle; }

 protected:
  bool KeyInRange(int32_t k, const char* what) const;
  // The target key of the current frame: -1 past the last used key (last
  // then holds it, or -1 without any).
  int32_t FindTarget(int32_t* last) const;
  // One frame on: the target key, or -1 past the last used key, where a
  // looping quad starts over (last then -1) and any other finishes on it.
  int32_t StepKeys(int32_t* last);
  void AdvanceSpin();

  CTSpriteParticle* sprite = nullptr;
  uint32_t frame = 0;
  uint8_t playing = 0;
  Key keys[kKeys];
  uint8_t billboard = 0;
  VtgVector position{0, 0, 0, 0};
  VtgVector drawScale{1, 1, 1, 0};
  uint8_t cornersDirty = 1;
  VtgVector spinSpeed{0, 0, 0, 0};
  VtgVector spinAngle{0, 0, 0, 0};
  uint8_t spinOn = 0;
  uint8_t loopOn = 0;
  uint8_t loopFrame = 0;
  VtgVector baseCorners[4]{};
  VtgVector centreOffset{0, 0, 0, 0};
};

class CTEffectKeyQuadEx : public CTEffectKeyQuad {
 public:
  CTEffectKeyQuadEx() { Hook(); }
  ~CTEffectKeyQuadEx() override { Hook(); }

  int32_t Update() override;
  void Play(uint8_t on) override;
  void SetBaseCorner(int32_t i, float x, float y, float z) override;
  void CentreCorners() override;

  void SetKeyCornerColor(int32_t k, int32_t i, float r, float g, float b, float a);
  void SetKeyCornerAlpha(int32_t k, int32_t i, float a);
  // The energy wall calls it after EnableSpriteFlags; it does nothing.
  void Hook() {}

 private:
  void ApplyKey(int32_t k, float t);
};
