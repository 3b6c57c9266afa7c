// The crawler with the burning tail (kinds 0x59 and 0x5A): it picks among
// seven attacks, jumps and pounces under its own gravity, tilts its body to
// the ground under it, spits fire and burns away on death.
#pragma once

#include "enemies/CTLargeEnemy.h"

namespace enemies {

class CTEnemySas final : public CTLargeEnemy {
 public:
  enum : uint32_t {
    kSetUp = 0,
    kIdle = 1,
    kFlinch = 2,
    kWalk = 3,
    kJumpAttack = 4,
    kCrouchStart = 5,
    kCrouchAim = 6,
    kPounce = 7,
    kBigLeap = 8,
    kTailSweep = 9,
    kTailStab = 10,
    kFireSpit = 11,
    kWindupFlinch = 12,
    kKnockDown = 13,
    kTurn = 14,
    kBackOff = 15,
    kDying = 16,
    kStateCount = 17,
  };

  CTEnemySas(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
             uint32_t motionCount);
  ~CTEnemySas() override;

  void Think() override;
  void OnHit() override;
  void UpdateExtras() override;

  uint32_t StateSetUp();
  uint32_t StateIdle();
  uint32_t StateFlinch();
  uint32_t StateWalk();
  uint32_t StateJumpAttack();
  uint32_t StateCrouchStart();
  uint32_t StateCrouchAim();
  uint32_t StatePounce();
  uint32_t StateBigLeap();
  uint32_t StateTailSweep();
  uint32_t StateTailStab();
  uint32_t StateFireSpit();
  uint32_t StateWindupFlinch();
  uint32_t StateKnockDown();
  uint32_t StateTurn();
  uint32_t StateBackOff();
  uint32_t StateDying();

  VtgVector m_vHead{};
  VtgVector m_vTailTip{};
  float m_fFallSpeed = 0;  // negative rises
  int8_t m_aLegNodes[7] = {-1, -1, -1, -1, -1, -1, -1};
  uint16_t m_nFrame = 0;
  VtgMatrix m_mHitSphere;
  int8_t m_nBipNode = -1;
  int8_t m_nHeadNode = -1;
  uint8_t m_nHitCount = 0;
  uint8_t m_bCounter = 0;
  uint8_t m_bAirborne = 0;
  uint8_t m_bAttackDone = 0;
  // The placed object's frame timer of the back off and the knock-down.
  float m_fTimer = 0;
  VtgQuat m_qTilt{0, 0, 0, 1};
  uint8_t m_nBurnCycle = 0;

 private:
  void StartTurn(float error);
  void ChooseAttack(double error);
  // The attack's motion blended in to play once, from its first step, no
  // blow landed yet.
  void StartAttack(uint32_t attack, uint32_t motion, float speed);
  void StartFireSpit();
  void StartBigLeap();
  void StartTailSweep();
  void HoldRootHeight();
  void Footstep();
  void LandingBurst();
  // The landing's burst and sound, once a leap (step 1 to 2); a heavy one
  // shakes the camera.
  void LandOnce(bool heavy);
  // The tail and fire attacks are over past 0.8 of their motion: back to idle.
  bool AttackEnded(float phase);
  // A leap's flight once it has left the ground: gravity, one blow while
  // airborne (attack `power`), and down again the landing's burst (a big one
  // shakes the camera and lets the root height go at once) and the slide to a
  // stop; true on the frame it stops.
  bool LeapFlight(float gravity, float power, bool big);
  void Tilt();
  void Contact();
  int32_t HpLeft() const;
};

CTObj* MakeEnemySas(const struct EnemyMakeArgs& args);

}  // namespace enemies
