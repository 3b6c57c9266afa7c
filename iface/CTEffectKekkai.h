// The barrier effect (kind 147): five parts around a centre, each shown,
// hidden and placed on its own; the map's gimmick drives it.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"

class CTEffectKekkai : public CTEffect {
 public:
  using CTEffect::SetPosition;
  virtual void SetPosition(float x, float y, float z) = 0;
  virtual void SetPartVisible(int32_t part, uint8_t visible) = 0;
  virtual void SetPartPosition(int32_t part, float x, float y, float z) = 0;
  virtual void ReleaseStrands() = 0;
  virtual void FadeOut() = 0;
};
