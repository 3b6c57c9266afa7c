// The sleeping beast (kind 0x5E): four-legged, it sleeps until the player
// comes near, then roars, charges with skids and turns, swipes with either
// paw and spits a bursting glob. Four spheres on its bones take the blows
// for one record; it runs its own camera.
#pragma once

#include <cstdint>

#include "enemies/CTLargeEnemy.h"

namespace enemies {

struct EnemyMakeArgs;

class CTBossBya final : public CTLargeEnemy {
 public:
  enum : uint32_t {
    kSetUp = 0,
    kIdle = 1,
    kFlinch = 2,
    kAsleep = 3,
    kRun = 4,
    kSwipe = 5,
    kRoar = 6,
    kSpit = 7,
    kDying = 8,
    kGone = 9,
    kStateCount = 10,
  };
  enum : int { kHead = 0, kNeck = 1, kSpine = 2, kRoot = 3, kParts = 4 };
  static constexpr float kWakeRange = 150.0f;

  CTBossBya(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
            uint32_t motionCount);
  ~CTBossBya() override;

  void Think() override;
  void OnHit() override;
  void UpdateExtras() override;
  // A struck part hands its blow to the own record.
  int32_t ProcessHit() override;
  void OverrideBones() override;
  void UpdateBossCamera() override;

  uint32_t StateSetUp();
  uint32_t StateIdle();
  uint32_t StateFlinch();
  uint32_t StateAsleep();
  uint32_t StateRun();
  uint32_t StateSwipe();
  uint32_t StateRoar();
  uint32_t StateSpit();
  uint32_t StateDying();
  uint32_t StateGone();

  void StartRun(float speed);
  void StartSwipe();
  void StartRoar();
  void StartSpit();
  void OnPartHit(int part);
  void MoveWithParts(const VtgVector& displacement);

  float m_fHeadYaw = 0;
  float m_fFallSpeed = 0;
  VtgMatrix m_aPart[kParts];
  int8_t m_aPartNode[kParts] = {-1, -1, -1, -1};
  void* m_aSphere[kParts] = {};
  uint16_t m_nSkidAfter = 20;
  uint8_t m_nLastAction = 0;
  uint8_t m_nHitCount = 0;
  uint8_t m_nCooldown = 0;
  int8_t m_nNeckTrack = -1, m_nHeadTrack = -1;
  uint8_t m_bCounter = 0;
  float m_fCamDist = 60.0f;
  float m_fCamRate = 0.03f;
  uint8_t m_bCameraOn = 0;

  int8_t m_aFeet[4] = {-1, -1, -1, -1};  // left toe, right toe, left hand, right hand
  uint16_t m_nStepCounter = 0;
  uint16_t m_nOffAngle = 0;
  uint16_t m_nSinceDecision = 0;
  uint8_t m_bSpat = 0;
  uint8_t m_bSkidding = 0;
  uint8_t m_bFaded = 0;
  VtgQuat m_qTilt{0, 0, 0, 1};
  VtgVector m_vEye{};  // the camera's eye, eased toward the wanted point
  VtgVector m_vLook{};
  VtgVector m_vWanted{};

 private:
  void PartFlags(uint32_t set, uint32_t clear);
  bool Dead() const;
  void Stop();
  void GroundAndTilt();
  void Dust(int foot);
};

CTObj* MakeBossBya(const EnemyMakeArgs& args);

}  // namespace enemies
