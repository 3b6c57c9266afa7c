// The bankou arena's five-part barrier (kind 150): each part, one per
// guardian, runs its own state 5..12 as the boss switches it, from an orb of
// the arena model spinning in place to a crystal that fades in and grows.
// And the boss's falling fire (kind 387), which bursts where it strikes.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CTEffectModel;

class CTEffectBankouKekkai : public CTEffect {
 public:
  static constexpr int32_t kParts = 5;

  CTEffectBankouKekkai();
  ~CTEffectBankouKekkai() override;

  int32_t Update() override;
  // A part outside 0..4 changes nothing (logged); a state outside 5..12 is
  // only recorded.
  void SetPartState(int32_t part, int32_t state);
  // The translation of the part's node matrix; null outside 0..4.
  VtgVector* GetPartPosition(int32_t part);

  int32_t GetPartStateValue(int32_t part) const { return state_[part]; }
  int32_t GetStateFrame(int32_t part) const { return stateFrame_[part]; }
  CTEffectModel* GetCrystal(int32_t part) const { return crystals_[part]; }
  VtgMatrix* GetNodeMatrix(int32_t part) const { return nodeMatrix_[part]; }
  int32_t GetLoopSound() const { return loopSound_; }

 private:
  void RunHandler(int32_t part);
  void Spin(int32_t part);
  void Rotations(int32_t part);
  void Releases(int32_t part);
  void Circles(int32_t part);
  void Bursts(int32_t part);
  void Crystal(int32_t part);
  void Leave(int32_t part);
  void StopLoopSound();
  void Create(int32_t kind, int32_t part);
  void StopKind(int32_t kind);

  CTEffectModel* crystals_[kParts] = {};
  float spinSpeed_[kParts] = {};
  int32_t state_[kParts] = {};
  int32_t stateFrame_[kParts] = {};
  VtgMatrix* nodeMatrix_[kParts] = {};
  // The state whose per-frame routine runs (0: none yet): a state outside
  // 5..12 keeps the one before it.
  int32_t handler_[kParts] = {};
  int32_t loopSound_ = -1;
  // What a part stands on while the arena model is missing.
  VtgMatrix own_[kParts];
};

class CTEffectBanSuzakuFireApp : public CTEffect {
 public:
  explicit CTEffectBanSuzakuFireApp(const VtgVector* position);
  ~CTEffectBanSuzakuFireApp() override;

  int32_t Update() override;
  void DetachPointsIn(const void* begin, size_t size) override;

 private:
  const VtgVector* position_ = nullptr;
  CMEffectHandle approach_;
};
