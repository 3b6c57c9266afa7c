// The element beast (kind 0x60): it fights inside its arena's five-part
// barrier. While an element is active it takes no damage; the sword drawn
// from that element's part opens a window in which the element can be worn
// down. Five breaks make it mortal.
#pragma once

#include <cstdint>

#include "enemies/CTLargeEnemy.h"
#include "math/CTPointChain.h"
#include "vtg/VtgMath.h"

class CTEffect;
class CTEffectBankouKekkai;
struct VtgChunk;

namespace enemies {

// What the boss asks of the player and of the field's scene settings. The
// field's own answers unless a test binds a recording one in its place.
class BankouStage {
 public:
  virtual ~BankouStage() = default;
  virtual bool PlayerAlive() = 0;
  virtual bool BattleCheck() = 0;
  virtual void SetBattleByte(int32_t which, uint8_t on) = 0;
  virtual void SetReachPrompt(uint8_t on) = 0;
  // True when the player starts reaching for the point.
  virtual bool ReachFor(const VtgVector& point) = 0;
  virtual void TakeSword(const char* model) = 0;
  virtual void LockInput(uint8_t on) = 0;
  virtual void FacePlayerTo(float yaw) = 0;
  virtual void PlayPlayerMotion(const char* name, int32_t mode, float blend) = 0;
  virtual bool PlayerMotionEnded() = 0;
  virtual void SetPlayerIdle() = 0;
  // The weapon record's countdown byte and its hit record's flag 8.
  virtual void HoldWeapon() = 0;
  // The field lights at their base values x s; the ambient level.
  virtual void ScaleLights(float s) = 0;
  virtual void SetAmbient(float level) = 0;
  virtual void SetScreenFilter(float target, float rate, int32_t kind) = 0;
  virtual void SetFilterTarget(float target) = 0;
  virtual void SetFilterParameter(float value) = 0;
  virtual void SetFilterSortKey(float key) = 0;
  virtual float FilterLevel() = 0;
  // The arena shown in place of the normal map, or the normal map back.
  virtual void ShowArena(bool on) = 0;
  // The field's objects the boss makes: the sword shown at a part, a stone
  // pillar rising by itself, and the shaken screen centre.
  virtual CTObj* MakeSwordProp(const char* model, const VtgVector& at) = 0;
  virtual void RemoveSwordProp(CTObj* prop) = 0;
  virtual void RaisePillar(const VtgVector& at, const VtgVector& scale) = 0;
  virtual void SetScreenCentreY(float y) = 0;
  // The player's side of the scenes and the camera: the second input-lock
  // byte (the scene drives the player), and the field camera's position
  // the boss camera may pull home (null without a camera).
  virtual void SetSecondInputLock(uint8_t on) = 0;
  virtual VtgVector* CameraPosition() = 0;

  // The field's side of the arena: the filter pass forced for the frame,
  // and the model of map background object 3 (its floor scrolls).
  virtual void ForceFilterPass() = 0;
  virtual VtgModelFile* ArenaModel() = 0;
  // The sword prop standing at a barrier part while its sword is taken:
  // false while there is none; where it stands.
  static bool FindSwordProp(VtgVector* at);
};
void BindBankouStage(BankouStage* stage);  // null: the field's own
BankouStage& GetBankouStage();
BankouStage& FieldBankouStage();

class CTBossBankou final : public CTLargeEnemy {
 public:
  static constexpr int32_t kElements = 5;
  static constexpr int32_t kMortal = 5;
  static constexpr uint8_t kAllBroken = 31;
  static constexpr int32_t kArenaMap = 29;
  static constexpr float kArenaFloor = 19.11f;

  enum State : uint32_t {
    kInit, kFaceTarget, kStagger, kDeath, kDead, kOpeningScene, kElementScene,
    kDashStart, kDash, kDashEnd, kElementAttack, kBite, kRoar, kStateCount
  };

  CTBossBankou(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const VtgVector& at);
  ~CTBossBankou() override;

  void Think() override;
  void OnHit() override;
  void UpdateExtras() override;
  void UpdateBossCamera() override;
  int32_t ProcessHit() override;

  // A blow received by part sphere 0..2 (the calves never take one).
  void OnPartHit(int32_t index);
  void SetElement(int32_t e);
  int32_t PickUnbrokenElement() const;
  static const char* GetPartSwordName(int32_t part);
  float GetHomeDistance() const;
  float GetHomeAngle() const;
  void CancelElementAttack();

  uint32_t StateInit();
  uint32_t StateFaceTarget();
  uint32_t StateStagger();
  uint32_t StateDeath();
  uint32_t StateDead();
  uint32_t StateOpeningScene();
  uint32_t StateElementScene();
  uint32_t StateDashStart();
  uint32_t StateDash();
  uint32_t StateDashEnd();
  uint32_t StateElementAttack();
  uint32_t StateBite();
  uint32_t StateRoar();

