// The player's fighting: the tables its chains, finishers, context
// techniques and element beasts read, and what those states ask of the field
// (cone searches, the front probe, the thrown sword and items, the aura
// discs and the beast's effect); the lights and the activation mode are the
// player's field's (actors/CTPlayerField.h). The field binds its own world;
// until then the stand-in makes nothing and finds nothing.
#pragma once

#include <cstdint>

#include "iface/CMActorHits.h"
#include "iface/CMEffectMng.h"
#include "vtg/VtgMath.h"

namespace actors {

class CTValObj;

// Chain categories 7..10 are the element chains.
inline bool IsElementChain(int32_t category) { return category >= 7 && category <= 10; }
// The three motions of a category's finisher; null for none (5, 6, 11 and
// anything outside 0..11).
const int32_t* FinisherMotions(int32_t category);
// The sound a finisher opens with.
int32_t FinisherSound(int32_t category);

// The front probe's answer: a technique, -1 for nothing, -2 handled by the
// record itself.
inline constexpr int32_t kProbeNothing = -1, kProbeHandled = -2;
// The technique for the record kind the probe struck at that height index
// (0..3 for the heights 30, 20, 10, 3); kind 12 is handled, no kind nothing.
int32_t ContextTechnique(int32_t recordKind, int32_t heightIndex);
inline constexpr float kProbeHeights[4] = {30.0f, 20.0f, 10.0f, 3.0f};
// Record kinds 10, 11 and 12 with the ground attribute.
inline constexpr uint32_t kProbeMask = 0x101C00;

// The element beast, element 0..4 and level 1..3 (others clamped).
int32_t BeastEffectKind(int32_t element, int32_t level);
int32_t BeastCallSound(int32_t element, int32_t level);
int32_t BeastStrikeSound(int32_t element, int32_t level);
// How far in front of the player the beast appears.
float BeastEffectDistance(int32_t element, int32_t level);
// The sphere the beast strikes with where no target is locked. The extra
// byte and the vector's x, y, z are zero, so no stale direction bits reach
// the struck records.
CTActorAttack BuildBeastAttack(const VtgVector& centre, float radius, int32_t level, float ownPower);

// A thrown item's object kind; -1 for an item that is not thrown.
int32_t ThrownItemKind(int32_t item);
// How many objects an item throws and the yaw offset of object i.
int32_t ThrownObjectCount(int32_t item);
float ThrownItemFan(int32_t item, int32_t i);
// The versus limit of items one player may have in the air.
inline constexpr int32_t kVersusItemLimit = 3;

struct CTSwordThrow {
  VtgVector start{0, 0, 0, 1};
  float yaw = 0.0f;
  VtgVector velocity{0, 0, 0, 0};
  int32_t power = 0;
};

struct CTItemThrow {
  int32_t item = 0;
  const char* model = nullptr;  // the item's model in the resident package
  VtgVector start{0, 0, 0, 1};
  float yaw = 0.0f;  // the facing the object starts toward
  int32_t subIndex = 0;
  int32_t kind = 0;
  int32_t playerNo = -1;  // versus play: the thrower's player number
  bool doubleSpeed = false;
  bool setYSpeed = false;
  float ySpeed = 0.0f;
};

struct CTAuraDiscs {
  float yaw = 0.0f;
  uint8_t side = 0;                   // the player's number in a versus match
  const VtgVector* target = nullptr;  // read while the owner lives
  const int32_t* stateWord = nullptr;
};

class CTPlayerWorld {
 public:
  virtual ~CTPlayerWorld() = default;
  // The nearest record of the mask in the cone about the facing (an atan2
  // angle) from origin, the sphere's own record left out; false when none.
  virtual bool FindInCone(void* sphere, const VtgVector& origin, float facing, uint32_t mask, VtgVector* at) = 0;
  // The kind of the first record a probe sphere strikes (not marked); -1
  // when none. A kind-12 record's own handler has run when 12 comes back.
  virtual int32_t ProbeSphere(void* sphere, const VtgVector& centre, float radius, uint32_t mask) = 0;
  // Each puts its object into the field's object list; false when none was made.
  virtual bool ThrowSword(CTValObj& owner, const CTSwordThrow& t) = 0;
  virtual bool ThrowItem(CTValObj& owner, const CTItemThrow& t) = 0;
  virtual bool CreateAuras(CTValObj& owner, const CTAuraDiscs& a) = 0;
  // The items player 0 or 1 has in the air (versus play).
  virtual uint8_t& ThrownItems(int32_t player) = 0;
  virtual void SetChargeByte(uint8_t on) = 0;
  virtual bool IsItemBlocked() = 0;
  // The effect manager: paused after a beast struck; the beast's effect.
  virtual bool EffectsPaused() = 0;
  virtual CMEffectHandle CreateEffectAt(int32_t kind, const VtgMatrix& at) = 0;
  // A locked beast target (a hit record): the actor that owns it (null for
  // none), its owner's status id without bit 31 (-1 without a status), the
  // seal's element reaction, the blow of a plain record, the attack kind a
  // sphere is struck with, and the counter of the target's other object.
  virtual CTValObj* TargetActor(void* target) = 0;
  virtual int32_t TargetStatusId(void* target) = 0;
  virtual void ElementOnSeal(void* target, int32_t element) = 0;
  virtual void StrikeRecord(void* target, void* attackerSphere) = 0;
  virtual void SetAttackKind(void* sphere, uint8_t kind) = 0;
  virtual void ClearTargetCounter(void* aux) = 0;
};

CTPlayerWorld& GetPlayerWorld();        // the stand-in while none is bound
void SetPlayerWorld(CTPlayerWorld* w);  // null puts the stand-in back


}  // namespace actors
