// The beams between two points their creator keeps up to date (kinds 94,
// 95, 96, 108, 111 and 122): up to six soft-edged strips whose points lag
// behind the moving ends, switched on one a frame and off one a frame when
// the beam fades. The Seiryuu style adds three path-lightning strands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTParticle;
class CTSpriteParticle;

class CTEffectBeamStrip : public CTEffect {
 public:
  static constexpr int32_t kPoints = 16;
  CTEffectBeamStrip();
  ~CTEffectBeamStrip() override;

  int32_t Update() override;
  int32_t OnHook6() override {
    fading = 1;
    return 0;
  }
  void Setup(int32_t maxLength, float r, float g, float b, float a, float widthStart, float widthEnd);
  void SetSource(float x, float y, float z) { historyA[0] = {x, y, z, 0}; }
  void SetTarget(float x, float y, float z) { historyB[0] = {x, y, z, 0}; }
  void Show(uint8_t on);
  VtgVector PointAt(int32_t i) const;

  CTSpriteParticle* GetHalf(int32_t h) const { return halves[h]; }
  int32_t GetCount() const { return count; }
  int32_t GetMaxLength() const { return maxLength; }
  bool IsVisible() const { return visible != 0; }
  const VtgVector& GetColour() const { return colour; }
  float GetWidthStart() const { return widthStart; }
  float GetWidthEnd() const { return widthEnd; }

 private:
  VtgVector historyA[kPoints]{};
  VtgVector historyB[kPoints]{};
  uint8_t fading = 0;
  int32_t count = 0;
  int32_t maxLength = 2;
  CTSpriteParticle* halves[2]{};
  VtgVector colour{1, 1, 1, 1};
  float widthStart = 1;
  float widthEnd = 1;
  uint8_t visible = 0;
};

class CTEffectBeam : public CTEffect {
 public:
  static constexpr int32_t kStrips = 6;
  static constexpr int32_t kStrands = 3;
  struct Record {
    uint8_t on = 0;
    VtgVector source{};
    VtgVector target{0, 10, 10, 0};
  };

  CTEffectBeam(const VtgVector* source, const VtgVector* target);
  // Ends its strands first: they read the follow points every frame.
  ~CTEffectBeam() override;

  int32_t Update() override;
  int32_t OnHook6() override {
    StartFade();
    return 0;
  }
  void StartFade() { fading = 1; }
  bool IsEnd() override { return fading && active == 0; }
  void DetachPointsIn(const void* begin, size_t size) override;
  void SetStyle(int32_t kind);

  CTEffectBeamStrip& GetStrip(int32_t k) { return strips[k]; }
  const Record& GetRecord(int32_t k) const { return records[k]; }
  const VtgVector& GetFollowPoint(int32_t i) const { return followPoints[i]; }
  CTParticle* GetStrand(int32_t i) const { return strands[i]; }
  int32_t GetActive() const { return active; }
  int32_t GetStripCount() const { return stripCount; }

 private:
  VtgVector followPoints[CTEffectBeamStrip::kPoints]{};
  CTEffectBeamStrip strips[kStrips];
  Record records[kStrips];
  int32_t frame = 0;
  uint8_t fading = 0;
  int32_t active = 0;
  int32_t stripCount = 1;
  uint8_t particlesOn = 0;
  const VtgVector* source = nullptr;
  const VtgVector* target = nullptr;
  CTParticle* strands[kStrands]{};
  VtgVector heldTarget{};
};
