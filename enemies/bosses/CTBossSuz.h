// The fire bird (kind 0x5B): it flies banked circles over its round arena
// through one flight routine, swoops, stamps, throws fireballs and screeches;
// brought down by the heavy blow it walks a while and takes off again. Its
// tail of fire feathers follows a point chain, and its shadow is rendered
// each drawn frame into a small target the floor particle multiplies in.
#pragma once

#include <cstdint>

#include "enemies/CTLargeEnemy.h"
#include "math/CTPointChain.h"

struct VtgChunk;
struct VtgTextureEntry;
class CMEnemyWorld;

namespace enemies {

struct EnemyMakeArgs;

class CTBossSuz final : public CTLargeEnemy {
 public:
  enum : uint32_t {
    kInit = 0,
    kHover,
    kAwaitFight,
    kAwaitCircling,
    kFlyAwayStomp,
    kFlyAwaySwoopA,
    kFlyAwayCircle,
    kStompRun,
    kCircle,
    kSwoopA,
    kSwoopB,
    kScreech,
    kSettle,
    kEmpty13,
    kFireballs,
    kDown,
    kReturnToCentre,
    kFall,
    kLevelOut,
    kGrounded,
    kWalk,
    kTakeOff,
    kClimb,
    kTurn,
    kEmpty24,
    kDying,
    kDead,
    kStateCount
  };
  static constexpr int kFeatherBones = 16;
  static constexpr int kChainPoints = 7;
  static constexpr int kHistory = 6;

  CTBossSuz(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
            uint32_t motionCount);
  ~CTBossSuz() override;

  void Think() override;
  void OnHit() override;
  void UpdateExtras() override;
  int32_t GetExtraIndex() override { return m_nHeadNode; }
  void UpdateBossCamera() override;

  // The body sphere's blow (state 0 installs it).
  void OnBodyHit();
  void DrawShadow(VtgPacket* packet);
  void Fly(int32_t mode, float heightOffset);
  uint32_t FlyAwayCore();
  float PushHeading(float delta);
  float PushPitch(float delta);
  void SplashAt(const VtgVector& at);

  uint32_t StateInit();
  uint32_t StateHover();
  uint32_t StateAwaitFight();
  uint32_t StateAwaitCircling();
  uint32_t StateFlyAwaySwoopA();
  uint32_t StateFlyAwayCircle();
  uint32_t StateStompRun();
  uint32_t StateCircle();
  uint32_t StateSwoopA();
  uint32_t StateSwoopB();
  uint32_t StateScreech();
  uint32_t StateSettle();
  uint32_t StateEmpty();
  uint32_t StateFireballs();
  uint32_t StateDown();
  uint32_t StateReturnToCentre();
  uint32_t StateFall();
  uint32_t StateLevelOut();
  uint32_t StateGrounded();
  uint32_t StateWalk();
  uint32_t StateTakeOff();
  uint32_t StateClimb();
  uint32_t StateTurn();
  uint32_t StateDying();

  // The shadow's strength this drawn frame (1 none, 0.5 a full opaque bird);
  // also fades the shadow in while the floor particle shows.
  float AdvanceShadowStrength();
  // Lets the last shield sphere stay where the body point last was.
  void EndShieldFollow();

  float m_fTimer = 0;  // the state timer
  uint32_t m_nDownTimer = 0;
  VtgChunk* m_pFireMaterial = nullptr;
  VtgChunk* m_pFireLayer = nullptr;
  VtgVector m_vScroll{};
  float m_aTargetColour[4] = {1, 1, 1, 1};
  float m_aFireColour[4] = {1, 1, 1, 1};
  uint32_t m_nAttackCount = 0;
  float m_fShadowFade = 0;
  VtgVector m_vHead{};
  VtgMatrix m_aFeatherRest[kFeatherBones];
  VtgVector m_vChainAnchor{0, 0, 0, 1};
  VtgModelFile* m_pShadowModel = nullptr;
  float m_aHeading[kHistory] = {};
  float m_aPitch[kHistory] = {};
  float m_fVerticalSpeed = 0;
  float m_fPitchRate = 0;
  VtgMatrix m_mBody;
  // The last shield sphere follows the body point through this link, ended
  // by the world that made it.
  void* m_pShieldLink = nullptr;
  CMEnemyWorld* m_pShieldWorld = nullptr;
  int8_t m_nRootNode = -1;
  int8_t m_nHeadNode = -1;
  uint8_t m_nSparkRequest = 0;
  uint8_t m_bRear = 0;
  uint8_t m_bDive = 0;
  uint8_t m_bWalk = 0;
  uint8_t m_bDowned = 0;
  VtgVector m_vDiveEnd{}, m_vDiveStart{};
  float m_fDiveAngle = 0;
  float m_fRearAngle = 0;
  float m_fCircleOffset = 0;
  float m_fCircleStep = 0;
  float m_fRollRate = 0;
  float m_fLastRootHeight = 0;
  float m_fRiseFactor = 0.1f;
  float m_fPullSpeed = 0;
  uint32_t m_nFrame = 0;
  CTPointChain m_cChain;
  VtgVector m_vVelocity{};
  const VtgTextureEntry* m_pFirePicture = nullptr;
  uint32_t m_aFireClut[16] = {};
  // The attitude Fly gives the body; the world matrix is made from these.
  float m_fPitch = 0;
  float m_fRoll = 0;
  int8_t m_aFeatherNodes[kFeatherBones];
  int8_t m_aHandNodes[2] = {-1, -1};     // right, left
  int8_t m_aForeArmNodes[2] = {-1, -1};  // right, left
  int8_t m_aFootNodes[2] = {-1, -1};     // right, left
  int8_t m_nFeatherAnchor = -1;
  VtgVector m_aTip[2]{};  // the fireball tip of each hand as last worked out
  // Times the fire colour table was written (tests, the benchmark).
  uint32_t m_nClutWrites = 0;

 private:
  void SetBattle(bool second);
  void StartTakeOff();
  void Guard(uint16_t frames);
  void SetTarget(float r, float g, float b, float a);
  void HitFlags(uint32_t set, uint32_t clear);
  void Ring(int32_t count);
  void PullTowardCentre();
  VtgVector PlayerPos() const;
  float RootTrackHeight() const;
};

// The shadow target: 128 x 128 at 5-6-5 in video memory.
inline constexpr uint32_t kSuzShadowVram = 0x174000;
inline constexpr int32_t kSuzShadowSize = 128;
// The main colour buffer a list built now draws into when it runs.
uint32_t SuzMainDrawBuffer();

// The live bird (null when none): the field's draw hook renders through it.
CTBossSuz* GetBossSuz();
// The field's draw hook while a bird lives.
void DrawSuzShadowHook(VtgPacket* packet);
// The bird's cruise speed, shared by every bird (and reset by tests).
float& SuzCruiseSpeed();

CTObj* MakeBossSuz(const EnemyMakeArgs& args);
void RegisterBossSuz();

}  // namespace enemies
