// A reward lying in the field: it falls, bounces four times, rests glinting
// and sparkling, and is collected into the nearer character's possessions, or
// fades out after its resting time unless it is kept.
#pragma once

#include <cstdint>

#include "field/CTObj.h"

namespace field {

class CTPickupItem final : public CTObj {
 public:
  enum : int32_t { kFalling = 0, kResting = 1, kVanishing = 2, kCollected = 10 };
  static constexpr uint32_t kGroundMask = 0x75F05C00u;

  explicit CTPickupItem(VtgModelFile* model);

  int32_t Update() override;
  void DrawOpaque(VtgPacket* packet) override;
  void DrawTranslucent(VtgPacket* packet) override;

  uint32_t finished = 0;
  uint32_t itemNo = 0;
  VtgVector dropVelocity{};
  float glow = 0.0f;
  float groundY = 0.0f;  // the spawn height until a ground query hits
  int32_t frameCount = 0;
  int32_t count = 1;
  uint8_t keep = 0;
  uint16_t flagNo = 0;
  uint32_t traceId = 0;

 private:
  void Draw(VtgPacket* packet);
  void Sparkle();
  void TestCollection();
  void Take();
  bool groundSet_ = false;
};

// At most one pickup sound in any four steps: the field counts it down.
uint8_t& PickupSoundCooldown();

}  // namespace field
