/*
 * Turns spawn records and fixed placements into enemies, barriers and chests. UpdateAll clears the
 * shared spawnGate, then runs each point's Update, which checks gate flag, kind, cooldown, live
 * limit and trigger before Spawn calls the current factory; a return of 1 makes the list delete
 * the point. Records are changed in place, and the link marks in them let one point's spawn
 * trigger the others of its group.
 */
#include "enemies/CTSpawnPoint.h"

#include <cmath>

#include "core/Trace.h"
#include "enemies/EnemyFactory.h"
#include "enemies/EnemyState.h"
#include "enemies/EnemyTrace.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "math/MathUtil.h"

namespace enemies {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi * 0.5f;

class DefaultFactory final : public EnemyFactory {
 public:
  CTObj* Create(CTSpawnPoint* point, const SpawnParams& params, const VtgVector& position, bool alerted,
                bool useCone) override {
    return CreateEnemy(point, params, position, alerted, useCone);
  }
};

DefaultFactory g_defaultFactory;
EnemyFactory* g_factory = &g_defaultFactory;

// Serials run from 0 to 7 and wrap; they stagger the cooldowns of points that share a record
// setting.
uint32_t NextSerial() {
  uint32_t& counter = GetEnemyState().spawnSerial;
  counter = (counter + 1) & 7;
  return counter;
}

// Horizontal offset from the point to the player; false without a player.
bool PlayerOffset(const VtgVector& at, float* dx, float* dz) {
  CMEnemyWorld* world = GetEnemyWorld();
  const VtgVector* p = world ? world->PlayerPosition() : nullptr;
  if (!p) return false;
  *dx = p->x - at.x;
  *dz = p->z - at.z;
  return true;
}

// The static parameters of SpawnEnemyAt: kind 0x4D, near 100, sight 150.
const uint8_t kDropParams[kSpawnParamsSize] = {0x4D, 0, 0, 0, 0, 0, 0, 0, 100, 0, 150, 0, 0, 0, 0, 0};

}  // namespace

void SetEnemyFactory(EnemyFactory* factory) { g_factory = factory ? factory : &g_defaultFactory; }
EnemyFactory* GetEnemyFactory() { return g_factory; }

CTSpawnPoint::CTSpawnPoint(uint8_t* record)
    : m_pRecord(record), m_pParams{record + kSpawnParamsOffset}, m_nSerial(NextSerial()) {
  SpawnRecordView r{record};
  m_vPosition = {r.X(), r.Y(), r.Z(), r.Yaw()};
  m_fTriggerRadius = r.TriggerRadius();
  // The mark lives in the record, so one left set would make UpdateAll trigger the group before
  // this point has spawned.
  r.SetLinkSpawned(false);
  NoteFlag(r.ExhaustFlag());
  NoteFlag(m_pParams.GateFlag());
  NoteFlag(m_pParams.FlagNumber());
}

CTSpawnPoint::CTSpawnPoint(const SpawnPlacement& placement)
    : m_pRecord(nullptr), m_pParams{placement.params}, m_vPosition(placement.position), m_nSerial(NextSerial()) {
  NoteFlag(m_pParams.GateFlag());
  NoteFlag(m_pParams.FlagNumber());
}

// Flag numbers past the defeat flags are never set and test as clear.
void CTSpawnPoint::NoteFlag(uint32_t flag) {
  if (flag < uint32_t(kDefeatFlags) || flagLogged_) return;
  // One log line per point, even when several of its flags are out of range.
  flagLogged_ = true;
  EnemyLog("spawn point at %.1f,%.1f,%.1f: flag %u is past the %d flags, ignored", double(m_vPosition.x),
           double(m_vPosition.y), double(m_vPosition.z), flag, kDefeatFlags);
}

