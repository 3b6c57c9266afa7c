// The actor base: every human-like figure of the field. It moves through the
// field's hit registry (iface/CMActorHits.h), plays its motions, turns its
// head toward a look target and holds its sword.
#pragma once

#include <cstdint>
#include <memory>

#include "actors/CTSwordStyle.h"
#include "actors/CTActorLinks.h"
#include "actors/CTWeaponModel.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CTValObj.h"
#include "particles/CTParticle.h"
#include "rules/AttackTable.h"
#include "vtg/VtgMath.h"

class CTCharStatus;
struct VtgModelFile;
struct VtgChunk;
struct VtgPacket;

namespace actors {

enum : uint32_t {
  AF_REMOVE = 0x00000001,
  AF_PLAYER = 0x00000002,
  AF_SPAWNED = 0x00000004,
  AF_NO_GROUND = 0x00001000,
  AF_NO_WALLS = 0x00002000,
  AF_NO_CULL = 0x00040000,
  AF_CULLED = 0x00100000,
  AF_IN_WATER = 0x00200000,
  AF_ROOT_PINNED = 0x10000000,
  AF_AIRBORNE = 0x40000000,
  AF_LANDED = 0x80000000,
};

// Query masks of a move.
enum : uint32_t {
  kMaskBase = 0xF4FF7FFF,
  kMaskSweepOthers = 0xF4FF7BFF,
  kMaskPlayerExtra = 0x00008000,
  kMaskPlayerExitsClosed = 0x0200C000,
  kMaskWater = 0x01004000,
  kMaskShade = 0x08004000,
};

inline constexpr uint32_t kSphereNoPush = 0x00100000;
inline constexpr uint32_t kSurfacePuddle = 3, kSurfaceWall = 6;

// The field's projection of a world point to the screen (centred on 0, z
// the depth); false while no field is there to ask.
using ScreenProjector = bool (*)(const VtgVector& world, VtgVector* screen);
void SetScreenProjector(ScreenProjector projector);

struct ActorRecord {
  uint32_t flags = 0;
  uint32_t frame = 0;
  int32_t state = 1;
  float speed = 0.0f;
  VtgVector velocity{0, 0, 0, 0};
  float moveYaw = 0.0f;
  float waterLevel = 0.0f;
  uint8_t airFrames = 0;
  uint8_t surfaceType = 0;
  VtgVector rootPos{0, 0, 0, 1};
  VtgVector headPos{0, 0, 0, 1};
  VtgQuat headQuat{0, 0, 0, 1};
  VtgQuat neckQuat{0, 0, 0, 1};
  const VtgVector* lookTarget = nullptr;
  float lookBack = 0.0f;
  int16_t headNode = -1, headTrack = -1, neckTrack = -1, handNode = -1;
  // The common states' part (actors/CTValObj_states.cpp).
  const VtgVector* target = nullptr;  // a point, or the route's points
  float maxSpeed = 1.0f;
  uint8_t hitStop = 0, hitFlag8Timer = 0, stateCounter = 0;
  VtgVector leftFootPos{0, 0, 0, 1}, rightFootPos{0, 0, 0, 1};
};

// Actor flags of the common states.
enum : uint32_t {
  AF_INIT_PENDING = 0x00000008,
  AF_MENU_MODEL = 0x00000040,
  AF_ENEMY = 0x00000020,
  AF_ROUTE = 0x00004000,
  AF_EYE_SCROLL = 0x00020000,
  AF_SHEATHED = 0x00080000,
  AF_EVENT_SWORD = 0x01000000,
  AF_LANDING_DONE = 0x04000000,
  AF_REBASE_ROOT = 0x08000000,
  AF_ROOT_MODE = 0x30000000,
};

class CTValObj : public ::CTValObj {
 public:
  // model and its package chain for the motions; prefix names them
  // "<prefix>NNN.vtm" (null: no motions).
  CTValObj(VtgModelFile* model, CMPackage* chain, const char* motionPrefix, uint32_t motionCount);
  ~CTValObj() override;
  CTValObj(const CTValObj&) = delete;
  CTValObj& operator=(const CTValObj&) = delete;

