// The fenced-arena dragon (kind 0x5F): four legs, a tail and lightning in its
// body, fighting beside its commander, a party character it brings along and
// turns against the player. The commander charges his sword when the dragon
// roars and fires up to three sweeping beams when the dragon asks for them
// with a counter move. The dragon dies first, then waits for the commander.
#pragma once

#include <cstdint>

#include "enemies/CTLargeEnemy.h"

namespace actors {
class CTPartyChar;
}

namespace enemies {

struct EnemyMakeArgs;

class CTBossRyu final : public CTLargeEnemy {
 public:
  enum : uint32_t {
    kStart = 0,
    kIdle = 1,
    kFlinch = 2,
    kWalk = 3,
    kCharge = 4,
    kTailSweep = 5,
    kLightning = 6,
    kBurst = 7,
    kRoar = 8,
    kSummon = 9,
    kNone = 10,
    kSpare = 11,
    kKnockDown = 12,
    kTurn = 13,
    kBackOff = 14,
    kDeath = 15,
    kWaitCommander = 16,
    kDescend = 17,
    kStateCount = 18,
  };
  static constexpr int kArcs = 9;
  static constexpr int kAura = 4;
  static constexpr float kArenaY = 3.62645f;

  CTBossRyu(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
            uint32_t motionCount);
  ~CTBossRyu() override;

  void Think() override;
  void OnHit() override;
  void UpdateExtras() override;
  void UpdateBossCamera() override;
  void StartCloseAttack();
  void StartWalk();
  void StartCharge();

  uint32_t StateStart();
  uint32_t StateIdle();
  uint32_t StateFlinch();
  uint32_t StateWalk();
  uint32_t StateCharge();
  uint32_t StateTailSweep();
  uint32_t StateLightning();
  uint32_t StateRoar();
  uint32_t StateSummon();
  uint32_t StateNone();
  uint32_t StateSpare();
  uint32_t StateKnockDown();
  uint32_t StateTurn();
  uint32_t StateBackOff();
  uint32_t StateDeath();
  uint32_t StateWaitCommander();
  uint32_t StateDescend();

  // The commander while it is still in the field, else null.
  actors::CTPartyChar* Commander() const;

  VtgVector m_vHead{};
  VtgVector m_vLastTail{};
  VtgVector m_aBolt[4] = {};  // A0, A1, B0, B1
  VtgVector m_vSword{};
  VtgVector m_vAim{};
  VtgMatrix m_mAim{};
  void* m_pSecondSphere = nullptr;
  ParticleRef m_aArc[kArcs];
  actors::CTPartyChar* m_pCommander = nullptr;
  int32_t m_nCommanderId = 0;  // its trace number: one made where it was is not it
  uint32_t m_nFrames = 0;
  VtgMatrix m_mBody{};
  int32_t m_nRootNode = -1, m_nHeadNode = -1;
  uint8_t m_nHitCount = 0;
  uint8_t m_bCounter = 0;
  uint8_t m_bChargeHit = 0;
  uint8_t m_bArmour = 0;
  uint8_t m_bFlareWindow = 0;
  uint8_t m_bSparkWindow = 0;
  uint8_t m_nAttackStep = 0;
  uint8_t m_nCommanderTimer = 0;
  uint8_t m_nChargeCountdown = 0;
  uint8_t m_nBoltCounter = 0;
  uint8_t m_nBeamCharges = 0;
  float m_fSweep = 0;
  uint8_t m_bSecondPhase = 0;
  uint8_t m_bBeamRequest = 0;
  float m_fCamLift = 0;
  float m_fCamPull = 0;
  ParticleRef m_aAura[kAura];
  float m_fAuraAlpha = 0;
  void* m_pBeam = nullptr;  // the world's handle of the sword beam
  uint16_t m_nRunCounter = 0;
  float m_fTimer = 0;

 private:
  void IdleReturn(float rate);
  void CommanderStep(actors::CTPartyChar& c);
  void Fire(actors::CTPartyChar& c);
  void Flare(const VtgVector& at);
  void EndBeam();
  void RootStep(const VtgVector& extra);
  void FootDust(const char* node);
  bool Alive() const;
  VtgVector PlayerSwordPoint() const;
  VtgVector TowardCamera(const VtgVector& at, float k) const;
};

CTObj* MakeBossRyu(const EnemyMakeArgs& args);

}  // namespace enemies
