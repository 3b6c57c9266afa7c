// The hovering machine (kinds 0x55 and 0x56): it bobs above the ground,
// circles the player, sweeps its eye beam over the ground and launches its
// two rocket fists, which home in, explode or crash and tumble, and come
// back. Blows land on its real collision mesh; a sphere moves it.
#pragma once

#include "enemies/CTLargeEnemy.h"

namespace enemies {

class CTEnemyKyo final : public CTLargeEnemy {
 public:
  enum : uint32_t {
    kStart = 0,
    kHover = 1,
    kFlinch = 2,
    kApproach = 3,
    kFall = 4,
    kBackOff = 5,
    kDeath = 6,
    kStateCount = 7,
  };
  // The fists: attached, launch asked, separating, homing, re-attaching.
  enum : uint8_t { kAttached = 0, kLaunch = 1, kSeparate = 2, kHoming = 3, kReattach = 4 };
  static constexpr float kOrbitMax = 1.53938f;

  CTEnemyKyo(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
             uint32_t motionCount);
  ~CTEnemyKyo() override;

  void Think() override;
  void OnHit() override;
  void UpdateExtras() override;

  uint32_t StateStart();
  uint32_t StateHover();
  uint32_t StateFlinch();
  uint32_t StateApproach();
  uint32_t StateFall();
  uint32_t StateBackOff();
  uint32_t StateDeath();

  VtgVector m_vEye{}, m_vGlow1{}, m_vGlow2{}, m_vThrusterL{}, m_vThrusterR{}, m_vGlow3{};
  VtgVector m_vBeam{};
  float m_fBeamSpeed = 0, m_fBeamHeading = 0;
  uint32_t m_nFrames = 0;
  float m_fOrbit = 0;
  float m_fBob = 0;
  float m_fFallSpeed = 0;
  VtgMatrix m_mBody;
  int8_t m_aNode[5] = {-1, -1, -1, -1, -1};  // Bip01, spine, leg, left and right fist
  uint8_t m_nHitCount = 0;
  uint8_t m_bCounter = 0;
  uint8_t m_bAirborne = 0;
  uint16_t m_nBeam = 0;
  ParticleRef m_aArc[3];
  ParticleRef m_aGlow[4];
  ParticleRef m_aFistShadow[2];
  VtgVector m_aFist[2]{};  // w the fist's yaw
  float m_aSideSpeed[2] = {}, m_aRiseSpeed[2] = {}, m_aForwardSpeed[2] = {};  // forward L: the wobble phase after
  float m_fWobble = 0;
  float m_fShadowAlpha = 0;
  uint8_t m_nRocket = kAttached;
  uint16_t m_nRocketTimer = 0;
  float m_aFistYaw[2] = {};
  uint8_t m_bLaunched = 0;
  uint8_t m_bFistFrameMade = 0;
  uint8_t m_abBroken[2] = {};
  uint8_t m_abDestroyed[2] = {};
  void* m_aBody[2] = {};
  void* m_aFistSphere[2] = {};
  VtgMatrix m_aFistFrame[2];
  uint8_t m_nLaunches = 0;
  // The fists' orientation, one per object, so that kyo of different scale
  // keep their own.
  VtgMatrix m_mFistFrame;
  void* m_pMoveSphere = nullptr;
  float m_fTimer = 0;

 private:
  void Move(float heading, float speed);
  bool Alive() const;
  void Beam();
  void TrackPoints();
  void Thrusters();
  void Fists();
  void FistFlightMatrix(int side, VtgMatrix* out) const;
  void EndFist(int side, bool particle);
  void SpawnLaunchEffect(const VtgMatrix& nodeFrame, float yaw, float offset);
  void BackToHover(uint32_t motionOnly = 0);
};

CTObj* MakeEnemyKyo(const struct EnemyMakeArgs& args);

}  // namespace enemies
