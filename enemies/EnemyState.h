// What every enemy of a field shares: the live counter, the attack slots
// around the player, the attacker count, the defeat flags, the spawn
// points' serial and one-spawn-per-frame gate and the pillar boss. The field resets it when it
// is created; tests reset it for a fresh field.
#pragma once

#include <cstdint>
#include <functional>

namespace enemies {

class CTLargeEnemy;

inline constexpr int32_t kAttackSlots = 24;
inline constexpr int32_t kDefeatFlags = 512;

struct EnemyState {
  int32_t liveCount = 0;
  uint32_t attackerCount = 0;
  uint8_t slots[kAttackSlots] = {};
  uint32_t defeat[kDefeatFlags / 32] = {};
  uint32_t spawnSerial = 0;
  uint8_t spawnGate = 0;
  // The living boss of kind 0x60, whose stone pillars strike in its name;
  // its class sets it and clears it at its end.
  CTLargeEnemy* pillarBoss = nullptr;
  uint8_t collapseAlternate = 0;  // the ring beast's two collapse motions take turns
};

EnemyState& GetEnemyState();
void ResetEnemyState();

void ClearDefeatFlags();
// The old value of flag n, then n is set. Numbers outside 0..511 answer 0
// and set nothing.
int32_t TestAndSetDefeatFlag(int32_t n);

// Where the enemies' log lines go (stderr while none is set); the offline
// tools collect them.
using EnemyLogSink = std::function<void(const char* text)>;
void SetEnemyLogSink(EnemyLogSink sink);
void EnemyLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace enemies
