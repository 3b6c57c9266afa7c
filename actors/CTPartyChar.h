// A story character beside the player: as a companion it keeps near the
// player, draws and sheathes with it, runs at enemies and fights them with
// its character's attack chains, calls element beasts, cheers, drops down
// ledges after the player and catches up along the player's trail. Hostile,
// the same logic turns against the player's side.
#pragma once

#include <cstdint>

#include "actors/CTValObj.h"

namespace actors {

// What a party character reads of the player and of the field. The field
// publishes it when it has a player; tests publish their own. Null pointers
// read as zero.
struct CTPartyLeader {
  CTValObj* actor = nullptr;  // position, record (state, AF_SHEATHED), status
  uint8_t* inputLock = nullptr;
  uint8_t* stanceMode = nullptr;  // 1 always drawn
  uint8_t* inBattle = nullptr;
  const VtgVector* breadcrumbs = nullptr;  // four trail positions
  const uint8_t* breadcrumbSlot = nullptr;
  void** partyBeastCaller = nullptr;
  const uint8_t* swordPropInHand = nullptr;
  const VtgVector* eye = nullptr;  // the field's eye position
  // The field's projection: x right and y down from the screen centre, z
  // the depth in front of the eye; false when it cannot place the point.
  bool (*project)(const VtgVector& world, VtgVector* screen) = nullptr;
};
// Null: no player; every party character then only stands.
const CTPartyLeader* GetPartyLeader();
void SetPartyLeader(const CTPartyLeader* leader);

// The masks of the two sides.
inline constexpr uint32_t kEnemySideMask = 0x78, kPlayerSideMask = 0x8B;
inline constexpr uint32_t kEnemySideAttack = 0x100C78, kPlayerSideAttack = 0x100C8B;
inline constexpr uint32_t AF_ARMOUR = 0x00000200, AF_DREW_WITH_PLAYER = 0x00008000;
// The motion index of the first sword-style motion (technique 0).
inline constexpr int32_t kPartyTechniqueBase = 46;

class CTPartyChar : public CTValObj {
 public:
  // slotTable: the character's motion-slot table (kPartySlotCount bytes).
  CTPartyChar(VtgModelFile* model, CMPackage* chain, const char* prefix, uint32_t motionCount,
              const uint8_t* slotTable);
  ~CTPartyChar() override;

  // Elements by the status type; beastCount back to 0.
  void SetupByCharacter();
  int32_t Think(ActorRecord& r) override;
  void RunClassState(ActorRecord& r) override { UpdateCustomState(r); }
  void UpdateCustomState(ActorRecord& r);
  void PreUpdate(ActorRecord& r);  // the actor base's pre-update hook
  int32_t FollowStance(ActorRecord& r) override;
  int32_t TryDropDown(ActorRecord& r) override;
  void CatchUpWarp(ActorRecord&) override { CatchUpWarp(); }
  int32_t CatchUpWarp();
  int32_t TryBeastActivation();
  void StartBeast(int32_t level, int32_t element);
  void PlayBeastVoice();
  // The beast's strike, routed here by the player while this character
  // called it.
  void OnBeastHit(const VtgVector& position, float radius);
  static int32_t GetTechniqueMotion(int32_t t) { return t + kPartyTechniqueBase; }
  uint32_t GetVoiceType() override { return status ? uint32_t(CharType()) : 0; }

  // The masks by side.
  uint32_t TargetMask() const { return hostile ? kPlayerSideMask : kEnemySideMask; }
  uint32_t AttackMask() const { return hostile ? kPlayerSideAttack : kEnemySideAttack; }
  int32_t CharType() const;

  // Motions by index (techniques), the seams the tests script.
  virtual void PlayMotion(int32_t m, float speed, float rate, float phase, bool once);
  virtual int32_t CurrentMotion() { return int32_t(motion.GetMotion()); }
  virtual float MotionLength(int32_t m) { return m >= 0 ? motion.GetLength(uint32_t(m)) : 0.0f; }
  virtual uint32_t Random(uint32_t range);
  // The nearest record within reach of the target mask: its sphere, with
  // its position into target; null when none.
  virtual void* FindNearbyTarget(float reach);
  // Screen position of a world point (x right, y down, z the depth).
  virtual bool ProjectToScreen(const VtgVector& world, int32_t* x, int32_t* y, int32_t* z);
  // The effect manager paused (after a beast struck).
  virtual bool EffectsPaused();

  uint8_t followCounter = 0;
  uint8_t charMode = 0;
  uint8_t cheerArmed = 0;
  uint8_t beastCount = 0;
  uint8_t elementCount = 0;
  uint8_t beastLevel = 0;
  uint8_t beastElement = 0;
  uint8_t beastCooldown = 0;
  uint8_t elements[2] = {0, 0};
  int32_t chain[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  uint8_t activationIndex = 0;  // left unset by the game's constructor: zero
  uint8_t warpCooldown = 0;     // likewise
  int32_t chainLength = 1;
  const uint8_t* baseMotionTable = nullptr;
  // The actor's own bytes the party logic reads: Think off (the loader sets
  // it, state 101 and the companion's placement clear it) and the side.
  uint8_t thinkOff = 0;
  uint8_t hostile = 0;
  // The record's step and timer bytes of the class states.
  uint8_t stateStep = 0, stateTimer = 0;
  // Where the chain's target is: a copy of the found record's position.
  VtgVector targetPoint{0, 0, 0, 1};

 private:
  void StateChain(ActorRecord& r);
  void StateCheer(ActorRecord& r);
  void StateBeast(ActorRecord& r);
  void StateDropDown(ActorRecord& r);
  void EndBeastScene(ActorRecord& r);
  void StartChain(ActorRecord& r);
  void Glide(ActorRecord& r, float decay);
  bool Sheathed() const { return (rec.flags & AF_SHEATHED) != 0; }
};

// The cheer counter all party characters share.
uint32_t& PartyCheerCounter();

// The slots of a story character's tables (actors/CTMotionSlots.h), before
// the 255 that ends them.
inline constexpr int32_t kPartySlotCount = 55;

}  // namespace actors