  // One logic step; 1 once the actor asks to be removed.
  virtual int32_t Update();
  void DrawOpaque(VtgPacket* packet);
  void DrawTranslucent(VtgPacket* packet);
  // The model and the sword in the hand, unless hidden.
  virtual void DrawModel(VtgPacket* packet);

  virtual int32_t MoveWithCollision(VtgVector* velocity);
  int32_t MoveForward(ActorRecord& r);
  int32_t GetSurfaceBelow(uint32_t mask, float& y);
  void UpdateShade();
  void UpdateLookAt(ActorRecord& r);
  void UpdateCulling(ActorRecord& r);
  // Sound handle, or 0 when nothing plays.
  int32_t PlayVoice(int32_t kind, const VtgVector* position, int32_t variant);
  // The status type the voice table reads (no status: none).
  virtual uint32_t GetVoiceType() { return 0; }
  // A player's map-change faces turn to walls: dead, the console suspending
  // or suspended, down or sliding (states 4..7), or a versus match.
  virtual bool ExitsClosed();
  // Sword row of the blade table; a row beyond it is refused.
  bool SetSword(int32_t row);
  // True when the owner of a hit sphere is a live actor.
  static CTValObj* AsActor(void* owner);

  // Its number in the actors trace: 1 for player 1, the others from 2 on.
  int32_t traceId = 0;
  // The character id it was made by (the NPC id for townspeople); 0: none.
  int32_t charId = 0;

  // Where the camera is; false without a camera.
  virtual bool GetCameraPosition(VtgVector* eye);
  // The class's own state step, run by Update.
  virtual void RunClassState(ActorRecord&) {}

  // CTObj
  VtgVector* GetPosition() override { return &position; }
  void SetAlpha(float a) override { alpha = a; }
  void SetScale(float x, float y, float z) override { scale = {x, y, z, 0}, axisDirty = 1; }
  void SetRefreshMark(uint8_t mark) override { refresh = mark; }
  VtgMatrix* GetWorldMatrix() override { return &world; }
  CTMotionPlayer* GetMotionPlayer() override { return &motion; }
  void ShowNode(const char* name) override;
  void HideNode(const char* name) override;
  // CTValObj as the event objects drive it
  float GetFacing() override { return yaw; }
  void SetTargetFacing(float a) override { targetYaw = a; }
  int32_t GetState() override { return rec.state; }
  bool IsDead() override;
  void SetHidden(uint8_t h) override { hidden = h; }
  // The events' parameter flag word is the actor record's own flag word
  // (sheathed, remove request, root-motion mode).
  uint32_t* GetParamFlags() override { return &rec.flags; }
  VtgVector* GetParamPosition() override { return &rec.headPos; }
  uint32_t SetStatusFlag10(bool on) override { return paramFlags3 = on ? paramFlags3 | 0x10u : paramFlags3 & ~0x10u; }
  CTStatusView* GetStatus() override { return nullptr; }
  void SetVariant(uint8_t) override {}
  void SetAction6Param(float) override {}
  void SetAltMotionWord(int32_t) override {}
  void SetFollowWord(int32_t) override {}
  void SetKeepMotion(uint8_t) override {}
  void SetOneShot(uint8_t) override {}
  // On: the mouth moves with no time-out; off: it stops at the next closed shape.
  void SetTalking(bool on) override;
  void SetMouthShape(int32_t set) override { mouthSet = set; }
  uint8_t* GetSwordFlag() override { return sword.model ? &sword.flags : nullptr; }
  uint8_t* GetSecondSwordFlag() override { return secondSword.model ? &secondSword.flags : nullptr; }
  bool IsPlayingEventMotion() override { return IsScriptedMotionPlaying(); }
  // A named motion plays in one of the two spare slots, and (unless nothing
  // is bound below them) is none of the bound motions.
  bool IsScriptedMotionPlaying();
  void PlayIndexedMotion(int32_t mode, int32_t index, float speed) override;
  void PlayMotionByName(const char* name, int32_t mode, float blend) override { PlayNamedMotion(name, mode, blend); }
  void SetMotionEndFlags(uint32_t* flagWord) override {
    *flagWord = (*flagWord & ~(3u << 28) & ~(1u << 27)) | (1u << 28);
  }
  // The event objects' form: the target comes with the talk commands.
  void SetAction(int32_t action, int32_t) override { SetAction(uint32_t(action), nullptr); }
  // The idle state (1), through the class's state 101 for players, party
  // members and enemies.
  void SetIdle() override;
  void ForceIdle() override { ResetClassState(); }
  // Walks (or runs) to the point, kept by address: state 13; nothing while down.
  void StartMoveTo(const VtgVector* point, bool run) override;
  // The same along a route of points (the two bytes: the count and the loop flag).
  void StartMoveToEx(const VtgVector* points, uint8_t arrive, uint8_t arriveArg, bool run);
  void StartPath(const VtgVector* points, uint32_t count, bool loop, bool run) override {
    StartMoveToEx(points, uint8_t(count > 255 ? 255 : count), loop ? 1 : 0, run);
  }
  void SetTarget(const VtgVector* point) override;
  void SetFaceFrame(int32_t n) override;
  void SetMouthFrame(int32_t n) override;
  // Ignored at or beyond the frame count (eyeCount x 8 cells when scrolling).
  void SetEyeFrame(int32_t n) override;
  void EquipSword(int32_t n) override { EquipSwordProp(n); }
  void SpawnSwordProp() override { ShowEventSword(); }
  void ClearSwordPropFlag() override { HideEventSword(); }
  void ThrowItem() override { ShowItemModel(); }
  void RequestRemove() override { rec.flags |= AF_REMOVE; }

