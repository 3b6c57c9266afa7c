// The enemy factory: the kind byte of a spawn point's parameters picks the
// class, the model and its pack, the motions and the sound banks. Classes
// register a maker for their kinds; a kind without one creates nothing and
// says so once.
#pragma once

#include <cstdint>

#include "enemies/SpawnParams.h"
#include "vtg/VtgMath.h"

class CTObj;

namespace enemies {

class CTSpawnPoint;

struct EnemyKindInfo {
  const char* className = nullptr;  // null: the kind makes nothing
  char model[24] = {};              // empty: nothing is loaded
  char pack[24] = {};               // under "mapdata/char/"
  const char* motionPrefix = nullptr;
  int32_t motionCount = 0;
  bool swordStylePack = false;  // also needs "mapdata/char/kke_mpac.lzs"
  bool common = false;
  bool bossList = false;
  uint16_t banks[5] = {};
  int32_t bankCount = 0;
  float preScale = 1.0f;  // before the general 0.1
};

// The table's row for the kind (the variant picks sas's model).
EnemyKindInfo GetEnemyKindInfo(uint8_t kind, uint8_t variant, int32_t map = 0);

// 0..4: the colour index of a common kind.
int32_t GetColourIndexOfKind(uint8_t kind);
// The element the kind takes from its variant, -1 when it keeps its own.
int32_t ElementOfKind(uint8_t kind, uint8_t variant);
// Every axis of a new enemy's scale: 0.1 x its x scale.
inline float GeneralScale(float scaleX) { return 0.1f * scaleX; }

struct EnemyMakeArgs {
  CTSpawnPoint* point;
  SpawnParams params;
  const EnemyKindInfo* info;
  void* model;
  VtgVector position;  // w the yaw
  bool alerted;
  bool useCone;
  int32_t element;  // -1: the kind's own
};
// A maker builds and sets up its enemy from the arguments, or answers null.
using EnemyMaker = CTObj* (*)(const EnemyMakeArgs& args);
void RegisterEnemyKind(uint8_t kind, EnemyMaker maker);
// Forgets every maker and every kind already logged.
void ResetEnemyKinds();

// The kind's model, its pack loaded under the power lock first when the
// chain lacks it; null when still missing.
void* EnsureEnemyResources(uint8_t kind, uint8_t variant);

// The new enemy, handed to the field, or null.
CTObj* CreateEnemy(CTSpawnPoint* point, const SpawnParams& params, const VtgVector& position, bool alerted,
                   bool useCone);

}  // namespace enemies