  // The element table: barrier part, attack motion.
  static int32_t PartOfElement(int32_t e);
  static uint32_t AttackMotion(int32_t e);
  static VtgVector ElementColour(int32_t e);

  // The barrier, or null off the arena map (the cycle is then skipped).
  CTEffectBankouKekkai* Barrier() const { return m_pBarrier; }
  void SetBarrier(CTEffectBankouKekkai* b) { m_pBarrier = b; }

  void* m_apPart[5] = {};
  uint8_t m_bAttacking = 0;
  int8_t m_nElement = -1;
  int8_t m_nActivePart = -1;
  float m_fLightFade = 0;
  uint8_t m_nBarrierPhase = 0;
  uint8_t m_nBrokenMask = 0;
  uint8_t m_nAttackElement = kMortal;
  uint8_t m_aPartState[5] = {};
  uint16_t m_nBarrierTimer = 0;
  uint16_t m_nSceneWait = 0;
  uint32_t m_nFrame = 0;
  uint8_t m_bBreakSparks = 0;
  float m_fScenePulse = 0;
  uint8_t m_nPulseStep = 0;
  VtgVector m_vMouth{}, m_vMouthSmooth{};
  VtgVector m_vRightHand{}, m_vLeftHand{};
  CTEffect* m_pLeftFire = nullptr;
  CTEffect* m_pRightFire = nullptr;
  VtgVector m_vAttack{};
  ParticleRef m_pBeam;
  ParticleRef m_pArenaGlow;
  VtgVector m_vImpact{};
  uint8_t m_nPillars = 0;
  float m_fPillarBlend = 0;
  float m_fShake = 0;
  uint8_t m_bMouthStarted = 0;
  uint8_t m_bCameraActive = 0;
  uint8_t m_bRunToTarget = 0;
  uint8_t m_nNearestPart = 0;
  float m_fNearestDistance = 99999.0f;
  uint8_t m_nSwordTimer = 0;
  uint8_t m_nAttackRotation = 0;
  uint8_t m_nHitDone = 0;
  uint8_t m_bGlowEnd = 0, m_bRayEnd = 0;
  uint8_t m_bRoarSound = 0;
  float m_afWave[4] = {};
  VtgVector m_aRayTop[10]{}, m_aRayGround[10]{};
  uint8_t m_aRayFound[10] = {};
  int32_t m_aNode[5] = {-1, -1, -1, -1, -1};  // root, head, left and right upper arm, tail
  int32_t m_nLeftHand = -1, m_nRightHand = -1;
  VtgMatrix m_mHead;
  // The ribbons A..D over their bones ("Bip ponny A1".."D7"); a ribbon with
  // a node missing stays off.
  CTPointChain m_aRibbon[4];
  VtgVector m_aAnchor[4]{};
  int32_t m_aRibbonNode[4][8] = {};
  uint8_t m_aRibbonOn[4] = {};
  VtgVector m_aRibbonA[8]{}, m_aRibbonB[8]{};

 private:
  void BarrierCycle();
  void ChooseAttack();
  void StandardTurn();
  void NearestPart();
  void SetPart(int32_t part, int32_t s);
  float SceneRoar();
  void SceneBegin();
  bool SceneRoarRises(float phase);
  void SceneFilterIn();
  void SceneCommon(bool opening);
  bool SceneStep(bool opening);
  void EndAttackWithMotion();
  void Rays();
  void Pillars();
  void InitRibbons();
  void UpdateRibbons(float floorY);
  void FindArenaLayer();
  void ScrollArena();

  CTEffectBankouKekkai* m_pBarrier = nullptr;
  CTObj* m_apSword[5] = {};
  VtgVector m_aSwordAt[5]{};

 public:
  // The sword prop of a part, null while there is none.
  const CTObj* SwordProp(int32_t part) const { return part >= 0 && part < 5 ? m_apSword[part] : nullptr; }
  const VtgVector& SwordPropAt(int32_t part) const { return m_aSwordAt[part >= 0 && part < 5 ? part : 0]; }
  // The arena floor's material and layer 0 (map 29), its UV offset (the
  // layer reads a copy in guest memory), and the layer's own offset data
  // given back when the boss goes.
  VtgChunk* m_pArenaMaterial = nullptr;
  VtgChunk* m_pArenaLayer = nullptr;
  VtgVector m_vArenaScroll{};
  VtgVector* m_pArenaUv = nullptr;
  void* m_pArenaUvData = nullptr;
};

// The live boss, or null.
CTBossBankou* GetLiveBankou();
void RegisterBankou();

}  // namespace enemies
