// The player: the actor the pad steers, the hero in normal play and both
// fighters of a versus match. It runs its own states 100..128 on top of the
// actor base's common ones; the handlers live by concern in CTPlayer.cpp
// (creation, pre-update, hits), CTPlayer_move.cpp (control and movement),
// CTPlayer_attack*.cpp (attacks, techniques, beasts, items) and
// CTPlayer_scene*.cpp (spawn, scenes, level-ups, death).
#pragma once

#include <cstdint>

#include "actors/CTPlayerPort.h"
#include "actors/CTValObj.h"
#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

class CMPackage;
class CMPictureList;
struct VtgModelFile;
struct VtgTextureEntry;

namespace actors {

// The player's own states (the state word's values).
enum : int32_t {
  kPlayerSceneStart = 100,
  kPlayerSceneEnd = 101,
  kPlayerSpawn = 102,
  kPlayerStand = 103,
  kPlayerWalk = 104,
  kPlayerRun = 105,
  kPlayerStop = 106,
  kPlayerFall = 107,
  kPlayerChain = 108,
  kPlayerRoll = 109,
  kPlayerRecoil = 110,
  kPlayerSideStep = 111,
  kPlayerThrow = 112,
  kPlayerCharge = 113,
  kPlayerBeast = 114,
  kPlayerBeast2 = 115,
  kPlayerCatch = 116,
  kPlayerRunStop = 117,
  kPlayerPoison = 118,
  kPlayerShiver = 119,
  kPlayerContext = 120,
  kPlayerItem = 121,
  kPlayerTalkStop = 122,
  kPlayerDeath = 123,
  kPlayerRevive = 124,
  kPlayerVersusStart = 125,
  kPlayerLedgeJump = 126,
  kPlayerFinisher = 127,
  kPlayerSwordDraw = 128,
  kPlayerFirstState = 100,
  kPlayerStateCount = 29,
};

// The record's wish flags of a technique chain.
enum : uint32_t {
  AF_WISH_NEXT = 0x02000000,
  AF_WISH_SPECIAL = 0x00400000,
  AF_WISH_RELEASE = 0x00004000,
};

inline constexpr int32_t kChainEntries = 11;
inline constexpr int32_t kPlayerMotionSlots = 56;
inline constexpr uint32_t kPlayerMotionCount = 280;
inline constexpr int32_t kTechniqueMotionBase = 90;
inline constexpr int32_t kWeaponForms = 18;
inline constexpr float kMoveDeadZone = 0.4f;

// Motion slot -> motion index of the player's built-in motion table; the
// other characters' tables are derived from it at compile time.
inline constexpr uint8_t kPlayerMotionTable[kPlayerMotionSlots] = {
    17, 2,  15, 30, 4,  6,  3,  5,  11, 13, 10, 12, 18, 19, 20, 8,  9,  74, 21, 0,  0,  0,  26, 34, 35, 42, 16, 28,
    28, 23, 27, 38, 37, 24, 31, 0,  1,  14, 29, 36, 33, 25, 71, 70, 73, 72, 75, 76, 38, 37, 79, 80, 78, 77, 39, 255};
// Weapon form (the status's) -> sword number.
extern const uint8_t kWeaponFormSword[kWeaponForms];
// The element beasts' models, by element 0..4.
extern const char* const kBeastModels[5];

class CTPlayer : public CTValObj {
 public:
  // The loader passes the character code as motionPrefix, 280 motions and
  // the status id (0x80000001 for player 1, 1 for player 2). pictureChain is
  // kept for the props the states create.
  CTPlayer(VtgModelFile* model, CMPictureList* pictureChain, CMPackage* packageChain, const char* motionPrefix,
           uint32_t motionCount, uint32_t statusId);
  ~CTPlayer() override;

  using StateHandler = void (CTPlayer::*)(ActorRecord&);
  // Indexed by state - 100.
  static const StateHandler kStateTable[kPlayerStateCount];