  // Attack windows and the damage number (actors/CTValObj_hit.cpp). Indices
  // outside 0..188 open nothing.
  const HitWindow* ActivateHitWindow(int32_t index, int32_t i);
  int32_t FindActiveHitWindow(int32_t index);
  bool IsPastCancelTime(int32_t index);
  float GetComboTime(int32_t index);
  // The motion phase the windows and the states read.
  virtual float GetMotionPhase() { return motion.GetPhase(); }
  // Sums a hit into the number shown 30 frames later; saturates at 65535.
  void AddPendingDamage(int32_t damage, uint8_t kind);
  void ShowPendingDamage();
  // The common states 0..15 (actors/CTValObj_states.cpp): runs the handler
  // of the record's state; false for a class state (100 and up).
  bool RunCommonState(ActorRecord& r);
  void SpawnLandingSplash(ActorRecord& r);
  // The class's decision in the idle state; 0 keeps the idle counter at 0.
  virtual int32_t Think(ActorRecord&) { return 1; }
  // The party character's and the player's hooks; nothing in the base.
  virtual int32_t TryDropDown(ActorRecord&) { return 0; }
  virtual int32_t FollowStance(ActorRecord&) { return 0; }
  virtual void CatchUpWarp(ActorRecord&) {}
  virtual bool HasGuardFlag() { return false; }
  virtual bool IsCharCodeSin() { return false; }
  // 1 with move input; inputTurn and the cancel button as the held state reads them.
  virtual int32_t ReadMoveInput(float* inputTurn, bool* cancel) {
    *inputTurn = 1.0f, *cancel = false;
    return 0;
  }
  virtual int32_t TryRecover(ActorRecord&) { return 0; }
  virtual void SetDesiredYaw(float) {}
  // Drops and the marker prop of a marker enemy; the enemies give them.
  virtual void DropItems() {}
  virtual void CreateMarkerProp() {}
  virtual void ReleaseMarkerProp() {}
  // The HP gauge over the actor: a particle that follows it and reads its
  // status; RemoveHpGauge ends it. One at a time.
  void CreateHpGauge();
  virtual void RemoveHpGauge();
  // The gauge particle; ended by someone else it answers null.
  ParticleRef hpGauge;
  // Motions by slot of the motion table. rate < 0 cuts to the slot.
  virtual void PlaySlot(int32_t slot, float speed, float rate, float phase, bool once);
  // Motion m of the motion player: a negative rate starts it without a
  // blend; a number the player lacks is ignored.
  void PlayMotionNumber(int32_t m, float speed, float rate, float phase, bool once) {
    PlayMotionBelow(motion.motionCount, m, speed, rate, phase, once);
  }
  // The same, for a player whose bound is count (a shared table's, say).
  void PlayMotionBelow(uint32_t count, int32_t m, float speed, float rate, float phase, bool once);
  virtual int32_t PlayingSlot();  // -1 when no slot's motion plays
  // True while the slot's motion plays, though an earlier slot may name it too.
  bool IsPlayingSlot(int32_t slot);
  virtual bool IsMotionEnded() { return motion.IsEnded(); }
  virtual void SetMotionSpeed(float s) { motion.SetSpeed(s); }
  virtual float GetMotionSpeed() { return motion.GetSpeed(); }
  virtual void SetMotionLoop(bool on) { motion.SetLoop(on ? 1 : 0); }
  virtual float GetMotionBlend() { return motion.GetBlend(); }
  virtual bool IsMotionLoop() { return motion.IsLoop() != 0; }
  // The motion index playing (named motions from motionCount on).
  virtual uint32_t PlayingMotion() { return motion.GetMotion(); }
  // The motion selectors; the classes' own tables pick the slots.
  // By the sword prop: none, in the hand, sheathed (AF_SHEATHED).
  virtual int32_t GetIdleMotion();
  virtual int32_t GetWalkMotion();
  virtual int32_t GetRunMotion();
  virtual int32_t GetStopMotion();
  virtual int32_t GetLandMotion();
  virtual void SetSwordInHand(bool in) { sword.shown = in ? 1 : 0; }
  bool SwordInHand() const { return sword.model && sword.shown; }
  // True without a status object.
  bool IsAlive() const;
  // Not dead while the activation scene runs, in state 8 or without a
  // status; IsHpZero skips the alive test.
  bool IsHpZero();
  void SetHitFlag10(bool on) { ChangeSphereFlags(on ? 0x10 : 0, on ? 0 : 0x10); }
  bool TestHitFlag10() { return (SphereFlags() & 0x10) != 0; }
  // The feet (actors/CTValObj_utils.cpp): positions from the nodes, the
  // contact counters, and the dust, splashes and sounds of a step.
  void UpdateFeet(ActorRecord& r);
  void UpdateFeetContacts(ActorRecord& r);
  void UpdateFootsteps(bool moving);
  void SpawnFootDust(uint8_t surface, const VtgVector& at);
  // The sword prop of the named model from the package chain, keeping the
  // in-hand byte; false (the old prop kept) when the chain lacks it.
  bool CreateSwordProp(const char* name);
  // The event commands' props (actors/CTActorProps.h): the reward item
  // thrown from the left hand, the event sword, and the element beast's
  // activation, which freezes every other actor and dims the scene.
  void ShowItemModel();
  void ShowEventSword();
  void HideEventSword() { rec.flags &= ~AF_EVENT_SWORD; }
  void StartActivation(const char* modelName, int32_t arg);
  int16_t leftFootNode = -1, rightFootNode = -1, leftCalfNode = -1, rightCalfNode = -1;
  VtgVector leftCalfPos{0, 0, 0, 1}, rightCalfPos{0, 0, 0, 1};
  // Index 0 the left foot, 1 the right.
  uint8_t footDown[2] = {0, 0}, footStep[2] = {0, 0}, footWaterDown[2] = {0, 0}, footCooldown[2] = {0, 0};
  // The sphere's flags through the field's registry (0 without one).
  uint32_t SphereFlags();
  void ChangeSphereFlags(uint32_t set, uint32_t clear);

