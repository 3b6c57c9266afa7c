// The player's sword throw and catch, quick items, the hit recoil and the
// dodges out of it.
#include <cmath>

#include "actors/CTParticleSpawn.h"
#include "actors/CTPlayer.h"
#include "actors/CTPlayerAttack.h"
#include "core/CMPadMng.h"
#include "core/Random.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "rules/ItemTables.h"

namespace actors {

namespace {

// Handles throwing and catching the sword, using quick items, and getting out of a hit recoil by
// an action, roll or side step. The Try methods check conditions and set the state; the State
// methods then advance it once per call and mostly return to state 103 when the motion ends.
// stateTimer and stateStep are reused throughout: in the item state the timer holds the item
// number, while elsewhere it counts calls. A throw releases its object partway through the motion,
// guarded by stateStep so that it happens once.
constexpr float kPi = 3.1415927f, kHalfPi = 1.5707964f;

}  // namespace

// Takes confirm only while the sword is shown; TryChainAttack, which runs earlier, deals with
// confirm when it is not. StateChain can enter the same state and motion from a link.
int32_t CTPlayer::TrySwordThrow(ActorRecord& r) {
  if (!status || !status->HasAbility0() || (r.flags & AF_SHEATHED) || !IsCharCodeSin()) return 0;
  if (!(pressed & kPadConfirm) || !SwordShown()) return 0;
  r.flags &= ~(AF_WISH_NEXT | AF_WISH_SPECIAL | AF_WISH_RELEASE);
  r.state = 112;
  PlayMotion(94, 1.0f, 0.2f, 0.0f, true);
  motion.SetSpeedScaleFlag(1);
  stateStep = 0;
  stateTimer = 0;
  SetMotionLoop(false);
  PinRootMotion(r);
  AimThrow();
  return 1;
}

void CTPlayer::ThrowSword() {
  // The trail is a ring of eight, and adding 7 steps back one entry: index 0 reads entry 7.
  const VtgVector& tip = trailTip[(trailIndex + 7) & 7];
  CTSwordThrow t;
  t.start = {tip.x, tip.y - 2.5f, tip.z, 1.0f};
  t.yaw = yaw;
  CTPlayerWorld& w = GetPlayerWorld();
  VtgVector at;
  VtgVector d;
  if (w.FindInCone(hitSphere, position, WrapAngle(-kHalfPi - yaw), TargetMask(*this), &at)) {
    d = {at.x - t.start.x, at.y - t.start.y, at.z - t.start.z, 0.0f};
  } else {
    const float ahead = -kHalfPi - yaw;
    d = {std::cos(ahead), 0.0f, std::sin(ahead), 0.0f};
  }
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Scales the aim to length 10 whatever the distance. If the target lies exactly at the start
  // point, the velocity stays zero and the division is avoided.
  if (len > 0.0f) t.velocity = {d.x * 10.0f / len, d.y * 10.0f / len, d.z * 10.0f / len, 0.0f};
  const float level = status ? static_cast<float>(status->level) : 0.0f;
  // At level 10 this is 1000 * 0.02 * 20 = 400; without a status, level 0 gives 100.
  t.power = static_cast<int32_t>((level * 50.0f + 500.0f) * 0.02f * (level + 10.0f));
  // A sword the field could not throw stays in the hand: nothing would
  // bring it back.
  if (w.ThrowSword(*this, t)) {
    ShowSword(false);
    rec.flags |= AF_EVENT_SWORD;
  }
  PlaySe3D(43, position);
}

void CTPlayer::StateThrow(ActorRecord& r) {
  TurnDesiredYaw();
  if (IsMotionEnded()) {
    r.state = 103;
    if (CurrentMotion() != 33) PlaySlot(0, 1.0f, -1.0f, 0.0f, false);
    SetRootMode(r, 0x20000000u, true);
    motion.SetSpeedScaleFlag(0);
    return;
  }
  if (stateStep == 0) {
    // The sword leaves on the ninth call, since the timer is raised before the comparison.
    if (++stateTimer > 8) {
      stateStep = 1;
      ThrowSword();
    }
  } else if ((released & kPadSquare) && status && status->GetChargeLevel()) {
    ReleaseBeastFromCharge();
    EndEffects();
    return;
  }
  ActionMotion(r, true);
}

// Accepted from state 103 or from the last fifth of a throw; otherwise the call does nothing.
// fromThrow has to be worked out before PlayMotion, which replaces the motion whose phase it
// reads.
void CTPlayer::StartCatchPose() {
  ActorRecord& r = rec;
  const bool fromThrow = r.state == 112 && GetMotionPhase() > 0.8f;
  if ((r.state != 103 && !fromThrow) || CurrentMotion() == 33) return;
  motion.SetSpeedScaleFlag(1);
  PlayMotion(33, 1.0f, -1.0f, 0.0f, true);
  SetTarget(nullptr);
  if (fromThrow) {
    RefreshPose();
    r.flags &= ~(AF_WISH_NEXT | AF_WISH_SPECIAL | AF_WISH_RELEASE);
  } else {
    PinRootMotion(r);
  }
  r.state = 116;
  stateTimer = 0;
}

void CTPlayer::StateCatch(ActorRecord& r) {
  if (IsMotionEnded()) {
    r.state = 103;
    PlaySlot(0, 1.0f, -1.0f, 0.0f, false);
    SetRootMode(r, 0x20000000u, true);
    if (CurrentMotion() != 33) motion.SetSpeedScaleFlag(0);
    return;
  }
  // StartCatchPose zeroed the timer, so the two sounds fall on the sixth and thirteenth calls.
  ++stateTimer;
  if (stateTimer == 6) PlaySe3D(419, r.rootPos);
  if (stateTimer == 13) PlaySe3D(44, r.rootPos);
  ActionMotion(r, true);
}

int32_t CTPlayer::TryItem(ActorRecord& r) {
  if (!(pressed & kPadTriangle) || !IsCharCodeSin()) return 0;
  if (IsVersusPlay()) {
    if (GetPlayerWorld().ThrownItems(isSecondPlayer) < kVersusItemLimit) {
      r.state = 121;
      PlayMotion(22, 1.0f, 0.1f, 0.0f, true);
      // Versus play uses item 23 and touches no quick slot; StateItem reads the number back from
      // the timer.
      stateTimer = 23;
      stateStep = 0;
    }
    return 0;
  }
  if (!status) return 0;
  const int32_t slot = status->quickCursor;
  if (status->GetQuickSlotCount(slot) <= 0) return 0;
  const int32_t item = status->GetQuickSlotItem(slot);
  if (item <= 0 || item == 5) return 0;
  const bool sheathed = (r.flags & AF_SHEATHED) != 0;
  if (item == 21 && (GetPlayerWorld().IsItemBlocked() || sheathed)) return 0;
  const int32_t kind = status->GetItemUseKind(item);
  if ((item == 22 || item == 23 || (kind >= 3 && kind <= 7)) && sheathed) return 0;
  // StateItem consumes whatever the cursor points at later in the motion, so the cursor must not
  // move until the lock is lifted.
  status->LockQuickSlotCycle();
  r.state = 121;
  // Kinds 3 to 7 map to elements 0 to 4, so kind 5 summons element 2. These items are applied and
  // consumed at once, at level 1, and never wait for the item motion.
  if (kind >= 3 && kind <= 7) {
    beastTargetSet = 0;
    status->ApplyItemEffect(item, 1);
    beastElement = static_cast<int8_t>(kind - 3);
    SummonBeast(1, beastElement);
    status->SetAttack(5, item, 0, 0);
    status->UnlockQuickSlotCycle();
    status->UseQuickSlotItem(slot);
    itemBeast = 1;
    return 1;
  }
  PlayMotion(kind == 2 ? 22 : 0, 1.0f, 0.1f, 0.0f, true);
  stateTimer = static_cast<uint8_t>(item);
  r.flags |= AF_INIT_PENDING;
  stateStep = 0;
  return 1;
}

// Raises the versus count once per throw, not once per object. yaw is turned for each object of
// the fan, since the player itself is passed along too, and is put back afterwards.
void CTPlayer::ThrowItems(int32_t item) {
  CTPlayerWorld& w = GetPlayerWorld();
  const bool versus = IsVersusPlay();
  if (versus) ++w.ThrownItems(isSecondPlayer);
  const float kept = yaw;
  // Fallback start point for when the hand has no node.
  VtgVector hand = position;
  HandPosition(0, &hand);
  for (int32_t i = 0; i < ThrownObjectCount(item); ++i) {
    yaw = WrapAngle(kept + ThrownItemFan(item, i));
    CTItemThrow t;
    t.item = item;
    t.model = GetItemModelName(item);
    t.start = hand;
    t.yaw = yaw;
    t.subIndex = 2 * i;
    t.kind = ThrownItemKind(item);
    t.playerNo = versus ? isSecondPlayer : -1;
    t.doubleSpeed = versus;
    if (item == 22) t.setYSpeed = true, t.ySpeed = GetRandomFloat(-1.0f) - 0.5f;
    w.ThrowItem(*this, t);
  }
  yaw = kept;
}

void CTPlayer::StateItem(ActorRecord& r) {
  if (IsMotionEnded()) {
    r.state = 103;
    if (status) status->UnlockQuickSlotCycle();
    return;
  }
  // The item takes effect once, past 40 percent of the motion; stateStep blocks a second use.
  if (stateStep == 0 && GetMotionPhase() > 0.4f) {
    stateStep = 1;
    const int32_t item = stateTimer;
    // A versus item comes from the match, not from the quick slots.
    if (status && !IsVersusPlay()) {
      status->ApplyItemEffect(item, 1);
      status->UseQuickSlotItem(status->quickCursor);
    }
    if (item >= 21 && item <= 23) {
      // Only the throwing motion produces objects; another motion gets just the sound.
      if (CurrentMotion() == 22) {
        ThrowItems(item);
        PlaySe3D(402, r.rootPos);
      } else {
        PlaySe3D(403, r.rootPos);
      }
    }
  }
  ActionMotion(r, false);
}

// Rewrites the hit timer to 15 on every call, so it starts to run down only after the recoil ends.
// Speed falls by 0.14 a call, dust alternates between the feet above 0.3, and recovery opens past
// phase 0.7.
void CTPlayer::StateRecoil(ActorRecord& r) {
  r.hitFlag8Timer = 15;
  r.speed = r.speed - 0.14f < 0.0f ? 0.0f : r.speed - 0.14f;
  if (r.speed > 0.3f) SpawnFootDust(r.surfaceType, (r.frame & 1) == 0 ? r.leftFootPos : r.rightFootPos);
  MoveForward(r);
  if (IsMotionEnded()) {
    r.state = 103;
    return;
  }
  if (GetMotionPhase() > 0.7f) TryRecover(r);
}

int32_t CTPlayer::TryRecover(ActorRecord& r) {
  if (TryActions(r)) return 1;
  TurnDesiredYaw();
  if (moveInput <= 0.0f) return 0;
  desiredYaw = YawOfDirection(moveDir.x, moveDir.z);
  const float d = GetAngleDelta(desiredYaw, yaw);
  if (std::fabs(d) > 1.8f) {
    StartRoll(r);
  } else {
    PlaySlot(d > 0.0f ? 44 : 45, 1.0f, 0.1f, 0.0f, true);
    r.state = 111;
    PinRootToAltIdle(r);
    yaw = desiredYaw;
  }
  PlayVoice(14, &position, 0);
  return 1;
}

void CTPlayer::StartRoll(ActorRecord& r) {
  if (dodgeCooldown != 0) return;
  r.speed = 0.0f;
  r.state = 109;
  // The roll faces half a turn away from the wanted direction.
  desiredYaw = WrapAngle(desiredYaw - kPi);
  yaw = desiredYaw;
  PlaySlot(23, 1.0f, 0.2f, 0.0f, true);
  r.flags &= ~AF_WISH_NEXT;
  // StateRoll raises the step before using it, so starting at -3 makes step 0 fall on its third
  // call.
  stateStep = static_cast<int8_t>(-3);
  stateTimer = 0;
  PinRootMotion(r);
  rootAnchor = rootPrev = idleRoot;
}

void CTPlayer::ForceRoll() {
  desiredYaw = 0.0f;
  // Clears the cooldown, since StartRoll would otherwise refuse.
  dodgeCooldown = 0;
  StartRoll(rec);
}

void CTPlayer::RollSplash(ActorRecord& r, const VtgVector& at) {
  // Takes x and z from the body point but the height from the water surface.
  const VtgVector p{at.x, r.waterLevel, at.z, 1.0f};
  CTParticleRequest a;
  a.kind = 39, a.textureSet = 36, a.position = p, a.size = {0.6f, 0.6f, 0.6f, 0.0f};
  SpawnParticle(a);
  CTParticleRequest b = a;
  b.kind = 22, b.textureSet = 22;
  SpawnParticle(b);
}

void CTPlayer::StateRoll(ActorRecord& r) {
  stateStep = static_cast<int8_t>(stateStep + 1);
  const float phase = GetMotionPhase();
  if (r.flags & AF_IN_WATER) {
    // Phase advances in steps and may never equal the mark, hence the tolerance around it.
    if (std::fabs(phase - 0.267f) <= 0.005f) RollSplash(r, r.headPos);
    if (std::fabs(phase - 0.51f) <= 0.01f) RollSplash(r, position);
  }
  if (IsMotionEnded()) {
    PlaySlot(GetIdleMotion(), 1.0f, -1.0f, 0.0f, false);
    SetRootMode(r, 0x20000000u, true);
    r.state = 103;
    dodgeCooldown = 32;
    return;
  }
  // At step 30 the roll may be steered and restarted, at most twice. A direction over 0.2 radians
  // off shifts the wanted yaw by a tenth of the difference, and the motion goes back to phase
  // 0.065.
  if (stateStep == 30 && stateTimer < 2) {
    ++stateTimer;
    if (ReadMoveInput()) {
      const float d = GetAngleDelta(desiredYaw, YawOfDirection(moveDir.x, moveDir.z));
      if (std::fabs(d) > 0.2f) {
        desiredYaw = WrapAngle(desiredYaw - 0.1f * d);
        SetMotionPhase(0.065f);
        RefreshPose();
        stateStep = 0;
      }
    }
  } else if (stateStep > 30) {
    if (TryActions(r)) {
      SetRootMode(r, 0x20000000u, true);
      dodgeCooldown = 32;
    } else if (r.state == 109) {
      VtgVector pad;
      // TryActions can answer 0 after a versus item has already set state 121, so the roll state
      // is checked again before the stick may break out.
      if (GetPadMoveVector(&pad, padSlot) > 0.4f) {
        ReadMoveInput();
        StartMove();
        dodgeCooldown = 32;
      }
    }
  }
  const float keptY = r.velocity.y;
  r.velocity = {0, 0, 0, 0};
  // No root motion on step 0, where a restart has just moved the phase back, nor after another
  // state has taken over.
  if (r.state == 109 && stateStep != 0) AddRootMotion(r);
  r.velocity.y += keptY;
  r.velocity.x *= 1.2f, r.velocity.y *= 1.2f, r.velocity.z *= 1.2f;
  MoveWithCollision(&r.velocity);
}

void CTPlayer::StateSideStep(ActorRecord& r) {
  TurnDesiredYaw();
  r.hitFlag8Timer = 15;
  if (tiltWeight > 0.0f) tiltWeight -= 0.06f;
  if (IsMotionEnded()) {
    r.state = 103;
    PlaySlot(0, 1.0f, -1.0f, 0.0f, false);
    SetRootMode(r, 0x20000000u, false);
    r.flags &= ~AF_INIT_PENDING;
    ChangeSphereFlags(0, 0x2000);
    // The fade above can overshoot slightly, 0.05 becoming -0.01, so the weight is set to exactly
    // zero here.
    tiltWeight = 0.0f;
    return;
  }
  TurnToward(desiredYaw, 0.3f);
  // Unlike the roll, this drops vertical velocity as well, leaving root motion as the only source
  // of movement.
  r.velocity = {0, 0, 0, 0};
  AddRootMotion(r);
  MoveWithCollision(&r.velocity);
}

}  // namespace actors