CTObj* CTSpawnPoint::Spawn(bool alerted, bool useCone) {
  // The new yaw stays in m_vPosition, so later front-trigger tests use it too.
  if (m_pRecord && SpawnRecordView{m_pRecord}.FacePlayer())
    if (CMEnemyWorld* world = GetEnemyWorld()) m_vPosition.w = world->PlayerFacingYawFrom(m_vPosition);
  CTObj* enemy = g_factory->Create(this, m_pParams, m_vPosition, alerted, useCone);
  if (enemy && TraceOn(TraceTopic::kSpawns))
    TraceLine(TraceTopic::kSpawns, "point=%d kind=0x%02X id=%d", int(traceIndex), unsigned(m_pParams.Kind()),
              int(EnemyTraceId(enemy)));
  return enemy;
}

int32_t CTSpawnPoint::TraceState() const { return lastState_; }

int32_t CTSpawnPoint::Update() {
  lastState_ = 0;
  const uint16_t gate = m_pParams.GateFlag();
  if (gate != 0 && !IsEventFlagSet(gate)) return 0;
  lastState_ = 1;
  const uint8_t kind = m_pParams.Kind();
  CMEnemyWorld* world = GetEnemyWorld();
  if (kind == kKindBarrier) {
    // Yaw 0 gives w = -pi/2 and the direction (0, 0, -1). The yaw must be read before it is zeroed
    // in the position handed over.
    const float w = WrapAngle(-kHalfPi - m_vPosition.w);
    m_vPosition.w = 0;
    if (world) world->MakeBarrier(m_vPosition, {std::cos(w), 0, std::sin(w), 0}, m_pParams.FlagNumber());
    return 1;
  }
  if (kind == kKindChest) {
    if (world) world->MakeChest(m_vPosition, m_vPosition.w, m_pParams.NearRangeWord(), m_pParams.FlagNumber());
    return 1;
  }
  float dx = 0, dz = 0;
  const bool player = PlayerOffset(m_vPosition, &dx, &dz);
  // Without a player the distance is infinite, so the range tests below fail and no enemy is made.
  const float d = player ? std::sqrt(dx * dx + dz * dz) : INFINITY;
  // Placements and single-spawn records finish after one factory call, even if it returns null,
  // and skip cooldown, live limit and spawnGate.
  if (!m_pRecord || SpawnRecordView{m_pRecord}.SingleSpawn()) {
    if (!(d < m_pParams.SightRange() + 200.0f)) return 0;
    const bool cone = m_pRecord && SpawnRecordView{m_pRecord}.FrontTrigger();
    m_pEnemy = Spawn(false, cone);
    ++m_nSpawned;
    return 1;
  }
  SpawnRecordView r{m_pRecord};
  if (m_nCooldown != 0) {
    --m_nCooldown;
    lastState_ = 3;
    return 0;
  }
  // A full count returns before the trigger test and the ready count, so neither moves on
  // meanwhile. A limit of 0 means no limit.
  if (r.LiveLimit() != 0) {
    const int32_t live = world ? world->CountLiveEnemies(r.CountMode(), kind) : 0;
    if (live >= int32_t(r.LiveLimit())) return 0;
  }
  // Nothing here clears m_bTriggered, so one approach is enough; a player within 8 does not set
  // it.
  if (d < m_fTriggerRadius && d > 8.0f) {
    if (r.FrontTrigger()) {
      // Same yaw convention as the barrier: a player straight towards -z gives toward = 0. The
      // front is the half circle centred on the point's yaw.
      const float toward = WrapAngle(-kHalfPi - std::atan2(dz, dx));
      if (std::fabs(GetAngleDelta(m_vPosition.w, toward)) < kHalfPi) m_bTriggered = 1;
    } else {
      m_bTriggered = 1;
    }
  }
  if (!m_bTriggered) return 0;
  lastState_ = 2;
  bool exhausted = false;
  // A budget of 60 lets 60 triggered updates through and exhausts the point on the 61st without a
  // spawn. Updates spent cooling down or at the live limit are not counted.
  if (r.ReadyBudget() != 0) {
    ++m_nReadyFrames;
    if (int64_t(r.ReadyBudget()) < int64_t(m_nReadyFrames)) exhausted = true;
  }
  EnemyState& state = GetEnemyState();
  // The gate lets one triggered spawn through each time it is cleared, so points earlier in the
  // list go first.
  if (!exhausted && !state.spawnGate && d < 300.0f) {
    state.spawnGate = 1;
    m_pEnemy = Spawn(true, false);
    ++m_nSpawned;
    // A record cooldown of 30 with serial 3 gives 34 idle updates.
    m_nCooldown = uint16_t(r.Cooldown() + m_nSerial + 1);
    if (r.LinkGroup() != 0) r.SetLinkSpawned(true);
  }
  // The last permitted spawn finishes the point in the same update; a maximum of 0 means no
  // maximum.
  if (r.MaxSpawns() != 0 && m_nSpawned >= r.MaxSpawns()) exhausted = true;
  if (!exhausted) return 0;
  if (r.ExhaustFlag() != 0) TestAndSetDefeatFlag(r.ExhaustFlag());
  return 1;
}