  ::CTCharStatus* status = nullptr;
  const uint8_t* motionTable = nullptr;
  const uint8_t* altMotionTable = nullptr;
  int32_t motionSlotCount = 0;  // entries of each table
  uint16_t idleFrames = 0;
  float tiltWeight = 0.0f, facingTarget = 0.0f, fadeGlow = 0.0f, lyingTime = 0.0f;
  float talkYaw = 0.0f, talkTurn = 0.0f;
  uint8_t stuckCounter = 0, dropsDone = 0, markerEnemy = 0, markerReleased = 0;
  uint8_t knockdownEnabled = 1, staggerEnabled = 1, deathHold = 1;
  uint8_t moveArrive = 0, routeIndex = 0, moveArriveArg = 0, moveActive = 0, movePushed = 0;
  VtgVector wanderPoint{0, 0, 0, 0};
  float wanderRadius = 0.0f;
  uint32_t statusType = 0;  // the voice table's and the motion speeds' type

  // The attack step of a technique state: the windows of the attack index
  // strike through the field's attack queries; 1 when anything was hit.
  int32_t UpdateAttackWindows(int32_t index, uint32_t mask);
  void BuildBladeCapsule(CTActorAttack* attack);
  // The hit handler of every actor sphere.
  static void OnHit(void* attackerSphere, void* victim);
  // The class's handling of a blow; the base takes it at once.
  virtual void TakeHit(void* attackerSphere) { ReceiveBlow(attackerSphere); }
  void ReceiveBlow(void* attackerSphere);
  void SpawnHitEffect(uint8_t attackByte, const VtgVector& p, int32_t effect);
  // The sounds and effects of the attack index's motion events up to the
  // phase, each once per motion (motionEventsFired; the attack states clear it).
  void RunMotionEvents(int32_t index);
  void RunMotionEvent(const MotionEvent& event);
  // The effect of the kind at the node the effect scripts name for it (the
  // actor's position when the model has no such node); 1 when one was made.
  virtual int32_t CreateEffectAtNode(int32_t kind);
  // The effects following this actor's position or node matrices follow
  // copies of them from now on.
  void DetachEffectPoints();
  // Window codes 16..23 but 21 throw a moon disc instead of flashing the trail.
  static bool ThrowsDisc(uint16_t code) { return code >= 16 && code <= 23 && code != 21; }
  // The field's sound-listener yaw (0 until the field answers it).
  virtual float GetListenerYaw() { return 0.0f; }
  // The slash disc of window's release thrown from the blade with the
  // element of technique index + 1 (actors/CTDiscWorld.h): the menu model
  // keeps it as heldDisc, the others leave it to the field. Null when none
  // was made.
  virtual void* ThrowMoonDisc(int32_t window, int32_t index);
  void* heldDisc = nullptr;
  // The hand particles (0 the first, 1 the second) take a colour; the
  // classes that carry them do it.
  virtual void SetHandParticleColour(int32_t hand, const VtgVector& colour) { (void)hand, (void)colour; }
  // The world position of a bone of the bone-key table; false without it.
  bool GetBonePosition(int32_t boneKey, VtgVector* out);
  // The hit direction of a blow for this victim: 1 front, 2 and 3 the
  // sides, 0 back.
  virtual int32_t GetHitDirection(uint8_t attackByte, float face, float power);