  // Overrides of the actor base.
  void DrawOpaque(VtgPacket* packet);
  int32_t Think(ActorRecord& r) override;
  void RunClassState(ActorRecord& r) override;
  // The pre-update hook: the pad, the counters, the versus hit and the
  // status events before each state step.
  void PreUpdate(ActorRecord& r);
  int32_t CheckBattleFlag() { return inBattle && !(rec.flags & AF_SHEATHED) ? 1 : 0; }
  bool HasGuardFlag() override { return guardFlag != 0; }
  bool IsCharCodeSin() override;
  int32_t ReadMoveInput(float* turn, bool* cancel) override;
  int32_t TryRecover(ActorRecord& r) override;
  void SetDesiredYaw(float a) override { desiredYaw = a; }
  void ForgetActor(::actors::CTValObj* actor) override;
  uint32_t GetVoiceType() override;

  // Operations other subsystems call.
  void SetInputLock(uint8_t lock);
  void SetYaw(float yaw);
  float GetFacingYawFrom(const VtgVector& position) const;
  // Motion slot + 90 becomes the named motion; false when it is missing.
  bool ReplaceMotion(CMPackage* chain, const char* name, int32_t slot);
  void CatchSword();
  // Motions: the index a slot plays, whether the current motion is a slot's
  // or an index, and playing an index (rate < 0 cuts to it).
  uint32_t SlotMotion(int32_t slot) const {
    return motionTable && slot >= 0 && slot < motionSlotCount ? motionTable[slot] : 255u;
  }
  bool PlayingMotionOfSlot(int32_t slot) const { return motion.GetMotion() == SlotMotion(slot); }
  bool PlayingMotion(uint32_t index) const { return motion.GetMotion() == index; }
  using ::actors::CTValObj::PlayingMotion;
  void PlayMotion(uint32_t index, float speed, float rate, float phase, bool once);
  int32_t GetWalkMotion() override;
  // The sword prop's in-hand byte: the prop is drawn only while it is set.
  void ShowSword(bool on) { sword.shown = on ? 1 : 0; }
  bool SwordShown() const { return sword.shown != 0; }
  // The hit callback of the player's sphere (TakeHit through the actors'
  // one handler).
  static void OnHit(void* hitRecord, void* player);
  void TakeHit(void* hitRecord) override;
  // Applies a hit now: the reaction, the effects ended on a state change,
  // the quick-slot cycle unlocked and the chain state reset.
  void ApplyHit(void* hitRecord);
  // The status object's combo frames, current technique and chain step := 0.
  void ResetChainState();
  // One logic step, then the player's trace line.
  int32_t Update() override;
  void TracePlayer();

  // Control and movement (CTPlayer_move.cpp).
  int32_t ReadMoveInput();
  float TurnDesiredYaw();
  void StartMove();
  int32_t UpdateStance(ActorRecord& r);
  int32_t TryTalk(ActorRecord& r);
  void UpdateTalkMarker(ActorRecord& r);
  void UpdateLookTarget(ActorRecord& r);
  int32_t TryLedgeJump(ActorRecord& r);
  int32_t TryFall(ActorRecord& r);
  void SplashOnLanding(ActorRecord& r);
  void AddBreadcrumbs(uint8_t steps);
  // Turns the body toward yaw a by k.
  void TurnToward(float a, float k);
  // Plays the walk (below 0.5) or the run motion and enters its state.
  void StateStand(ActorRecord& r);
  void StateWalkRun(ActorRecord& r);  // 104, 105
  void StateStop(ActorRecord& r);     // 106, 117
  void StateFall(ActorRecord& r);
  void StateTalkStop(ActorRecord& r);
  void StateLedgeJump(ActorRecord& r);
  // The long-idle pose; true when it blocks moving and actions this frame.
  bool UpdateLongIdle(ActorRecord& r);
  bool IsHealthy();

