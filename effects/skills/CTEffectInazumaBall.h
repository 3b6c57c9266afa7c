// The lightning ball (kind 127): sixteen jagged bolts leaving an anchor in
// random directions, each sweeping slowly and re-aimed every 30 to 59
// frames, round a trembling camera-facing glow. The barrier builds one of
// its own and moves it with SetAnchor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTSpriteParticle;

// One bolt: seven points from startDist to endDist along the rotated y axis,
// re-jittered every frame, drawn as a 2 x 7 strip. Lives inside the ball.
class CTEffectInazumaBolt : public CTEffect {
 public:
  CTEffectInazumaBolt();
  ~CTEffectInazumaBolt() override;

  int32_t Update() override;
  void Init();
  // Angles in degrees, each brought into -180..180.
  void SetParams(float ax, float ay, float az, float startDist, float endDist, float halfWidth);
  void SetAnchor(float x, float y, float z) { anchor = {x, y, z, 0}; }
  void BuildPoints();
  void WritePoints();
  void WritePoint(int32_t i, const VtgVector& dir);

  CTSpriteParticle* GetSprite() const { return sprite; }
  const float* GetAngles() const { return angles; }
  float GetStartDist() const { return startDist; }
  float GetEndDist() const { return endDist; }
  float GetHalfWidth() const { return halfWidth; }
  const VtgVector& GetStart() const { return start; }
  const VtgVector& GetEnd() const { return end; }
  const VtgVector& GetPoint(int32_t i) const { return points[i]; }

 private:
  CTSpriteParticle* sprite = nullptr;
  float angles[3]{};
  float startDist = 0;
  float endDist = 0;
  float halfWidth = 0;
  VtgVector anchor{};
  VtgVector start{};
  VtgVector end{};
  VtgVector points[7]{};
};

class CTEffectInazumaBall : public CTEffect {
 public:
  struct BoltAnim {
    int32_t frame = 0;
    int32_t period = 0;
    float startDist = 0;
    float endDist = 0;
    int32_t angleFrom[3]{};
    int32_t angleTo[3]{};
    float width = 0;
  };

  // SetAnchor writes into the creator's vector. Null: the ball keeps its
  // own anchor at the origin.
  explicit CTEffectInazumaBall(VtgVector* anchor);
  // A vector the ball only reads (the manager's position): SetAnchor moves
  // the ball onto its own copy instead of writing into it.
  explicit CTEffectInazumaBall(const VtgVector* anchor);
  ~CTEffectInazumaBall() override;

  int32_t Update() override;
  void DetachPointsIn(const void* begin, size_t size) override;
  // Style 112 makes the glow.
  void SetStyle(int32_t style);
  void SetRadius(float r);
  void SetAnchor(float x, float y, float z);
  void RandomizeBolt(int32_t k);
  void UpdateGlow();

  static constexpr int32_t kBolts = 16;
  CTEffectInazumaBolt& GetBolt(int32_t k) { return bolts[k].bolt; }
  const BoltAnim& GetAnim(int32_t k) const { return bolts[k].anim; }
  CTSpriteParticle* GetGlow() const { return glow; }
  float GetRadius() const { return radius; }
  bool IsStyled() const { return styled != 0; }

 private:
  struct Bolt {
    CTEffectInazumaBolt bolt;
    BoltAnim anim;
  };
  void Construct();

  // Destroyed from the last to the first, as members are.
  Bolt bolts[kBolts];
  CTSpriteParticle* glow = nullptr;
  float radius = 10;
  const VtgVector* anchor = nullptr;
  VtgVector* writable = nullptr;  // the anchor when SetAnchor may write into it
  uint8_t styled = 0;
};