SpawnPointList::SpawnPointList() : sentinel(new Node{nullptr, nullptr, nullptr}) {
  sentinel->next = sentinel->prev = sentinel;
}

SpawnPointList::~SpawnPointList() {
  for (Node* n = sentinel->next; n != sentinel;) {
    Node* next = n->next;
    delete n->point;
    Erase(this, n);
    n = next;
  }
  Clear(this);
  delete sentinel;
}

void SpawnPointList::Append(CTSpawnPoint* point) {
  point->traceIndex = appended_++;
  // Inserting before the sentinel puts the point at the tail, so updates run in order of
  // appending.
  Node* n = new Node{sentinel, sentinel->prev, point};
  sentinel->prev->next = n;
  sentinel->prev = n;
  ++count;
}

void SpawnPointList::Erase(SpawnPointList* list, Node* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  --list->count;
  delete node;
}

void SpawnPointList::Clear(SpawnPointList* list) {
  for (Node* n = list->sentinel->next; n != list->sentinel;) {
    Node* next = n->next;
    delete n;
    n = next;
  }
  list->sentinel->next = list->sentinel->prev = list->sentinel;
  list->count = 0;
}

void SpawnPointList::UpdateAll(SpawnPointList* list) {
  GetEnemyState().spawnGate = 0;
  for (Node* n = list->sentinel->next; n != list->sentinel;) {
    Node* next = n->next;
    CTSpawnPoint* p = n->point;
    if (p->Update() == 1) {
      delete p;
      Erase(list, n);
    } else {
      if (p->m_pRecord && SpawnRecordView{p->m_pRecord}.LinkSpawned()) TriggerLinkedPoints(list, p);
      if (TraceOn(TraceTopic::kEnemies))
        TraceLine(TraceTopic::kEnemies, "point=%d state=%d spawned=%u", int(p->traceIndex), int(p->TraceState()),
                  unsigned(p->m_nSpawned));
    }
    n = next;
  }
}

void SpawnPointList::TriggerLinkedPoints(SpawnPointList* list, CTSpawnPoint* point) {
  SpawnRecordView self{point->m_pRecord};
  const uint16_t group = self.LinkGroup();
  for (Node* n = list->sentinel->next; n != list->sentinel; n = n->next) {
    CTSpawnPoint* other = n->point;
    if (other == point || !other->m_pRecord) continue;
    SpawnRecordView r{other->m_pRecord};
    // Groups are cleared once fired, so the nonzero test keeps a repeat call with group 0 from
    // matching unlinked points.
    if (r.LinkGroup() != 0 && r.LinkGroup() == group) {
      other->m_bTriggered = 1;
      r.ClearLinkGroup();
    }
  }
  self.ClearLinkGroup();
}

// The point lasts for this one call, so the result is null when the player is absent or out of
// range.
CTObj* SpawnEnemyAt(float x, float y, float z) {
  const SpawnPlacement placement{{x, y, z, 0}, kDropParams};
  CTSpawnPoint point(placement);
  GetEnemyState().spawnGate = 0;
  point.Update();
  return point.m_pEnemy;
}

}  // namespace enemies
