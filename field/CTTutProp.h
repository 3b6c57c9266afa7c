// The overlay a common enemy wears: a model on the enemy's skeleton, posed
// like the enemy and faded in and dissolved by it.
#pragma once

#include <cstdint>

#include "field/CTObj.h"

class CTMotionPlayer;

namespace field {

// What the overlay asks of the enemy that wears it. The enemies answer it;
// the overlay keeps its host by reference.
class CTTutHost {
 public:
  virtual ~CTTutHost() = default;
  virtual float GetFadeGlow() = 0;
  virtual float GetBrightness() = 0;
  virtual const VtgMatrix* GetWorldMatrix() = 0;
  // The prop's node matrices from the host's current pose through the prop's
  // own track-to-node map, then its node world matrices.
  virtual void Pose(CTMotionPlayer* prop, const VtgModelFile* model) = 0;

  RefLinks links;
};

class CTTutProp final : public CTObj {
 public:
  explicit CTTutProp(VtgModelFile* model);

  int32_t Update() override;
  void DrawOpaque(VtgPacket* packet) override;
  void DrawTranslucent(VtgPacket*) override {}

  uint32_t removeWord = 0;
  CTRef<CTTutHost> host;
};

}  // namespace field