  // Attacks, techniques, beasts and items (CTPlayer_attack*.cpp).
  int32_t TryActions(ActorRecord& r);
  // Technique of what stands in front (171..174, 169), -2 handled, -1 none.
  int32_t ProbeFront(ActorRecord& r);
  int32_t TryChainAttack(ActorRecord& r);
  int32_t TrySwordThrow(ActorRecord& r);
  int32_t TryCharge(ActorRecord& r);
  int32_t TryItem(ActorRecord& r);
  void SummonBeast(int32_t level, int32_t element);
  void OnBeastHit(const VtgVector& position, float radius);
  void EndEffects();
  void StartCatchPose();
  void StartRoll(ActorRecord& r);
  void ForceRoll();
  void EnterFinisher(ActorRecord& r);
  void StateChain(ActorRecord& r);
  void StateRoll(ActorRecord& r);
  void StateRecoil(ActorRecord& r);
  void StateSideStep(ActorRecord& r);
  void StateThrow(ActorRecord& r);
  void StateCharge(ActorRecord& r);
  void StateBeast(ActorRecord& r);  // 114, 115
  void StateCatch(ActorRecord& r);
  void StateContext(ActorRecord& r);
  void StateItem(ActorRecord& r);
  void StateFinisher(ActorRecord& r);

  // The fighting states' helpers (CTPlayer_attack*.cpp, CTPlayer_beast.cpp).
  // The motion hooks are virtual so a test can drive the phase by hand.
  virtual void PlayMotion(int32_t m, float speed, float rate, float phase, bool once);
  virtual int32_t CurrentMotion() { return int32_t(motion.GetMotion()); }
  virtual void SetMotionPhase(float p) { motion.SetPhase(p); }
  virtual float MotionLength(int32_t m) { return motion.GetLength(uint32_t(m)); }
  // Evaluates the pose of the motion just started; rootPrev := its root.
  virtual void RefreshPose();
  // The frame's root displacement added to the velocity.
  virtual void AddRootMotion(ActorRecord& r);
  void SetRootMode(ActorRecord& r, uint32_t mode, bool rebase);
  void PlayTechnique(int32_t technique, float speed, float rate, float phase, bool setUp);
  // The action states' common motion, with or without the root displacement.
  void ActionMotion(ActorRecord& r, bool root);
  static float YawOfDirection(float x, float z);  // the yaw facing along (x, z)
  void FinishChain(ActorRecord& r);
  void ReleaseBeastFromCharge();
  void AimThrow();
  void ThrowSword();
  void ThrowItems(int32_t item);
  void RollSplash(ActorRecord& r, const VtgVector& at);
  void EndBeast(ActorRecord& r);
  // The world position of hand 0 (left) or 1; false, out kept, without the node.
  bool HandPosition(int32_t hand, VtgVector* out);
  uint8_t chargeSoundFrames = 0;  // while the charge sound's handle is kept

  // Spawn, scenes, level-ups and death (CTPlayer_scene*.cpp).
  void UpdateStatusEvents(ActorRecord& r);
  int32_t StartSwordScene(const VtgVector& position);
  // The boss scene's hold on the player: hits pass it by for the frames
  // (the weapon record's countdown with its sphere's flag 8).
  void HoldOffHits(uint8_t frames);
  void StateSceneStart(ActorRecord& r);
  void StateSceneEnd(ActorRecord& r);
  void StateSpawn(ActorRecord& r);
  void StatePoison(ActorRecord& r);
  void StateShiver(ActorRecord& r);
  void StateDeath(ActorRecord& r);  // 123, 124
  void StateVersusStart(ActorRecord& r);
  void StateSwordDraw(ActorRecord& r);

