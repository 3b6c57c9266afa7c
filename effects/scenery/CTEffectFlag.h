// Banners waving on the poles of a map, one cloth at each flag node.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"

class CTCloth;

class CTEffectFlag final : public CTEffect {
 public:
  explicit CTEffectFlag(int32_t mapNumber);
  ~CTEffectFlag() override;
  int32_t Update() override;

  // The order of map 12's node numbers; 0 past it.
  static int32_t GetNodeNumber(int32_t i);
  int32_t GetFlagCount() const { return flagCount_; }
  CTCloth* GetCloth(int32_t i) const { return i >= 0 && i < flagCount_ ? cloths_[i] : nullptr; }
  int32_t GetSoundHandle(int32_t i) const { return i >= 0 && i < 3 ? sounds_[i] : -1; }

 private:
  CTCloth** cloths_ = nullptr;
  int32_t flagCount_ = 0;
  int32_t sounds_[3] = {-1, -1, -1};
};
