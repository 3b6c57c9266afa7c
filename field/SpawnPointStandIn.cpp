// STAND-IN (enemies): the temporary spawn point and the enemy it makes.
#include "field/SpawnPointStandIn.h"

#include <cstring>

#include "rules/CTCharStatus.h"

namespace field {

CTTempSpawnPoint::CTTempSpawnPoint(const uint8_t* description, CMPackage* chain) : chain_(chain) {
  // Copies all 48 bytes, so the caller's buffer must hold that many but need not outlive the
  // point.
  std::memcpy(description_, description, sizeof description_);
}

// Only an enemy that was never taken is still owned here.
CTTempSpawnPoint::~CTTempSpawnPoint() { delete enemy_; }

void CTTempSpawnPoint::Update() {
  // After TakeEnemy has cleared the pointer, another update would make a new enemy.
  if (enemy_) return;
  const int32_t kind = description_[0x20];
  if (kind < 22 || kind > 97) return;
  auto* e = new CTAllyStandIn(kind, chain_);
  float at[3];
  std::memcpy(at, description_, sizeof at);
  e->position = {at[0], at[1], at[2], 0.0f};
  e->parameterWord = 317;
  enemy_ = e;
}

actors::CTValObj* CTTempSpawnPoint::TakeEnemy() {
  actors::CTValObj* e = enemy_;
  enemy_ = nullptr;
  return e;
}

CTAllyStandIn::CTAllyStandIn(int32_t kind, CMPackage* chain) : actors::CTValObj(nullptr, chain, nullptr, 0) {
  status = new ::CTCharStatus(kind, 0);
  statusType = uint32_t(kind);
  rec.flags |= uint32_t(actors::AF_ENEMY) | actors::AF_SPAWNED;
}

CTAllyStandIn::~CTAllyStandIn() {
  delete status;
  // Cleared because the base destructor still runs after this one.
  status = nullptr;
}

}  // namespace field
