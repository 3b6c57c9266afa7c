// How a victim answers a blow, decided from what the blow and the victim are,
// apart from the actor that plays it out (CTValObj::OnHit): the state, the
// reaction motion and the speeds it leaves, and the hit effect and sound that
// go with it. Plain functions of their inputs, game thread only.
#pragma once

#include <cstdint>

namespace actors {

// Hit sphere flags read and written by a blow.
enum : uint32_t {
  kSphereNoHits = 0x00000008,
  kSphereGuard = 0x00000800,
  kSphereMarkTargets = 0x00004000,
  kSphereHeavyFlinch = 0x00008000,
  kSphereBladeExtra = 0x00010000,
  kSphereKnockOn = 0x00040000,
  kSphereSlamDown = 0x00080000,
  kSphereSolid = 0x00200000,
  kSphereInvulnerable = 0x00400000,
  kSphereBlade = 0x00800000,
  kSphereNoDamage9 = 0x04000000,
  kSphereHit26 = 0x08000000,
};

// Actor record flags read and written by a blow.
enum : uint32_t {
  kRecordDown = 0x00000008,
  kRecordArmour = 0x00000200,
  kRecordFrontBlow = 0x00800000,
  kRecordThrown = 0x01000000,
  kRecordHeld = 0x04000000,
};

struct HitInput {
  int32_t kind = 0;              // the blow's attack kind
  uint32_t victimSphere = 0;     // the victim's hit sphere flags
  uint32_t attackerSphere = 0;   // the attacker's
  uint32_t record = 0;           // the victim's record flags (AF_PLAYER, AF_SPAWNED, kRecordArmour)
  int32_t dir = 1;               // 1 front, 2 and 3 the sides, 0 back
  int32_t kindClass = 0;         // the query's class of the victim sphere
  bool heavyMotion = false;      // already plays a heavy reaction (slots 8..11, 18)
  bool knockdownEnabled = true;  // the victim's class lets it be knocked down
  bool staggerEnabled = true;
  bool airborne = false;      // in the air 5 frames or more
  bool hasHp = true;          // after the damage
  bool sin = false;           // the player character "sin"
  bool faceAway = false;      // the blow's heading is more than a quarter turn off the facing
  bool haveAttacker = false;  // the attacker's position is known
  float victimY = 0, attackerY = 0;
  float vy = 0;            // the victim's vertical speed before the blow
  uint32_t getUpRoll = 0;  // 0..29, drawn by the caller
};

struct HitReaction {
  int32_t state = -1;  // common state left in (110 the player's hit recoil), -1 unchanged
  int32_t slot = -1;   // reaction motion slot, -1 none
  float motionSpeed = 1.0f;
  float startPhase = 0.0f;
  bool crossFade = false;    // blend into the slot (rate 0.1) instead of cutting
  bool once = false;         // play the slot once with a blend (stagger)
  float motionScale = 0.0f;  // non-zero: CTMotionPlayer::SetSpeed after the start
  bool setSpeed = false;
  float speed = 0.0f;
  float vy = 0.0f;             // the vertical speed after the blow
  int32_t hitFlag8Timer = -1;  // -1 unchanged
  int32_t hitFlagTimer = -1;
  int32_t hitStop = -1;
  int32_t reactionIndex = 0;  // the hit voice's argument
  int32_t kindClass = 0;      // g after the victim's own rules
  int32_t getUp = -1;         // the get-up byte, -1 unchanged
  bool blocked = false, parried = false, shrugged = false, launched = false, stagger = false;
  bool turnAround = false;  // the heading of the victim's sphere turns by pi
  bool clearTarget = false;
  bool faceAttacker = false;
  bool resetDownHits = false;
  uint32_t sphereSet = 0, sphereClear = 0;
  uint32_t recordSet = 0, recordClear = 0;
};

// Steps 6 to 11 of a blow: the reaction of a victim still alive or just
// killed (the player's own death is PlayerDeath's).
HitReaction DecideHitReaction(const HitInput& in);

struct HitSound {
  int32_t id = 0;  // 0 none
  int32_t slot = 0, guard = 0;
};

struct HitEffectChoice {
  int32_t effect = -1;  // SpawnHitEffect's effect, -1 none
  bool sparks = false;  // four sparks along the blow
  HitSound sound;
  uint32_t recordSet = 0, recordClear = 0;
};

HitEffectChoice ChooseHitEffect(int32_t kind, bool blocked, bool killed, int32_t kindClass, int32_t dir);

// The death of the player's actor takes the power lock once, unless a
// suspend is pending or the match is a versus one; true when it took it.
bool TakeDeathLock(bool suspendPending, bool versus);
bool HasDeathLock();
void ReleaseDeathLock();

}  // namespace actors
