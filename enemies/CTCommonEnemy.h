// The ten small human-shaped enemy codes: one actor class whose sub-type
// picks the behaviour variant and whose colour index picks the palette of
// the code's textures. The actor base gives the common states, the motions,
// the sword, the hit reaction and the gauge; this class adds the fight.
#pragma once

#include <cstdint>
#include <vector>

#include "actors/CTValObj.h"
#include "enemies/EnemySense.h"

class CMPackage;
struct VtgModelFile;
struct VtgPacket;

namespace enemies {

inline constexpr int32_t kMotionMapSize = 56;
extern const uint8_t kDefaultMotionMap[kMotionMapSize];
extern const uint8_t kKsiMotionMap[kMotionMapSize];
extern const uint8_t kKboMotionMap[kMotionMapSize];
extern const uint8_t kHalMotionMap[kMotionMapSize];
extern const uint8_t kYatMotionMap[kMotionMapSize];
extern const uint8_t kArmedMotionMap[kMotionMapSize];

// Own states.
enum : int32_t {
  kStateEnterAction = 100,
  kStateLeaveAction,
  kStateBodyHit,
  kStateCombo,
  kStateChase,
  kStateStop,
  kStateRunIn,
  kStateLeapIn,
  kStateSpinIn,
  kStateSpinOut,
  kStateThrow,
  kStateClub,
  kStateJump,
};

// Record flags of the fight.
inline constexpr uint32_t AF_ENGAGED = 0x00008000, AF_SWINGING = 0x00000200;
// Body sphere flags.
inline constexpr uint32_t kBodyRecentlyHit = 0x8, kBodyGuarding = 0x800, kBodyInterrupted = 0x1000,
                          kBodyOutsideNear = 0x100000, kBodyNoGround = 0x400000;
// The attack mask of the enemies' blows: the player's side.
inline constexpr uint32_t kCommonAttackMask = 0x100C8B;

class CTCommonEnemy : public actors::CTValObj {
 public:
  using Handler = void (CTCommonEnemy::*)();

  // Null map: the default one.
  CTCommonEnemy(VtgModelFile* model, CMPackage* chain, const char* motionPrefix, uint32_t motionCount,
                const uint8_t* motionMap = nullptr);
  ~CTCommonEnemy() override;

  void Init();
  void SetupPlacement();

  // Every enemy on the "kke" motions plays them from one player.
  static void CreateSharedMotion(VtgModelFile* model, CMPackage* chain, CTCommonEnemy* loader);
  void UseSharedMotion();
  void LoadExtraMotion(CMPackage* chain, const char* name, int32_t index);

  void ApplyKkeColour();
  void ApplyKmoColour();
  void SetupHal();
  void SetupKbo();
  void DrawModel(VtgPacket* packet) override;

  // Behaviour.
  int32_t Think(actors::ActorRecord& r) override;
  void RunClassState(actors::ActorRecord&) override { UpdateCustomState(); }
  void UpdateCustomState();
  int32_t GetDecisionInterval();
  bool IsStuck();
  bool CheckDespawn();
  void StartJump();
  void StartClub();
  void AlertPack();
  void StartChase();

  // Hits, the hook before each state, the companion model.
  void TakeHit(void* attackerSphere) override { OnBodyHit(attackerSphere); }
  void OnBodyHit(void* attackerSphere);
  void PreState(actors::ActorRecord& r);
  void CreateTutProp();
  void ReleaseTutProp();
  void CreateMarkerProp() override { CreateTutProp(); }
  void ReleaseMarkerProp() override { ReleaseTutProp(); }
  void DropItems() override;

  // Seams of the motion player the tests script.
  // A negative blend cuts to the motion; a number past the motion set plays
  // nothing (the shared player's count when there is one).
  virtual void PlayMotion(int32_t m, float speed, float blend, bool once, float phase = 0.0f);
  void PlaySlot(int32_t slot, float speed, float rate, float phase, bool once) override;
  virtual float MotionLength(int32_t m) { return m >= 0 ? motion.GetLength(uint32_t(m)) : 0.0f; }
  virtual bool IsBlendDone() { return motion.IsBlendDone() != 0; }
  // The attack's windows this frame: 1 when they struck something.
  virtual int32_t RunAttackEvents(int32_t index, uint32_t mask) { return UpdateAttackWindows(index, mask); }
  // The attack's link point is reached.
  virtual bool CanChainAttack(int32_t index) { return IsPastCancelTime(index); }
  virtual bool SlowMotion();
  // Ground below the point within the mask; false without any.
  virtual bool GroundBelow(uint32_t mask, const VtgVector& from, float* y);
  void PlayRole(int32_t role, float speed, float blend, bool once);
  int32_t RoleMotion(int32_t role) const;
  bool PlayingMotionNumber(int32_t m) { return int32_t(PlayingMotion()) == m; }

