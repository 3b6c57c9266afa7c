// The ring-arena beast (kind 0x5C): four flippers that are targets of their
// own, each with a motion player layered over the body's pose; breaking two
// brings the body down and bares head and tail, the only places its own HP
// can be hurt. Broken flippers grow back. It walks by its root track.
#pragma once

#include <cstdint>

#include "enemies/CTLargeEnemy.h"
#include "graphics/CTMotionPlayer.h"

namespace enemies {

struct EnemyMakeArgs;

class CTBossGnb final : public CTLargeEnemy {
 public:
  enum : uint32_t {
    kSetUp = 0,
    kIdle = 1,
    kFlinch = 2,
    kWalk = 3,
    kCollapsed = 4,
    kRoar = 5,
    kTurn = 6,
    kShell = 7,
    kBite = 8,
    kTailSweep = 9,
    kStomp = 10,
    kWaterBall = 11,
    kDying = 12,
    kGone = 13,
    kStateCount = 14,
  };
  enum : int { kFlippers = 4, kHead = 4, kTail = 5, kBody = 6, kNeckBase = 7, kSpheres = 8, kExtras = 5 };
  enum : uint8_t { kIntact = 0, kFlipperFlinch = 1, kRecover = 2, kBreaking = 3, kBroken = 4, kRegrow = 6 };
  static constexpr uint16_t kWaitLimit = 15;
  static constexpr uint16_t kCollapseFrames = 720;
  static constexpr uint16_t kRegrowAfter = 901;

  CTBossGnb(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
            uint32_t motionCount);
  ~CTBossGnb() override;

  void Think() override;
  void OnHit() override;
  void UpdateExtras() override;
  int32_t ProcessHit() override;
  void ShowDamageNumber() override;
  void OverrideBones() override;
  void GetRootMotionVelocity(VtgVector* out) override;

  uint32_t StateSetUp();
  uint32_t StateIdle();
  uint32_t StateFlinch();
  uint32_t StateWalk();
  uint32_t StateCollapsed();
  uint32_t StateRoar();
  uint32_t StateTurn();
  uint32_t StateShell();
  uint32_t StateBite();
  uint32_t StateTailSweep();
  uint32_t StateStomp();
  uint32_t StateWaterBall();
  uint32_t StateDying();
  uint32_t StateGone();

  // Flips the program-wide alternation and picks the motion for the
  // flipper that broke last.
  uint32_t ChooseCollapseMotion();
  void UpdateFlippers();
  void StartWalk();
  void StartTurn();
  void StartWaterBall();
  // The root track's rotation turned about the vertical since the stored
  // reference.
  float BoneTwistAngle() const;

  float m_fWalkAngle = 0;
  void* m_aSphere[kSpheres] = {};
  int8_t m_aSphereNode[kSpheres] = {-1, -1, -1, -1, -1, -1, -1, -1};
  VtgMatrix m_aSphereMtx[kSpheres];
  VtgVector m_vBreathPoint{};
  VtgVector m_vBreathVelocity{};
  uint8_t m_bBiteDone = 0;
  uint8_t m_bCameraOn = 0;
  int8_t m_nLastHitSphere = -1;
  uint8_t m_aRehit[kSpheres] = {};
  int8_t m_aNeckTrack[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int8_t m_aTailNode[7] = {-1, -1, -1, -1, -1, -1, -1};
  CTMotionPlayer m_aFlipperPlayer[kFlippers];
  int8_t m_nRootTrack = -1;
  uint8_t m_aFlipperState[kFlippers] = {};
  int8_t m_aFlipperTrack[kFlippers][4] = {};
  VtgVector m_vRootTranslation{};
  int32_t m_nBroken = 0;
  float m_aFlipperWeight[kFlippers] = {};
  uint16_t m_aBrokenTimer[kFlippers] = {};
  CTCharStatus* m_aFlipperStatus[kFlippers] = {};
  uint8_t m_bActive = 1;
  uint16_t m_nCollapseTimer = 0;
  uint16_t m_nDamageSinceFlinch = 0;
  uint16_t m_nLastBroken = 0;
  uint16_t m_aFreeze[kFlippers] = {};
  struct DamageSlot {
    uint8_t delay = 0;
    uint16_t damage = 0;
  };
  DamageSlot m_aDamage[6];
  float m_fNeckYaw = 0, m_fNeckPitch = 0;
  VtgVector m_aMist[6] = {};
  uint16_t m_nMist = 0;

  CTMotionPlayer* m_pRootPlayer = nullptr;
  void* m_aExtra[kExtras] = {};
  VtgQuat m_qRootRef{0, 0, 0, 1};
  VtgMatrix m_mRootRot;
  uint16_t m_nStep2 = 0;
  uint16_t m_nStepCounter = 0;
  uint16_t m_nSinceDecision = 0;
  // Particles that follow points inside the beast: ended with it.
  static constexpr int kFollowers = 48;
  ParticleRef m_aFollowers[kFollowers];
  uint8_t m_nFollowNext = 0;

 private:
  void Follow(CTParticleBase* p);
  void Flags(int sphere, uint32_t set, uint32_t clear);
  bool Dead() const;
  void HoldRootPose();
  void FlinchBody(uint32_t motion, float rate);
  void RegrowAll();
  void BackToHub();
  VtgVector SphereCentre(int sphere) const;
};

CTObj* MakeBossGnb(const EnemyMakeArgs& args);

}  // namespace enemies