  // The sword trail's ring of eight samples; trailIndex is the next to write.
  VtgVector trailBase[8] = {}, trailTip[8] = {};
  uint8_t trailIndex = 0;
  float trailFlash = 0.0f;
  // Sword styles and the trail's drawing (actors/CTSwordStyle.cpp). The
  // loaded-slot list holds each slot filed, relative to the base.
  static int32_t SwordStyleSlotOfName(const char* name);
  static int32_t SwordStyleAliasOfName(const char* name);
  void LoadSwordStyleMotions(CTMotionPlayer* player, CMPackage* chain, const char* name, int32_t base);
  // False (nothing built) unless the trail shows this frame.
  bool BuildSwordTrail(SwordTrailStrip* out);
  void DrawSwordTrail(VtgPacket* packet);
  void SetTrailColour(const VtgColor& colour);
  std::unique_ptr<uint16_t[]> swordSlots;
  uint8_t swordSlotCount = 0;
  SwordTrailColours trailColours;
  int32_t currentTechnique = -1;
  int8_t chainStep = 0;
  uint8_t discThrown = 0;
  uint8_t downHitWindow = 0, downHitCount = 0, hitFlagTimer = 0;
  uint8_t swordInHand = 0;
  uint8_t motionEventsFired = 0;
  float attackFrameScale = 50.0f;
  uint16_t attackWindowBits = 0;  // low byte opened, high byte closed
  uint16_t damageValue = 0;
  uint8_t damageDelay = 0, damageKind = 0;

