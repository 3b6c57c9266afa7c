// Stand-in for the enemies' temporary spawn point and the ally it makes.
#pragma once

#include <cstdint>
#include <vector>

#include "actors/CTValObj.h"

class CMPackage;

namespace field {

// STAND-IN (enemies): a spawn point over an enemy description of its own
// (the enemy part of a placement record, its position in the first three
// floats), with no placement record behind it. Its one update spawns at once,
// as the proximity rule does: the enemy is a bare actor of the kind, until
// the enemy factory lands.
class CTTempSpawnPoint {
 public:
  CTTempSpawnPoint(const uint8_t* description, CMPackage* chain);
  ~CTTempSpawnPoint();
  CTTempSpawnPoint(const CTTempSpawnPoint&) = delete;
  CTTempSpawnPoint& operator=(const CTTempSpawnPoint&) = delete;
  void Update();
  // The enemy made, handed over (null when none).
  actors::CTValObj* TakeEnemy();

 private:
  uint8_t description_[48];
  CMPackage* chain_;
  actors::CTValObj* enemy_ = nullptr;
};

// The enemy the temporary point makes: a bare actor with the kind's status.
class CTAllyStandIn final : public actors::CTValObj {
 public:
  CTAllyStandIn(int32_t kind, CMPackage* chain);
  ~CTAllyStandIn() override;
  uint16_t parameterWord = 0;
};

}  // namespace field
