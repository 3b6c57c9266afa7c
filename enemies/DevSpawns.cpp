/*
 * Keeps a list of requested spawns and turns each into an enemy through CreateEnemy. The caller
 * parses text and adds the result; placing reads the list without emptying it, so a later call
 * places the same spawns again.
 */
#include "enemies/DevSpawns.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "enemies/EnemyFactory.h"

namespace enemies {

namespace {

std::vector<DevSpawn>& Spawns() {
  static std::vector<DevSpawn> spawns;
  return spawns;
}

// Base 0 lets the prefix choose the number base, so "0x10" is 16 and "010" is 8.
bool Byte(const char* text, char** end, uint8_t* out) {
  errno = 0;
  const long v = std::strtol(text, end, 0);
  if (*end == text || errno != 0 || v < 0 || v > 255) return false;
  *out = uint8_t(v);
  return true;
}

bool Coordinate(const char* text, char** end, float* out) {
  errno = 0;
  const float v = std::strtof(text, end);
  if (*end == text || errno != 0 || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

}  // namespace

bool ParseDevSpawn(const char* text, DevSpawn* out) {
  if (!text) return false;
  DevSpawn s;
  char* p = nullptr;
  if (!Byte(text, &p, &s.kind)) return false;
  if (*p == ':' && !Byte(p + 1, &p, &s.variant)) return false;
  if (*p != '@') return false;
  float* axes[3] = {&s.at.x, &s.at.y, &s.at.z};
  const char* q = p + 1;
  for (int i = 0; i < 3; ++i) {
    if (!Coordinate(q, &p, axes[i])) return false;
    if (i < 2 && *p != ',') return false;
    q = p + 1;
  }
  // Text after the third coordinate is refused, and *out is written only once the whole text has
  // passed.
  if (*p != '\0') return false;
  *out = s;
  return true;
}

void AddDevSpawn(const DevSpawn& spawn) { Spawns().push_back(spawn); }
void ClearDevSpawns() { Spawns().clear(); }

void PlaceDevSpawns() {
  for (const DevSpawn& s : Spawns()) {
    // The sight range is split over two bytes, low one first: 44 + 1 * 256 = 300.
    const uint8_t params[kSpawnParamsSize] = {s.kind, 0, 0, 0, 0, 0, 0, 0, 200, 0, 44, 1, 0, 0, s.variant, 0};
    CreateEnemy(nullptr, SpawnParams{params}, s.at, false, false);
  }
}

}  // namespace enemies