  ActorRecord rec;
  VtgVector position{0, 0, 0, 1};
  VtgMatrix world{};
  VtgMatrix worldCopy{};      // 8 above the position: the hit sphere's frame
  VtgQuat slope{0, 0, 0, 1};  // tilts a grounded move onto the ground
  VtgVector groundNormal{0, 1, 0, 0};
  float push[2] = {0, 0};
  float yaw = 0.0f, targetYaw = 0.0f;
  float alpha = 1.0f, brightness = 0.5f, lookWeight = 0.0f;
  VtgVector scale{1, 1, 1, 0};
  uint8_t shade = 0, hidden = 0, refresh = 0;
  uint32_t paramFlags3 = 0;  // the events' third parameter flag word
  uint8_t fixedUpright = 0, slideCounter = 0, sweepEnabled = 1;
  uint8_t distanceFade = 0, inViewFrames = 0, playerVoice = 0, altVoice = 0;
  float cameraDistance = 0.0f;
  // The head bone's frame as the look-at reads it: its forward direction and
  // the axes it turns and nods about. The game's skeletons run x along the
  // bone; a figure built otherwise sets its own.
  VtgVector lookForward{0, 64, 0, 0}, lookYawAxis{1, 0, 0, 0}, lookPitchAxis{0, 0, 1, 0};
  void* hitSphere = nullptr;
  VtgModelFile* model = nullptr;
  CTMotionPlayer motion;
  CTWeaponModel sword;

  // The held sound: one looping or repeated sound that follows the actor
  // while it is asked for at least every third frame.
  int32_t HoldSe(int32_t id);
  void ServiceHeldSe();
  void StopHeldSe();
  // Loads the named motion into the spare slot after the bound ones (the two
  // alternate, so one named motion fades from the last) and plays it: mode 7
  // looping, 8 once; blend < 0 the default rate, 0.2 or more 0.05. State 11,
  // also when the name is missing; returns 11.
  int32_t PlayNamedMotion(const char* name, int32_t mode, float blend);
  bool IsDown() const { return rec.state == 4 || rec.state == 5; }
  // A scripted action: 1 surprised then talk, 2 talk facing target, 3
  // sheathe, 4 draw, 6 wander, 9 surprise in place, any other the scripted
  // motion state (11) with the motion playing on. Nothing under actionLock.
  void SetAction(uint32_t action, const VtgVector* target);
  // Plays the motion of slot: mode 7 looping, 8 once; blend < 0 the default.
  void PlayActionMotion(int32_t mode, int32_t slot, float blend);
  // Runs the class's state 100 handler once, the state word kept.
  void ResetClassState();
  void ClearStateVars() { rec.stateCounter = 0; }
  // The first slot whose motion is motion; -1 when none.
  int32_t FindMotionSlot(int32_t motion);
  void PickWanderPoint(ActorRecord& r);
  // Runs the state's handler once when the actor is still in a spawn state
  // (0, 100), so one made and commanded in a frame completes its spawn.
  void FlushSpawnState();
  // The record's state: the common state's handler, 100 and up the class's.
  void RunState(ActorRecord& r) {
    if (!RunCommonState(r)) RunClassState(r);
  }
  // The hook run after the motion step.
  virtual void AfterMotion(ActorRecord&) {}
  // The attack step a state queued, run by Update once the pose is written.
  void RunQueuedAttack();
  // Every actor looking at this one's head looks nowhere any more, and each
  // actor forgets it (ForgetActor); true when any was looking. The
  // destructor runs it.
  bool DetachFromTargets();
  // Root motion: the re-base asked for by the rebase flag, and pinning the
  // root at the current offset, the idle one or the alternate idle one.
  void RebaseRootMotion(ActorRecord& r);
  void PinRootMotion(ActorRecord& r);
  void PinRootToIdle(ActorRecord& r);
  void PinRootToAltIdle(ActorRecord& r);
  // An actor goes: one that keeps it (the player's talk partner and
  // candidate) lets it go. A virtual, so an actor that only carries the
  // player flag (the menu model) is not written as a player.
  virtual void ForgetActor(CTValObj*) {}
  // One sword-trail sample of the blade points p and q (sword-node space)
  // into rings of ringSize (at most 8), while a sword is held.
  void SampleTrail(const VtgVector& p, const VtgVector& q, uint32_t ringSize);
  // World matrix of "ken" (or "ken2") with the props' axis correction; -1
  // without the node, else 0.
  int32_t GetSwordNodeMatrix(VtgMatrix* out);
  int32_t GetSecondSwordNodeMatrix(VtgMatrix* out);
  // From the last trail sample: the blade's frame at its tip, and the throw
  // vector (twice the blade's direction plus the ground velocity).
  void GetBladeMatrix(VtgMatrix* out);
  void GetBladeThrowVector(VtgVector* out);