  // The player's own fields.
  int32_t chainLength = 0;
  // A versus hit waiting for the next pre-update: the attacker's sphere, held
  // through the registry so a sphere freed meanwhile reads as none.
  void* pendingHit = nullptr;
  uint32_t dodgeCooldown = 0;
  float moveInput = 0.0f, desiredYaw = 0.0f, inputAngle = 0.0f, inputTurn = 0.0f;
  float linkPush[2] = {0, 0};
  int32_t linkPushFrame = -1;
  VtgVector breadcrumbs[4] = {};
  VtgVector moveDir{0, 0, 0, 0}, prevMoveDir{0, 0, 0, 0};
  VtgVector leftHandPos{0, 0, 0, 1}, rightHandPos{0, 0, 0, 1};
  VtgVector eventPoint{0, 0, 0, 1};
  const int32_t* chainList = nullptr;
  int32_t chainCopy[kChainEntries] = {};
  uint8_t inputLock = 0, scriptedInput = 0;
  uint16_t held = 0, pressed = 0, released = 0, repeat = 0;
  uint8_t beastTargetSet = 0, beastHitPending = 0;
  const VtgVector* beastTargetPos = nullptr;
  void* beastTarget = nullptr;
  uint16_t* beastTargetAux = nullptr;  // the counter cleared after the hit
  ::actors::CTValObj* talkPartner = nullptr;
  CMEffectHandle bladeEffects[5] = {};
  VtgTextureEntry* glowTextures[3] = {nullptr, nullptr, nullptr};
  int32_t savedState = 0;
  uint8_t freezeFrames = 0, celebrateFrames = 0, celebrateKind = 0, stanceMode = 0;
  uint8_t squareFrames = 0;
  // A model without a hand node, or a registry without a glow texture,
  // leaves -1 or null here: the states skip it.
  int8_t handNodes[2] = {-1, -1};
  int8_t beastLevel = 0, beastElement = 0;
  uint8_t talkCooldown = 0, walkFrames = 0, stanceCounter = 0, markerCounter = 0;
  uint8_t isSecondPlayer = 0, padSlot = 0, keepStatus = 0, cancelFrames = 0, guardFlag = 0;
  int8_t chainCategory = 0;
  uint8_t chainFinisherStep = 0, breadcrumbSlot = 0, breadcrumbDistance = 0;
  char charCode[4] = {0, 0, 0, 0};
  uint8_t inBattle = 0, keepSwordOut = 0, chainLocked = 0, itemBeast = 0, finisherAllowed = 0;
  // Set by a boss every frame the player stands where it may reach for
  // something (a barrier part), cleared by the boss each frame before.
  uint8_t reachPrompt = 0;
  ::actors::CTValObj* talkCandidate = nullptr;
  void* partyBeastCaller = nullptr;

  // Record bytes the player's states use as a step number and a counter.
  int8_t stateStep = 0;
  uint8_t stateTimer = 0;
  // The attack step queued for the next update (state 108).
  // The motion tables the scene states swap between.
  const uint8_t* baseMotionTable = nullptr;
  int32_t swordNo = 0;
  CMPictureList* pictureChain = nullptr;
  // What the event objects and the field services hold (SetPlayer).
  CTPlayerPort port{*this};
  uint8_t speedScale = 0;  // the motion player's speed scale on
  uint32_t* markerParticle = nullptr;  // the talk marker's flag word

 private:
  static const int32_t kDefaultChain[kChainEntries];
};

// The hit masks a player aims and strikes with.
inline uint32_t EnemyMask(const CTPlayer& p) { return p.isSecondPlayer ? 0x8Bu : 0x78u; }
inline uint32_t TargetMask(const CTPlayer& p) { return p.isSecondPlayer ? 0x100C8Bu : 0x100C58u; }
inline constexpr uint32_t kContextAttackMask = 0x100C78;

// Program-wide bytes the player keeps for other subsystems: the
// player-input-locked byte (read by the enemies) and the versus item counts.
bool PlayerInputLockByte();
void SetPlayerInputLockByte(bool locked);
extern uint8_t g_versusItemCount[2];
// Player 1 and 2 of the field (null while none).
CTPlayer* GetPlayer1();
CTPlayer* GetPlayer2();
void SetPlayers(CTPlayer* p1, CTPlayer* p2);

}  // namespace actors
