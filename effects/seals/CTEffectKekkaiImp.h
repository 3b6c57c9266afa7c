// The barrier that seals a boss arena (kind 147): a translucent dome, a
// turning glow disc under it, a crackling ball at its centre, five lightning
// strands out to the gates and the energy wall below. The map's background
// places it, lights and darkens the strands, and finally dissolves and fades
// it; it never ends by itself.
#pragma once

#include <cstdint>

#include "iface/CTEffectKekkai.h"
#include "particles/CTParticle.h"
#include "vtg/VtgMath.h"

class CTEffectEnergyWall;
class CTEffectInazumaBall;
class CTEffectKeyQuad;
class CTEffectModel;

class CTEffectKekkaiImp : public CTEffectKekkai {
 public:
  static constexpr int32_t kStrands = 5;
  static constexpr int32_t kPoints = 16;

  struct Strand {
    uint8_t visible = 0;
    VtgVector end{0, 0, 0, 0};
    ParticleRef particle;
    VtgVector points[kPoints]{};
  };

  CTEffectKekkaiImp();
  ~CTEffectKekkaiImp() override;

  int32_t Update() override;
  void SetBasePosition(float x, float y, float z);
  // Parts outside 0..4 are ignored.
  void SetPartEnd(int32_t part, float x, float y, float z);
  void SetPartVisible(int32_t part, uint8_t on) override;
  void Dissolve();
  void FadeOut() override;

  // The map's gimmick asks by the names it has always used.
  void SetPosition(float x, float y, float z) override { SetBasePosition(x, y, z); }
  void SetPartPosition(int32_t part, float x, float y, float z) override { SetPartEnd(part, x, y, z); }
  void ReleaseStrands() override { Dissolve(); }

  const Strand& GetStrand(int32_t i) const { return strands_[i]; }
  CTEffectKeyQuad* GetGlow() const { return glow_; }
  CTEffectInazumaBall* GetBall() const { return ball_; }
  CTEffectEnergyWall* GetWall() const { return wall_; }
  CTEffectModel* GetDome() const { return dome_; }
  const VtgVector& GetAnchor() const { return anchor_; }
  bool IsDissolving() const { return dissolving_ != 0; }

 private:
  void Init();

  CTEffectEnergyWall* wall_ = nullptr;
  CTEffectKeyQuad* glow_ = nullptr;
  int32_t frame_ = 0;
  float centre_[3] = {};
  Strand strands_[kStrands];
  CTEffectInazumaBall* ball_ = nullptr;
  VtgVector anchor_{0, 0, 0, 0};
  int32_t strandTextures_[kStrands] = {};
  CTEffectModel* dome_ = nullptr;
  uint8_t dissolving_ = 0;
};
