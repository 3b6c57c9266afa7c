// The thrown items and the item model a script shows in a hand: a small
// model that flies, bounces off the ground, walls and bodies, comes to rest,
// blinks and goes off; the lure instead burns for a while.
#pragma once

#include <cstdint>

#include "field/CTObj.h"
#include "field/WorldHost.h"
#include "particles/CTParticle.h"

class CMPictureList;

namespace field {

class CTThrowObj final : public CTObj {
 public:
  enum : int32_t { kItem22 = 0, kItem23 = 1, kLure = 2 };
  static constexpr uint32_t kMask = 0x74F04C00u;

  CTThrowObj(VtgModelFile* model, CMPictureList* pictures);
  ~CTThrowObj() override;

  void Start(float yaw);
  int32_t Update() override;
  void DrawOpaque(VtgPacket* packet) override;
  void DrawTranslucent(VtgPacket*) override {}

  // The bounce of a flight of speed along a contact vector: the new flight
  // vector and the measure tested for rest. A zero contact skips the bounce.
  float Bounce(const VtgVector& contact, float speed);

  uint8_t shown = 0;
  uint32_t removeFlag = 0;
  VtgVector flightVelocity{};
  int32_t restCount = 0;
  int32_t kind = 0;
  ParticleRef shadow;
  float heading = 0.0f;
  float flash = 0.0f;
  uint16_t fuse = 10;
  uint16_t blinkSum = 0;
  int8_t playerNo = -1;
  uint32_t traceId = 0;

 private:
  void Ending();
  void Move();
  void KillShadow();
};

// The items each player has in the air; the player's item use counts up.
uint8_t& ThrownItemCount(int32_t player);

}  // namespace field
