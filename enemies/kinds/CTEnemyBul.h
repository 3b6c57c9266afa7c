// The four-footed beast (kind 0x4B): it stands its ground, follows the
// player with its head, and winds up and rushes head first, raising dust at
// every footfall. Four spheres on its bones take the blows for one record.
#pragma once

#include "enemies/CTLargeEnemy.h"

namespace enemies {

class CTEnemyBul final : public CTLargeEnemy {
 public:
  enum : uint32_t {
    kStart = 0,
    kIdle = 1,
    kFlinch = 2,
    kTurn = 3,
    kWalkToGoal = 4,
    kRush = 5,
    kBite = 6,
    kAction = 7,
    kDeath = 8,
    kStateCount = 9,
  };
  enum : int { kHead = 0, kNeck = 1, kSpine = 2, kRoot = 3, kParts = 4 };

  CTEnemyBul(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
             uint32_t motionCount);
  ~CTEnemyBul() override;

  void Think() override;
  void OnHit() override;
  void UpdateExtras() override;
  void OverrideBones() override;
  // A struck part sphere hands its blow to the body's record at once.
  int32_t ProcessHit() override;

  uint32_t StateStart();
  uint32_t StateIdle();
  uint32_t StateFlinch();
  uint32_t StateTurn();
  uint32_t StateWalkToGoal();
  uint32_t StateRush();
  uint32_t StateBite();
  uint32_t StateAction();
  uint32_t StateDeath();

  // The ground under the point (from 15 above it); false for none.
  bool GroundHeightAt(uint32_t mask, const VtgVector& point, float* height) const;

  float m_fNeckYaw = 0;
  float m_fFallSpeed = 0;
  VtgMatrix m_aFrame[kParts];  // head, neck, spine, root
  int8_t m_aPartNode[kParts] = {-1, -1, -1, -1};
  void* m_aPart[kParts] = {};
  uint8_t m_nHitCount = 0;
  uint8_t m_nCooldown = 0;
  int8_t m_nNeckTrack = -1;
  uint8_t m_nFoot = 0;
  int8_t m_aFootNode[4] = {-1, -1, -1, -1};
  uint16_t m_nRun = 0;  // frames of the run

 private:
  void Move(float heading, float speed);
  void PartFlags(uint32_t set, uint32_t clear);
  void BackToIdle();
  bool Hold(VtgVector* point) const;
  VtgVector LookPoint() const;
  void FootDust();
};

CTObj* MakeEnemyBul(const struct EnemyMakeArgs& args);

}  // namespace enemies
