// Stand-in for the enemy subsystem's spawn point: records what it is given.
#pragma once

#include <cstdint>
#include <vector>

namespace field {

struct SpawnPointMade {
  uint8_t* record;
  float x, y, z, yaw, radius;
  uint8_t kind;
  uint8_t serial;  // 0..7, wrapping program-wide
};

class CTSpawnPoint {
 public:
  // Copies the position, yaw and radius, clears the record's spawned-once bit.
  explicit CTSpawnPoint(uint8_t* record);
  static std::vector<SpawnPointMade>& Made();
  static void ResetStandIn();
};

}  // namespace field