  int32_t heldSeHandle = -1, heldSeId = -1;
  uint8_t heldSeKeepAlive = 0;
  uint16_t motionCount = 0;  // motions bound; the two slots after them take named ones
  uint8_t namedMotionToggle = 0, returnToIdle = 0, skipRootMove = 0;
  CMPackage* packageChain = nullptr;
  int16_t rootNode = -1;                         // "Bip01"
  int16_t swordNode = -1, secondSwordNode = -1;  // "ken", "ken2"
  VtgVector bladeBase{0, -1, 0, 1}, bladeTip{0, -70, 0, 1};
  VtgVector swordReach{0, 0, 0, 1};  // 1.5 blade lengths out, at the last sample
  VtgVector rootAnchor{0, 0, 0, 0}, rootPrev{0, 0, 0, 0}, idleRoot{0, 0, 0, 0}, altIdleRoot{0, 0, 0, 0};
  VtgVector oldAnchor{0, 0, 0, 0};
  uint8_t rootMoveActive = 0;  // state 11 moves by the motion's root (an event command)
  uint8_t actionLock = 0, runFlag = 0;
  uint8_t talkBytes[4] = {0, 0, 0, 0};
  int32_t classSoundHandle = -1;  // a sound the class keeps, stopped by ResetClassState
  VtgVector homePos{0, 0, 0, 1};  // the wander centre

 // The common init's part and what hangs off it (actors/CTValObj_init.cpp).
  // Loads the named motion from the chain into slot index; 0 when absent.
  int32_t ReplaceMotion(CMPackage* chain, const char* name, uint32_t index) {
    return chain ? motion.ReplaceMotion(chain, name, index) : 0;
  }
  // The hand bones and the two particles the player's states move with the
  // feet; for the classes that carry them.
  void InitHandBones();
  // Shapes 0..2 of each hand: one of its three nodes shown, the others hidden.
  void InitHandShapes();
  void SetLeftHandShape(int32_t n);
  void SetRightHandShape(int32_t n);
  void SetPartVariantA(int8_t n) override { SetLeftHandShape(n); }
  void SetPartVariantB(int8_t n) override { SetRightHandShape(n); }
  // The sword's motion of the frame added to the velocity (a move doubles
  // short displacements, so it is reproduced one to one).
  void AddRootMotionVelocity(ActorRecord& r);
  // An enemy's textures again while the field reloads them (a frozen or
  // hit-stopped frame).
  void RebindEnemyTextures();
  // n < 0: the prop leaves the hand and goes; else SetSword(n) in the hand.
  void EquipSwordProp(int32_t n);
  // The second sword on "ken2" beside the main one; n < 0 releases it.
  void SetSecondSword(int32_t n);
  void EquipSecondSword(int32_t n) override { SetSecondSword(n); }
  CTWeaponModel secondSword;
  // Ground shadows under the left calf, the right calf and the body, and the
  // two hand particles: their flag words (bit 0 alive, 0x4000 laid on the
  // ground), null when not made.
  uint32_t* shadows[3] = {nullptr, nullptr, nullptr};
  uint32_t* handParticles[2] = {nullptr, nullptr};
  uint8_t footParticlesOn = 0;
  int16_t handBones[4] = {-1, -1, -1, -1};
  int16_t shieldNode = -1, spineNode = -1;
  int8_t bodyNodes[32];
  int16_t handShapeNodes[6] = {-1, -1, -1, -1, -1, -1};  // left 0..2, right 0..2
  uint8_t leftHandShape = 0, rightHandShape = 0;
  // Nodes drawn hidden for this actor only (0: none).
  int16_t hiddenNode1 = 0, hiddenNode2 = 0;
  // The class's hook run before the state step.
  void (CTValObj::*preUpdate)(ActorRecord&) = nullptr;
  // The queued attack step Update starts (arg the attack index, param the mask).
  uint8_t attackEventPending = 0, attackEventArg = 0, attackEventResult = 0;
  uint32_t attackEventParam = 0;
  uint8_t axisDirty = 1;    // the root-motion axis matrix is rebuilt from the rotation
  VtgMatrix axisMatrix{};

