/*
 * Works out an enemy's next step from where it and its target stand. SenseDecide and
 * SenseDecideRange both begin with Notice, which raises the alert and holds decisions back until
 * the timer reaches the interval, and both end in AttackIfAllowed. SenseDecide also moves the
 * enemy between slots: the taken marks live in the shared enemy state, while m_nSlot and
 * m_bSlotHeld record its own claim. m_pSelf and m_pTarget must be set before distances or angles
 * are asked for. Nothing here resets the timer, so the pause returns only when a caller sets it
 * back.
 */
#include "enemies/EnemySense.h"

#include <algorithm>
#include <cmath>

#include "core/Random.h"
#include "enemies/EnemyState.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CTObj.h"
#include "math/MathUtil.h"

namespace enemies {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi * 0.5f;

const VtgVector& Target(const EnemySense& s) { return *s.m_pTarget->GetPosition(); }

float Horizontal(const VtgVector& a, const VtgVector& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The ground a slot stands on, when there is one not more than 15 above.
bool SlotStandable(const EnemySense& s, const VtgVector& point) {
  CMEnemyWorld* world = GetEnemyWorld();
  float groundY = 0;
  if (!world || !world->GroundAt(kSenseGroundMask, point, &groundY)) return false;
  return groundY >= s.m_pSelf->y - 15.0f;
}

// Steps 1 to 3 of both decisions: -1 to go on, else the answer.
int32_t Notice(EnemySense& s) {
  // With the defaults of 29 and 30, the first call after noticing counts to 30 and goes straight
  // on to a decision.
  if (!s.m_bAlerted) {
    bool inCone = true;
    if (s.m_bUseCone) {
      // Turns the atan2 angle into a yaw, where 0 faces -z: a target straight along -z has angle
      // -pi/2 and gives 0. The cone is a quarter turn to either side.
      const float toward = WrapAngle(-kHalfPi - SenseAngle(s));
      inCone = std::fabs(GetAngleDelta(s.m_pSelf->w, toward)) < kHalfPi;
    }
    if (SenseDistance(s) < s.m_fSightRange && inCone) {
      s.m_bAlerted = 1;
      return kSenseNoticed;
    }
  } else {
    ++s.m_nTimer;
  }
  return s.m_nTimer < s.m_nInterval ? kSenseNothing : -1;
}

int32_t AttackIfAllowed(const EnemySense& s) {
  return GetEnemyState().attackerCount < s.m_nMaxAttackers || s.m_bAlwaysAttack ? kSenseAttack : kSenseNothing;
}

}  // namespace

// Row n serves an enemy on slot n's side of the target: three inner slots come first, then five
// outer ones.
const int8_t kSenseSectorSlots[8][8] = {
    {1, 7, 0, 8, 9, 23, 10, 22},   {2, 0, 1, 10, 11, 9, 12, 8},   {3, 1, 2, 12, 13, 11, 14, 10},
    {4, 2, 3, 14, 15, 13, 16, 12}, {5, 3, 4, 16, 17, 15, 18, 14}, {6, 4, 5, 18, 19, 17, 20, 16},
    {7, 5, 6, 20, 21, 19, 22, 18}, {0, 6, 7, 22, 23, 21, 8, 20},
};

float SenseDistance(const EnemySense& s) { return Horizontal(*s.m_pSelf, Target(s)); }

float SenseAngle(const EnemySense& s) {
  const VtgVector& t = Target(s);
  return std::atan2(t.z - s.m_pSelf->z, t.x - s.m_pSelf->x);
}

int32_t SenseBand(const EnemySense& s) {
  const float d = SenseDistance(s);
  if (d < 0) return 3;
  if (d < 18.0f * s.m_fScale) return 0;
  if (d < 36.0f * s.m_fScale) return 1;
  if (d < 52.0f * s.m_fScale) return 2;
  return 3;
}

// With sight 300 and near 200, home must be over 140 away and the target over 300.
int32_t SenseNeedsHome(const EnemySense& s, const VtgVector& home) {
  const float m = std::min(s.m_fSightRange, s.m_fNearRange);
  return Horizontal(*s.m_pSelf, home) > 0.7f * m && SenseDistance(s) > 1.5f * m ? 1 : 0;
}

int32_t SenseTowardTarget(const EnemySense& s, const VtgVector& point) {
  if (Horizontal(*s.m_pSelf, point) < s.m_fNearRange) return 1;
  const float toPoint = std::atan2(point.z - s.m_pSelf->z, point.x - s.m_pSelf->x);
  return std::fabs(GetAngleDelta(toPoint, SenseAngle(s))) < kHalfPi ? 1 : 0;
}

void SenseSlotPoint(const EnemySense& s, int32_t slot, VtgVector* out) {
  const VtgVector& t = Target(s);
  float angle, radius;
  // Inner slots are 45 degrees apart and outer ones 22.5, so slots 2 and 12 lie in the same
  // direction.
  if (slot < 8) {
    angle = float(slot) * 2.0f * kPi * 0.125f;
    radius = 18.0f * s.m_fScale;
  } else {
    angle = float(slot - 8) * 2.0f * kPi * 0.0625f;
    radius = 36.0f * s.m_fScale;
  }
  *out = {t.x + std::cos(angle) * radius, t.y, t.z + std::sin(angle) * radius, 1.0f};
}

int32_t SenseHeldSlotPoint(const EnemySense& s, VtgVector* out) {
  if (!s.m_bSlotHeld) return 0;
  SenseSlotPoint(s, s.m_nSlot, out);
  return 1;
}

float SenseHeldSlotDistance(const EnemySense& s) {
  VtgVector p;
  if (!SenseHeldSlotPoint(s, &p)) return -1.0f;
  return Horizontal(*s.m_pSelf, p);
}

int32_t SenseHeldSlotReachable(const EnemySense& s) {
  VtgVector p;
  if (!SenseHeldSlotPoint(s, &p)) return 0;
  // Probes from a height based on the enemy's own, not the target's as SenseAcquireSlot does.
  p.y = s.m_pSelf->y - 20.0f;
  return SlotStandable(s, p) ? 1 : 0;
}

int32_t SenseTargetUnhittable(const EnemySense& s) {
  CMEnemyWorld* world = GetEnemyWorld();
  return world && world->TargetUnhittable(s.m_pTarget) ? 1 : 0;
}

int32_t SenseAcquireSlot(EnemySense& s) {
  if (s.m_bSlotHeld) return -1;
  const float a = SenseAngle(s);
  // The half-sector shift centres the sectors on the inner slots, and & 7 folds the top end back:
  // an angle of pi gives 8.5, cut to 8, so sector 0.
  const int32_t sector = int32_t((a + kPi + kPi / 8.0f) * 4.0f / kPi) & 7;
  uint8_t* table = GetEnemyState().slots;
  // When GetRandom(4) gives 0 the search starts at column 3 and tries just the outer slots.
  for (int32_t column = GetRandom(4) == 0 ? 3 : 0; column < 8; ++column) {
    const int32_t slot = kSenseSectorSlots[sector][column];
    VtgVector p;
    SenseSlotPoint(s, slot, &p);
    if (table[slot] == 0 && SlotStandable(s, p)) {
      table[slot] = 1;
      s.m_bSlotHeld = 1;
      s.m_nSlot = int8_t(slot);
      return slot;
    }
  }
  return -1;
}

void SenseReleaseSlot(EnemySense& s) {
  if (!s.m_bSlotHeld) return;
  // m_nSlot indexes the shared table, so the mark is cleared before the number is forgotten.
  GetEnemyState().slots[s.m_nSlot] = 0;
  s.m_nSlot = -1;
  s.m_bSlotHeld = 0;
}

int32_t SenseDecide(EnemySense& s) {
  if (const int32_t early = Notice(s); early >= 0) return early;
  if (s.m_bSlotHeld) {
    if (GetRandom(s.m_nReslotOdds) != 0 || SenseHeldSlotDistance(s) > 12.0f * s.m_fScale) {
      const int32_t held = s.m_nSlot;
      // Released first because SenseAcquireSlot refuses while a slot is held. Getting the same
      // slot back means no move; getting none falls through to the attack test without a slot.
      SenseReleaseSlot(s);
      const int32_t slot = SenseAcquireSlot(s);
      if (slot >= 0) return slot != held ? kSenseMove : kSenseNothing;
    }
  } else if (SenseAcquireSlot(s) >= 0) {
    return kSenseMove;
  }
  // The 12 added below is not scaled: at scale 1 the limit is 30, or 48 with m_bFarReach.
  const float reach = s.m_bFarReach ? 36.0f : 18.0f;
  if (!(SenseDistance(s) < reach * s.m_fScale + 12.0f)) return kSenseNothing;
  return AttackIfAllowed(s);
}

int32_t SenseDecideRange(EnemySense& s, float range) {
  if (const int32_t early = Notice(s); early >= 0) return early;
  const float d = SenseDistance(s);
  // Uses no slots. At scale 1 and range 50, a distance of 60 moves, 40 does nothing and 20 may
  // attack.
  if (d > range) return kSenseMove;
  if (!(d < 18.0f * s.m_fScale + 12.0f)) return kSenseNothing;
  return AttackIfAllowed(s);
}

}  // namespace enemies
