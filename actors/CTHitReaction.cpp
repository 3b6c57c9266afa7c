// The reaction to a blow and its effect, as the designers' reaction sheet
// lays them out: special kinds first, then the heavy path (knock-down or
// launch), then guard, parry and the light flinch, and the stagger last.
#include "actors/CTHitReaction.h"

#include <algorithm>

#include "actors/CTValObj.h"
#include "platform/Power.h"

namespace actors {

namespace {

// Records that this module holds the power lock, so each Lock is matched by one Unlock.
bool g_deathLock = false;

// The first matching case wins: the two blows against an airborne victim come before the class g,
// so they apply whatever g is.
void Heavy(const HitInput& in, int32_t g, HitReaction& out) {
  const bool fromA = in.haveAttacker;
  out.setSpeed = true;
  if ((in.attackerSphere & kSphereKnockOn) && in.airborne) {
    out.slot = 18, out.startPhase = 0.1f, out.motionSpeed = 0.8f;
    out.speed = 0.8f;
    out.vy = in.vy * 0.7f;
  } else if ((in.attackerSphere & kSphereSlamDown) && in.airborne) {
    out.slot = 18, out.startPhase = 0.5f, out.motionSpeed = 0.3f;
    out.speed = 1.5f;
    out.vy = 1.5f;
  } else if (g == 2) {
    out.reactionIndex = 7;
    out.slot = 18;
    if (in.airborne) out.startPhase = 0.1f, out.motionSpeed = 0.8f;
    out.speed = 0.3f;
    // Negative is upward, and a victim below the attacker flies higher: at equal height 0.2 is
    // raised to 0.35, giving -1.05; 10 units lower gives 0.6 and -1.3.
    out.vy = fromA ? -0.7f - std::max(0.35f, (in.victimY - in.attackerY + 5.0f) * 0.04f) : -0.1f;
  } else {
    out.reactionIndex = in.dir + 4;
    // The direction picks the motion: dir 1 gives reaction 5 and slot 9.
    out.slot = 8 + in.dir;
    if (g == 1 || !in.hasHp) {
      out.vy = fromA ? -0.5f - std::max(0.35f, (in.victimY - in.attackerY + 6.0f) * 0.035f) : -0.1f;
      out.speed = in.kind == 4 || in.kind == 15 ? 1.8f : 1.2f;
    } else if (g == 3) {
      out.vy = -1.0f;
      out.speed = 0.4f;
      out.motionScale = 1.2f;
    } else {
      // Limits the rise a victim already has: -1.0 becomes -0.3, while a fall of 0.5 stays. The
      // speed is left out by clearing the flag set at the top.
      out.vy = std::max(in.vy, -0.3f);
      out.setSpeed = false;
    }
  }
  out.turnAround = true;
  out.recordClear |= kRecordHeld;
  out.state = 5;
  out.hitFlag8Timer = 3;
  // A player gets a fixed 8, others 2 to 31: a roll of 47 gives 2 + 17 = 19.
  out.getUp = (in.record & AF_PLAYER) ? 8 : 2 + static_cast<int32_t>(in.getUpRoll % 30);
  out.recordSet |= kRecordDown;
}

}  // namespace

HitReaction DecideHitReaction(const HitInput& in) {
  HitReaction out;
  out.vy = in.vy;
  int32_t g = in.kindClass;
  // A heavy motion lifts class 0 to 2, but the next line comes last, so a victim that can't be
  // knocked down ends with class 0 either way.
  if (g == 0 && in.heavyMotion) g = 2;
  if (!in.knockdownEnabled) g = 0;
  out.kindClass = g;
  // Cleared for every blow, though kind 9 may also put it in recordSet; the clears must be applied
  // before the sets for that mark to last.
  out.recordClear |= kRecordThrown;
  const bool front = in.dir == 1;
  bool blocked = false;
  bool light = false;
  switch (in.kind) {
    case 23:
      // A guard counts only with hit points left and from a direction other than 1; otherwise the
      // blow takes hold with slot 14 and state 8.
      if ((in.victimSphere & (kSphereSolid | kSphereGuard)) && in.hasHp && !front) {
        blocked = light = true;
      } else {
        out.slot = 14, out.state = 8, out.setSpeed = true, out.speed = 1.0f, out.hitFlag8Timer = 3;
      }
      break;
    case 9:
      if ((in.victimSphere & (kSphereNoDamage9 | kSphereSolid | kSphereGuard)) && in.hasHp && !front) {
        blocked = light = true;
      } else {
        out.sphereClear |= kSphereNoDamage9 | kSphereSolid | kSphereGuard;
        out.slot = 14, out.state = 8, out.setSpeed = true, out.speed = 1.0f, out.hitFlag8Timer = 8;
        out.recordSet |= kRecordThrown;
      }
      break;
    case 25:
      out.slot = 14, out.state = 15, out.setSpeed = true, out.speed = 1.0f, out.hitFlag8Timer = 30, out.getUp = 0;
      break;
    default: {
      // An airborne victim always takes the heavy path if knock-down is enabled. On the ground the
      // class must be nonzero, and a solid or guarding victim still avoids it when the blow is
      // from a blade.
      const bool heavy =
          in.knockdownEnabled && (in.airborne || (g != 0 && (!(in.victimSphere & (kSphereSolid | kSphereGuard)) ||
                                                             !(in.attackerSphere & kSphereBlade))));
      if (heavy) {
        Heavy(in, g, out);
        out.launched = true;
      } else if ((in.record & kRecordArmour) && in.hasHp) {
        // Armour takes the blow without a new motion or state, only a short hit stop.
        out.shrugged = true;
        out.hitFlag8Timer = 4;
        out.hitStop = 2;
      } else {
        light = true;
      }
      break;
    }
  }
  if (light) {
    out.hitFlag8Timer = 2;
    const bool player = in.record & AF_PLAYER;
    bool done = false;
    // Blocked is tested as well because kinds 9 and 23 can be stopped by a solid sphere without
    // the guard flag.
    if (player && ((in.victimSphere & kSphereGuard) || blocked) && in.sin && in.hasHp) {
      out.slot = 43, out.motionSpeed = 1.2f;
      out.resetDownHits = true;
      blocked = true;
      out.parried = true;
      out.faceAttacker = in.haveAttacker;
      out.state = 110;
      out.sphereClear |= 0x2000;
      done = true;
    }
    if (!done && !player && (in.victimSphere & (kSphereSolid | kSphereGuard)) && !front &&
        (in.attackerSphere & kSphereBlade) && in.hasHp) {
      out.slot = 14, out.motionSpeed = (in.record & AF_SPAWNED) ? 1.3f : 0.8f;
      out.state = 4;
      done = true;
    }
    if (!done) {
      out.reactionIndex = in.dir;
      // Dir 2 gives slot 6.
      out.slot = 4 + in.dir;
      out.crossFade = !in.knockdownEnabled;
      out.state = 4;
    }
    // The light reaction by the blow's kind.
    bool markStagger = false;
    out.setSpeed = true;
    // Applies to parry, guard and flinch alike, adjusting the speed and the timer of 2 set above;
    // for kind 2 the timer becomes 3.
    switch (in.kind) {
      case 2:
      case 13:
      case 18:
        out.motionScale = 0.7f;
        ++out.hitFlag8Timer;
        out.speed = 1.0f;
        break;
      case 8:
        out.setSpeed = false;
        ++out.hitFlag8Timer;
        markStagger = in.staggerEnabled;
        break;
      case 26:
        out.speed = 0.7f;
        out.hitFlag8Timer = 0;
        out.sphereClear |= kSphereNoHits;
        out.sphereSet |= kSphereHit26;
        out.hitFlagTimer = 6;
        break;
      default:
        out.speed = 0.7f;
        if (in.victimSphere & kSphereHeavyFlinch) ++out.hitFlag8Timer;
        break;
    }
    // Comes last because it replaces the slot and state chosen above. Without hit points it
    // happens even after a guard; with them, only for kind 8 when staggering is enabled and the
    // blow wasn't blocked.
    if (!in.hasHp || (markStagger && !blocked)) {
      out.stagger = true;
      out.slot = in.faceAway ? 15 : 16;
      out.motionSpeed = 0.8f, out.once = true, out.crossFade = false, out.startPhase = 0;
      out.state = 7;
      if (markStagger)
        out.recordSet |= kRecordDown;
      else
        out.clearTarget = true;
      out.launched = true;
    }
  }
  out.blocked = blocked;
  // Also covers the paths that skipped the light reaction, such as kind 25.
  if (g != 2 && !in.hasHp && !in.airborne) out.clearTarget = true;
  return out;
}

// Here g is the class after DecideHitReaction's changes. A blocked blow gets effect 1 whatever its
// kind, and no sound is chosen.
HitEffectChoice ChooseHitEffect(int32_t kind, bool blocked, bool killed, int32_t g, int32_t dir) {
  HitEffectChoice c;
  if (blocked) {
    c.effect = 1;
    return c;
  }
  switch (kind) {
    case 2:
    case 13:
    case 18:
    case 19:
    case 20:
      c.effect = 8;
      c.sound = {23, 5, 3};
      return c;
    case 9:
    case 23:
      c.effect = 4;
      // Set or cleared on each such blow, so a mark from an earlier one doesn't linger.
      if (dir == 1)
        c.recordSet = kRecordFrontBlow;
      else
        c.recordClear = kRecordFrontBlow;
      return c;
    case 10:
      c.effect = 3;
      return c;
    case 22:
      c.effect = 6;
      return c;
    case 26:
      c.effect = 7;
      c.sound = {34, 5, 3};
      return c;
    case 0:
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 11:
      c.effect = killed ? 8 : 0;
      c.sparks = true;
      // Class 3 keeps the default sound; class 0 gives 22 and the others 23.
      if (g != 3) c.sound = {g == 0 ? 22 : 23, 5, 4};
      return c;
    default:
      c.effect = killed ? 8 : 2;
      if (g != 3) c.sound = {g == 0 ? 34 : 35, 8, 4};
      return c;
  }
}

// True only for the call that takes the lock; while it is held, further deaths get false and must
// not count on owning it.
bool TakeDeathLock(bool suspendPending, bool versus) {
  if (suspendPending || versus || g_deathLock) return false;
  power::Lock();
  g_deathLock = true;
  return true;
}

bool HasDeathLock() { return g_deathLock; }

void ReleaseDeathLock() {
  // A release without a held lock does nothing, so the power lock isn't undone twice.
  if (!g_deathLock) return;
  power::Unlock();
  g_deathLock = false;
}

}  // namespace actors
