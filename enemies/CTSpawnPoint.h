// Spawn points: each waits for its gate flag, the player's approach, its
// cooldown and the live count, then has the factory make one enemy. The
// field keeps them in its SpawnPointList and runs UpdateAll once a step.
#pragma once

#include <cstdint>

#include "enemies/SpawnParams.h"
#include "vtg/VtgMath.h"

class CTObj;

namespace enemies {

class CTSpawnPoint;

// Makes the enemy of a point; the default one is CreateEnemy. Tests and the
// offline runner put a recording one in its place.
class EnemyFactory {
 public:
  virtual ~EnemyFactory() = default;
  virtual CTObj* Create(CTSpawnPoint* point, const SpawnParams& params, const VtgVector& position, bool alerted,
                        bool useCone) = 0;
};
// Null puts CreateEnemy back.
void SetEnemyFactory(EnemyFactory* factory);
EnemyFactory* GetEnemyFactory();

// A spawn point made from static data: a position (w the yaw) and the
// 16 bytes of its parameters.
struct SpawnPlacement {
  VtgVector position;
  const uint8_t* params;
};

class CTSpawnPoint {
 public:
  // Over a record of the loaded spawn table, which it changes in place.
  explicit CTSpawnPoint(uint8_t* record);
  explicit CTSpawnPoint(const SpawnPlacement& placement);
  CTSpawnPoint(const CTSpawnPoint&) = delete;
  CTSpawnPoint& operator=(const CTSpawnPoint&) = delete;

  // 1 once the point is finished (its list deletes it).
  int32_t Update();

  // What the trace shows of a point: 0 waiting for its gate, 1 for the
  // player, 2 triggered, 3 cooling down.
  int32_t TraceState() const;

  uint8_t* m_pRecord;
  SpawnParams m_pParams;
  VtgVector m_vPosition;
  float m_fTriggerRadius = 0;
  uint32_t m_nReadyFrames = 0;
  uint32_t m_nSpawned = 0;
  uint16_t m_nCooldown = 0;
  uint8_t m_bTriggered = 0;
  CTObj* m_pEnemy = nullptr;
  uint32_t m_nSerial;
  int32_t traceIndex = -1;  // its place in its list's order of appending

 private:
  CTObj* Spawn(bool alerted, bool useCone);
  void NoteFlag(uint32_t flag);
  bool flagLogged_ = false;
  int32_t lastState_ = 1;
};

// A counted circular list with a sentinel node, in the field's list shape.
class SpawnPointList {
 public:
  struct Node {
    Node* next;
    Node* prev;
    CTSpawnPoint* point;
  };
  SpawnPointList();
  ~SpawnPointList();
  SpawnPointList(const SpawnPointList&) = delete;
  SpawnPointList& operator=(const SpawnPointList&) = delete;

  // Appends; the list owns the point from then on.
  void Append(CTSpawnPoint* point);
  static void UpdateAll(SpawnPointList* list);
  static void TriggerLinkedPoints(SpawnPointList* list, CTSpawnPoint* point);
  // Unlinks and frees the node; the point is the caller's.
  static void Erase(SpawnPointList* list, Node* node);
  // Frees every node (not the points).
  static void Clear(SpawnPointList* list);

  uint32_t count = 0;
  Node* sentinel;

 private:
  int32_t appended_ = 0;
};

// One enemy of kind 0x4D at the point, when the player is within 350.
CTObj* SpawnEnemyAt(float x, float y, float z);

}  // namespace enemies