  VtgVector m_vStuckPoint{0, 0, 0, 0};
  float m_fStuckDistance = 0;
  uint32_t m_nStuckChecks = 0;
  EnemySense m_cSense;
  // The eleventh entry is always -1, so a full chain still ends.
  int32_t m_aCombo[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  float m_fStrafeAngle = 0;
  float m_fWobblePhase = 0;
  float m_fLastDistance = 0;
  uint16_t m_nDefeatFlag = 0;
  uint16_t m_nAttackEventBase = 0;
  uint8_t m_bChainRequest = 0;
  uint8_t m_nSubType = 0;
  uint8_t m_bHoldUntilHit = 0;
  uint8_t m_nVariant = 0;
  uint8_t m_nAttackByte = 0;
  uint8_t m_nColour = 0;
  uint8_t m_nDissolveNode = 0;
  uint8_t m_nGuardTimer = 0;
  uint8_t m_bGuarding = 0;
  uint8_t m_nNoProgress = 0;
  uint8_t m_nTexturePair = 0;
  uint8_t m_bEntrance = 0;
  uint8_t m_bFarFromHome = 0;
  void* m_pTutProp = nullptr;

  // The actor values the class keeps beside the base's.
  const uint8_t* m_pMotionMap = nullptr;
  const uint8_t* m_pArmedMotionMap = nullptr;
  VtgVector m_vHome{0, 0, 0, 0};
  uint8_t m_nGroup = 0;
  uint8_t m_bSwordFlag = 0;  // dissolves into grains and breaks its sword off
  uint8_t m_bActionMode = 0;
  uint8_t m_nComboStep = 0;  // also the entrances' countdown
  uint8_t m_nAttackHit = 0;
  int16_t m_nDroppedShield = -1, m_nDroppedSword = -1;
  float m_fSpinSpeed = 0;
  uint16_t m_nOffScreen = 0;
  uint8_t m_nQuickHits = 0;
  uint32_t m_nLastHitFrame = 0;
  VtgVector m_vPrevWeapon{0, 0, 0, -1};
  uint8_t m_nKind = 0;
  int16_t m_nBodyNode = -1;

 private:
  void InitBodyHit();
  void StateEnterAction();
  void StateLeaveAction();
  void StateCombo();
  void StateChase();
  void StateStop();
  void StateRunIn();
  void StateLeapIn();
  void StateSpinIn();
  void StateSpinOut();
  void StateThrow();
  void StateClub();
  void StateJump();
  void EndGuard();
  void Turn(float goalYaw, float rate);
  void TurnTowardHeading(float heading, float rate) { Turn(-1.5707964f - heading, rate); }
  void TurnTowardTarget(float rate);
  void BackToIdle();
  void GlideWithCollision(bool rootMotion);
  void Footsteps();
  void SpawnLeaf();
  void SpawnLandingDust();
  void BreakOff(int16_t node, const char* model, int32_t mode, const VtgVector& velocity, const VtgVector& spin);
  void ThrowBomb(const VtgVector& at, float yaw, const VtgVector& velocity, int32_t mode);
  bool WeaponPoint(VtgVector* out);
  void StartGroupEntrance();
  static const Handler kHandlers[13];
};

// Every live common enemy, in the order made.
const std::vector<CTCommonEnemy*>& LiveCommonEnemies();
void RegisterLiveCommonEnemy(CTCommonEnemy* enemy, bool live);

// The field's start: the colour caches, the kmo slots and the companion model.
void ResetEnemyColourCache();
void ReleaseEnemySharedMotion();
// The palettes written so far are kept; false when the texture or the data
// is missing.
bool ApplyEnemyActPalette(const char* textureName, const char* actName);
// Tests watch the palette writes; null puts the real writer back.
using ActPaletteWriter = bool (*)(const char* textureName, const char* actName);
void SetActPaletteWriter(ActPaletteWriter writer);

// The colour caches as the class reads them (255: none).
struct CommonColourCache {
  uint8_t kke = 255, hal = 255, kbo = 255, kmoPair[2] = {255, 255};
  uint32_t kmoNextPair = 0, kmoBoundPair = 0xFFFFFFFF;
  int32_t kmoSlots[4] = {-1, -1, -1, -1};
  uint8_t tob = 0;
  void* tutModel = nullptr;
};
CommonColourCache& GetCommonColourCache();

// The common kinds' makers into the factory.
void RegisterCommonEnemyKinds();

}  // namespace enemies