  // Face, eyes and hair (actors/CTFace.cpp, actors/CTFace_hair.cpp): the two
  // face players of the named face motion, the talking mouth, the eyes by
  // texture slots or by the UV cell of the eye material, and two hair
  // chains. A missing eye material leaves the eyes still (false); hair whose
  // bones are missing stays off (false).
  void InitFace(const char* faceMotionName);
  void UpdateMouth();
  void UpdateBlink();
  void InitEyeTextures(const char* baseName, int32_t count);
  bool InitEyeScroll(const char* materialName);
  void SetEyeCell(int32_t cell);
  bool InitHairChains(uint8_t mode);
  void StepHair();
  void FreeHair();
  // The face players' poses into the body's, before it is written.
  void ApplyFacePose();
  // The face players' step, the eyes' and the mouth's, each frame in view.
  void StepFace();
  void FreeFace();
  struct HairChain* hairChains = nullptr;  // kHairChains records
  uint8_t hairEnabled = 0;
  int8_t faceBones[7] = {-1, -1, -1, -1, -1, -1, -1};
  CTMotionPlayer* expressionPlayer = nullptr;
  CTMotionPlayer* mouthPlayer = nullptr;
  float frameStep = 0.0f;
  int32_t mouthSet = 0, eyeCount = 0;
  uint16_t eyeSlots[4] = {0, 0, 0, 0};
  char eyeName[40] = {};
  uint8_t eyeFrame = 0, eyeOpen = 0, eyeHalf = 0, eyeClosed = 0, autoBlink = 0;
  uint16_t blinkTimer = 0;  // up to 259 frames open: wider than a byte
  uint8_t talking = 0, closeOnRest = 0, mouthTimer = 0, mouthShape = 0, mouthRange = 6;
  int32_t talkTimer = 0;  // frames of talking left; not counted at 0 or less
  ::VtgChunk* eyeMaterial = nullptr;
  ::VtgChunk* eyeLayer = nullptr;
  void* eyeUvDefault = nullptr;  // the layer's own UV offset, given back at the end
  VtgVector eyeUv{0, 0, 0, 0};

 protected:
  void BuildWorld();
  void BuildLeanWorld();
  void StepMotion(ActorRecord& r);
  void CommonInit();
  void KillParticles();
};

// The field's activation mode (its mode word non-zero), which freezes every
// actor whose motion player does not keep updating; null: never.
using ActivationQuery = bool (*)();
void SetActivationQuery(ActivationQuery query);
bool ActivationMode();
// The next number of the actors trace (from 2), which the large enemies
// share so that the enemies trace joins on it.
int32_t NextActorTraceId();
// The program-wide activation flag: an element beast's activation scene runs.
bool ActivationScene();
void SetActivationScene(bool on);
// The map data holder's versus flag; null: no match.
using VersusQuery = bool (*)();
void SetVersusQuery(VersusQuery query);
bool IsVersusPlay();
// The cross-fade rate a negative blend asks for.
inline constexpr float kDefaultBlendRate = 0.1f;

// The pad slot's move vector (x to the left positive, z downward positive,
// each about -1..1): the d-pad, or the stick while no direction is held; its
// length.
float GetPadMoveVector(VtgVector* out, int32_t slot);
// The camera heading a move vector turns by: pi - atan2 of the active camera's
// direction in x and z (pi without a camera, so UP walks toward +z).
float GetCameraHeading();

// Row count of the blade table.
inline constexpr int32_t kBladeRows = 44;
// The blade's base and tip in the sword node's space, by sword number
// (rows 0..kBladeRows-1).
struct BladeRow {
  VtgVector base, tip;
};
const BladeRow& GetBladeRow(int32_t row);

}  // namespace actors
