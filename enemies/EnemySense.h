// How an enemy senses its target and decides: distances, bands, the way
// home, and the two decisions that share out the 24 attack slots around the
// player and the number of enemies attacking at once.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

class CTObj;

namespace enemies {

inline constexpr uint32_t kSenseGroundMask = 0x74F04C00;

struct EnemySense {
  float m_fScale = 1.0f;
  uint16_t m_nTimer = 29;  // counts only while alerted
  uint16_t m_nInterval = 30;
  uint16_t m_nReslotOdds = 2;
  int8_t m_nSlot = -1;
  uint8_t m_nMaxAttackers = 3;
  uint8_t m_bSlotHeld = 0;
  uint8_t m_bAttacking = 0;
  uint8_t m_bAlwaysAttack = 0;
  uint8_t m_bAlerted = 0;
  uint8_t m_bUseCone = 0;
  uint8_t m_bFarReach = 0;
  float m_fSightRange = 200.0f;
  float m_fNearRange = 200.0f;
  VtgVector* m_pSelf = nullptr;  // w the facing yaw
  CTObj* m_pTarget = nullptr;
};

// Decisions.
enum : int32_t { kSenseNothing = 0, kSenseMove = 1, kSenseAttack = 2, kSenseNoticed = 3 };

float SenseDistance(const EnemySense& sense);
float SenseAngle(const EnemySense& sense);
int32_t SenseBand(const EnemySense& sense);
int32_t SenseNeedsHome(const EnemySense& sense, const VtgVector& home);
int32_t SenseTowardTarget(const EnemySense& sense, const VtgVector& point);
void SenseSlotPoint(const EnemySense& sense, int32_t slot, VtgVector* out);
int32_t SenseHeldSlotPoint(const EnemySense& sense, VtgVector* out);
float SenseHeldSlotDistance(const EnemySense& sense);
int32_t SenseHeldSlotReachable(const EnemySense& sense);
int32_t SenseTargetUnhittable(const EnemySense& sense);
int32_t SenseAcquireSlot(EnemySense& sense);
void SenseReleaseSlot(EnemySense& sense);
int32_t SenseDecide(EnemySense& sense);
int32_t SenseDecideRange(EnemySense& sense, float range);

// The preferred slots by sector, tried in order.
extern const int8_t kSenseSectorSlots[8][8];

}  // namespace enemies
