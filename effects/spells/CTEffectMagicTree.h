// The tree spell (kinds 40 to 42): thunder balls with crackling sparks,
// lightning strikes round the caster, and a cage of balls joined by links.
#pragma once

#include <vector>

#include "effects/spells/SpellFrame.h"
#include "particles/CTParticle.h"

class CTSpriteParticle;

class CTEffectMagicTree final : public CTEffectMagic {
 public:
  static constexpr int kBalls = 10, kLinks = 20, kStrikes = 8;

  CTEffectMagicTree(const VtgMatrix* owner, uint8_t level);
  ~CTEffectMagicTree() override;
  int32_t Update() override;

  const VtgVector& Ball(int i) const { return balls_[i]; }
  size_t SparkCount() const { return sparks_.size(); }
  CTParticleBase* Spark(size_t i) const { return sparks_[i].Get(); }
  CTParticleBase* Link(int i) const { return links_[i].Get(); }
  int32_t LinkCount() const { return linkCount_; }
  CTSpriteParticle* Strike(int slot) const { return strikes_[slot]; }
  bool HasStrikeSpark(int slot) const { return strikeSparks_[slot].effect != nullptr; }
  uint16_t Phase() const { return phase_; }

 private:
  using State = int32_t (CTEffectMagicTree::*)();
  void Start();
  int32_t StateL1();
  int32_t StateL2();
  int32_t StateL3();
  void PlaceCageBall(int i);
  void SpawnSpark(int i);
  void AgeSparks();
  void LinkBalls(int a, int b);
  int FindFreeStrike() const;
  void CreateStrike(int slot);
  void UpdateStrike(int slot);
  void StopStrikeSpark(int slot);
  void KillStrike(int slot);
  void Cleanup();

  uint32_t frame_ = 0;
  State state_ = nullptr;
  alignas(16) VtgVector balls_[kBalls] = {};
  // Particles the particle manager may end on its own: kept by reference.
  std::vector<ParticleRef> sparks_;
  std::vector<int32_t> sparkAges_;
  ParticleRef links_[kLinks];
  int32_t linkCount_ = 0;
  CTSpriteParticle* strikes_[kStrikes] = {};
  CMEffectHandle strikeSparks_[kStrikes];
  int32_t strikeTimers_[kStrikes] = {};
  int32_t strikeWait_ = 30;
  int32_t strikeCount_ = 0;
  float strikeAngle_ = 0.0f;
};
