// What the enemies' spawn points and factory ask of the field: the player,
// the live counts over the object lists, the package chain and its loader,
// chests and invisible walls, and the lists that own the enemies. The field
// implements it and the start-up binds it; while nothing is bound there is
// no player and nothing is made.
#pragma once

#include <cstdint>

struct VtgVector;
struct VtgMatrix;

class CMPackage;
class CTCharStatus;
class CTObj;

class CMEnemyWorld {
 public:
  virtual ~CMEnemyWorld() = default;
  // Player 1's position, or null while there is none.
  virtual const VtgVector* PlayerPosition() = 0;
  // The yaw that faces the player from the point.
  virtual float PlayerFacingYawFrom(const VtgVector& point) = 0;
  // Live enemies by a spawn record's count mode (0 all, 1 counted large
  // enemies, 2 common enemies with parameter flag 0x8000, 3 of this kind).
  virtual int32_t CountLiveEnemies(int32_t mode, int32_t kind) = 0;
  // Treasure chest: gimmick 707 at the point, its parameter word and flag.
  virtual void MakeChest(const VtgVector& position, float yaw, uint16_t parameter, uint16_t flag) = 0;
  // Invisible wall: a plane record at the point facing the direction,
  // removed once the flag is set.
  virtual void MakeBarrier(const VtgVector& position, const VtgVector& direction, uint16_t flag) = 0;
  virtual CMPackage* PackageChain() = 0;
  // Loads a pack with its pictures into the chain.
  virtual void LoadPackage(const char* path) = 0;
  // The field takes the enemy over: its object list, or its boss list.
  virtual void AdoptEnemy(CTObj* enemy, bool bossList) = 0;
  virtual int32_t MapNumber() = 0;
  // The object the enemies sense and attack (player 1), or null.
  virtual CTObj* PlayerObject() = 0;
  // The field's special-sequence flag: only the boss camera runs.
  virtual bool SpecialSequence() = 0;
  // The frame's camera: eye and unit view direction; null without a field.
  virtual const VtgVector* CameraEye() = 0;
  virtual const VtgVector* CameraDirection() = 0;
  // The boss camera takes the field's camera over.
  virtual void SetBossCamera(const VtgVector& eye, const VtgVector& direction) = 0;
  // The status of whoever made the last blow on a hit sphere, or null.
  virtual CTCharStatus* AttackerStatus(void* sphere) = 0;
  // The field's boss-camera word (1: the escort is over).
  virtual void SetBossCameraWord(int32_t word) = 0;
  // True when the point lies in one of the field's shadow areas.
  virtual bool InShadowArea(const VtgVector& point) = 0;
  // The enemies' four sound gates as n 8..11: byte countdowns the field
  // counts down each frame; null for any other n.
  virtual uint8_t* SoundGate(int32_t n) = 0;
  // The ground below the point (a probe with the query mask): its height,
  // false when there is none.
  virtual bool GroundAt(uint32_t mask, const VtgVector& point, float* groundY) = 0;
  // The target lies down (its hit record's down mark) or the player's input
  // is locked.
  virtual bool TargetUnhittable(CTObj* target) = 0;
  // The kind's sound-effect banks join the field's bank list.
  virtual void AddSoundBanks(const uint16_t* banks, int32_t count) = 0;
  // The common enemies' side of the field. The player's special-pose byte
  // (a new common enemy then shows at once).
  virtual bool PlayerSpecialPose() = 0;
  // The defeated-common-enemy counter raised by one: its new value.
  virtual int32_t CountCommonDefeat() = 0;
  // The word the field's step returns at the end of the frame.
  virtual void SetExitCode(int32_t code) = 0;
  // A piece of an enemy's equipment broken off: a fragment of the named
  // model placed by the matrix, with its mode byte (12 shield, 13 sword),
  // launch velocity and spin, launched with the scale and floor height.
  virtual void BreakOffPart(const char* model, int32_t mode, const VtgMatrix& at, const VtgVector& velocity, const VtgVector& spin, float scale, float floorY) = 0;
  // A bomb of item 22's model thrown (mode 0) or dropped (mode 1) by owner.
  virtual void ThrowBomb(const VtgVector& at, float yaw, const VtgVector& velocity, int32_t mode, CTObj* owner) = 0;
  // The screen shake of a heavy blow.
  virtual void ShakeScreen(float amplitude, float phase, float step) = 0;
  // The companion model drawn over an actor's pose, its alpha the actor's
  // glow; a handle, null when none was made. Ending it hands it back.
  virtual void* MakeCompanion(CTObj* owner, void* model) = 0;
  virtual void EndCompanion(void* companion) = 0;
  // The field's drops of a defeated enemy (items by its status).
  virtual void DropEnemyItems(CTObj* enemy) = 0;
  // The actors' shared sound gates (their voice guards, n 0..18), counted
  // down by the field each frame; null for none.
  virtual uint8_t* ActorSoundGate(int32_t n) = 0;
  // The burning lure the enemies turn to: its position while one is out,
  // null otherwise.
  virtual const VtgVector* Lure() = 0;
  // A large enemy's drops rolled from its status, made as pickups around
  // the point (boss: the bosses' flag byte).
  virtual void DropLargeEnemyItems(CTObj* enemy, CTCharStatus* status, const VtgVector& at, bool boss) = 0;
  // The field's hold byte and point (the burning lure): true while it is
  // set, with the point; the beasts then go for it and start no attack.
  virtual bool HoldPoint(VtgVector* out) = 0;
  // A tumbling box body under gravity with the map: set up from the matrix
  // and the half size, its eight corners moving at the velocities; a
  // handle, null without a field. A step gives its matrix and centre.
  virtual void* MakeBody(const VtgMatrix& at, const VtgVector& half, const VtgVector velocities[8]) = 0;
  virtual bool StepBody(void* body, VtgMatrix* matrix, VtgVector* centre) = 0;
  virtual void FreeBody(void* body) = 0;
  // The flyers' side.
  // The field's frame counter, +1 every field frame.
  virtual uint32_t FrameCounter() = 0;
  // The grab byte in the victim's parameter record (1 struggling, 255 let
  // go); null when it has none.
  virtual uint8_t* GrabByte(CTObj* victim) = 0;
  // A disc of the field that fades out by itself (disc kind 14): the named
  // model of the package chain turned by the matrix, at the point and scale.
  // With a followed point the disc moves with it while it fades, until the
  // returned link is ended; whoever owns the point ends the link before the
  // point goes. Null without a point (or a field): nothing to end.
  virtual void* MakeFadingDisc(const char* model, const VtgMatrix& turn, const VtgVector& at, float scale, const VtgVector* follow) = 0;
  // The disc stays where the point last was.
  virtual void EndFadingDiscFollow(void* link) = 0;
  // The dragon's side.
  // The field's party loader: the story character of the id word placed at
  // the point with the yaw and left to the field; null when none was made.
  virtual CTObj* LoadPartyMember(uint32_t idWord, const VtgVector& at, float yaw) = 0;
  // A sword beam (disc kind 16): the named model of the package chain turned
  // by the matrix, following the point at the scale, updated once and put in
  // the object list; a handle, null without a field. Ending it tells the beam
  // to fade out and hands the handle back: the point is not read after that.
  virtual void* MakeSwordBeam(const char* model, const VtgMatrix& turn, const VtgVector* follow, float scale) = 0;
  virtual void TurnSwordBeam(void* beam, const VtgMatrix& turn) = 0;
  virtual void EndSwordBeam(void* beam) = 0;
  // The boss-camera word as it stands (1: the field has its camera back).
  virtual int32_t BossCameraWord() = 0;
};

// Null unbinds.
void BindEnemyWorld(CMEnemyWorld* world);
CMEnemyWorld* GetEnemyWorld();  // null while nothing is bound
