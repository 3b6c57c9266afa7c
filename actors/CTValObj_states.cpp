// The sixteen common states every actor runs: spawn, idle, move, stop, the
// hit reactions (down-slide, knocked down, get up, lying, stagger, held),
// sheathe and draw, and the scripted states (motion, talk, walk to, wander).
#include <cmath>

#include "actors/CTParticleSpawn.h"
#include "actors/CTValObj.h"
#include "actors/CTVoiceTable.h"
#include "core/Random.h"
#include "iface/COFieldProc.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"

namespace actors {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;

// The facing of a heading and the heading of a yaw are the same turn.
float Facing(float m) { return WrapAngle(-kHalfPi - m); }

// Turns crawl while time runs slowed (the activation scene, a slowed motion).
void Turn(CTValObj& a, float goal, float k) {
  // k is the share of the remaining angle turned per step. With k = 0.2 the slowed share is 0.004.
  const float s = ActivationScene() || a.motion.slow ? 0.02f : 1.0f;
  a.yaw = WrapAngle(a.yaw + GetAngleDelta(a.yaw, goal) * k * s);
}

// Move forward with the motion's root displacement added.
void MoveWithRoot(CTValObj& a, ActorRecord& r) {
  // The heading's velocity overwrites x and z first, because the root's step is added on top of
  // it.
  r.velocity.x = std::cos(r.moveYaw) * r.speed;
  r.velocity.z = std::sin(r.moveYaw) * r.speed;
  a.AddRootMotionVelocity(r);
  a.MoveWithCollision(&r.velocity);
}

// The idle a scripted motion returns to: slot 13 on the alternate table.
int32_t ScriptedIdle(CTValObj& a) {
  return a.motionTable && a.motionTable == a.altMotionTable ? 13 : a.GetIdleMotion();
}

// A scripted state's move by the motion's root alone; true when it moved
// more than a shuffle.
bool RootMove(CTValObj& a, ActorRecord& r) {
  if (!a.rootMoveActive) return false;
  r.velocity.x = r.velocity.z = 0.0f;
  // This also runs when the step is thrown away, because it brings rootPrev up to date for the
  // next one.
  a.AddRootMotionVelocity(r);
  if (a.skipRootMove) {
    a.skipRootMove = 0;
    return false;
  }
  const VtgVector& v = r.velocity;
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A displacement of 3 or more is taken for a jump in the motion and not applied, although the
  // result still reports movement.
  if (len < 3.0f) a.MoveWithCollision(&r.velocity);
  return len > 0.6f;
}

// Stops at exactly 0, which KnockedDown needs for its equality test on the speed.
void Decay(ActorRecord& r, float d) {
  r.speed -= d;
  if (r.speed < 0.0f) r.speed = 0.0f;
}

bool Playing(CTValObj& a, int32_t slot) { return a.IsPlayingSlot(slot); }

bool FloorMoving() {
  COFieldProc* field = GetFieldProc();
  return field && field->IsFloorMoving();
}

void SkidDust(CTValObj& a, ActorRecord& r) {
  CTParticleRequest p;
  p.kind = 1;
  p.textureSet = 1;
  // Odd and even frames alternate between the feet.
  p.position = (r.frame & 1) ? r.rightFootPos : r.leftFootPos;
  p.parameter = r.surfaceType;
  p.owner = &a;
  SpawnParticle(p);
}

void MarkerFade(CTValObj& a) {
  if (a.alpha > 0.0f) {
    a.alpha -= 0.01f;
    // The fade halts at 0.1 here; the lying state takes it the rest of the way. At that alpha the
    // glow below is 1.3 - 0.13 = 1.17.
    if (a.alpha < 0.1f) a.alpha = 0.1f;
  }
  a.fadeGlow = 1.3f - 1.3f * a.alpha;
}

// lyingTime may start above 0 to shorten the wait. A spawned actor begins with its drops marked
// done, so the ordinary enemy branch of Lying drops nothing for it.
void LieDown(CTValObj& a, ActorRecord& r, float lyingTime) {
  r.flags |= AF_INIT_PENDING;
  r.state = 7;
  a.lyingTime = lyingTime;
  a.dropsDone = (r.flags & AF_SPAWNED) ? 1 : 0;
}

void Die(CTValObj& a, ActorRecord& r, int32_t slot, bool voice) {
  a.PlaySlot(slot, 1.0f, 0.1f, 0.0f, true);
  LieDown(a, r, 0.0f);
  r.hitFlag8Timer = 255;
  a.PinRootMotion(r);
  if (voice) {
    a.PlayVoice(3, nullptr, 0);
    if (a.markerEnemy) a.CreateMarkerProp();
  }
}

// The blow's launch out of the stagger and the held states.
void Launch(CTValObj& a, ActorRecord& r, uint32_t roll, bool groundTest) {
  // The negative rate starts the motion without a blend.
  a.PlaySlot(18, 1.0f, -1.0f, 0.0f, true);
  a.SetMotionLoop(false);
  r.speed = 0.3f;
  r.hitFlag8Timer = 3;
  // Y grows downward, as the ground probe below shows, so a negative velocity throws the body up.
  r.velocity.y = -1.2f;
  // A wait of 2 to 31 steps on the ground before getting up; a roll of 45 gives 2 + 15 = 17.
  r.stateCounter = static_cast<uint8_t>(2 + roll % 30);
  r.state = 5;
  a.PlayVoice(0, nullptr, 7);
  CMActorHits* hits = GetActorHits();
  if (groundTest) {
    CTActorContact hit{};
    const VtgVector down{0, 1000.0f, 0, 0};
    const bool ground = hits && hits->QueryGround(a.hitSphere, kMaskBase, a.position, down, &hit);
    if (ground) {
      // With ground below, the body flies backwards, opposite to its facing.
      r.moveYaw = Facing(a.yaw) + kPi;
    } else {
      // Nothing below: the blow carries it off along the stored wander yaw.
      const float w = a.wanderPoint.w;
      r.moveYaw = WrapAngle(-kHalfPi - w);
      a.yaw = WrapAngle(w + kPi);
      // Walls are ignored at first; KnockedDown brings them back once the body falls faster than
      // 0.2.
      r.flags |= AF_NO_WALLS;
      r.speed = 0.8f;
      r.velocity.y = -1.6f;
      a.SetMotionSpeed(0.8f);
    }
    a.ChangeSphereFlags(0, 0x00400000);
  }
  r.moveYaw = WrapAngle(r.moveYaw);
  // The facing is kept with the sphere as a heading. KnockedDown reads it back and turns it into a
  // yaw again, so the body holds this facing in flight.
  if (hits && a.hitSphere) hits->SetAttackPower(a.hitSphere, Facing(a.yaw));
  r.flags &= ~AF_LANDING_DONE;
}

// Slows the reaction by 0.01 a step, down to 0.2, until phase 0.3, then goes over to slot 17 and
// leaves it playing.
void StaggerMotion(CTValObj& a) {
  if (Playing(a, 17)) return;
  const float phase = a.GetMotionPhase();
  if (phase < 0.3f) {
    float m = a.GetMotionSpeed() - 0.01f;
    if (m < 0.2f) m = 0.2f;
    a.SetMotionSpeed(m);
  } else {
    a.SetMotionSpeed(0.0f);
    a.PlaySlot(17, 1.0f, 0.025f, 0.0f, false);
  }
}

// Runs once and goes on to idle. FlushSpawnState may run it early, when an order arrives before
// the first step.
void Spawn(CTValObj& a, ActorRecord& r) {
  // The spawned actor's own sphere: kind 7, radius 4.
  if (CMActorHits* hits = GetActorHits()) {
    // The old sphere goes first, so an actor spawned again does not keep two.
    if (a.hitSphere) hits->RemoveSphere(a.hitSphere);
    a.hitSphere = hits->AddSphere(&a.worldCopy, 7, &a, 4.0f);
    if (a.hitSphere) hits->SetHitHandler(a.hitSphere, CTValObj::OnHit);
  }
  r.velocity.y = 0.01f;
  r.state = 1;
  r.flags |= AF_SPAWNED;
  a.ChangeSphereFlags(0x10000000, 0);
  if (a.sword.row >= 0) a.SetSword(a.sword.row);
  // The root offsets of the two idles at their first frame.
  if (a.model && a.motion.motionCount) {
    // At speed 0.001 the Update stays practically on the first frame, and the negative rate means
    // no blend, so the root read is that of this motion alone. Slot 28 comes second because it is
    // the one left playing for the sheathed actor.
    a.PlaySlot(0, 0.001f, -1.0f, 0.0f, false);
    a.motion.Update();
    a.idleRoot = a.motion.rootPosition;
    a.PlaySlot(28, 0.001f, -1.0f, 0.0f, false);
    a.motion.Update();
    a.motion.ApplyPose();
    a.altIdleRoot = a.rootAnchor = a.rootPrev = a.motion.rootPosition;
    // Undoes the tiny speed used for measuring.
    a.SetMotionSpeed(1.0f);
  }
  r.flags |= AF_SHEATHED;
  a.SetSwordInHand(false);
  a.SetLeftHandShape(0);
  a.SetRightHandShape(0);
  if (CMActorHits* hits = GetActorHits()) {
    CTActorContact hit{};
    // The probe starts one unit above the actor and looks down, so a floor at the actor's own
    // height is still found.
    const VtgVector start{a.position.x, a.position.y - 1.0f, a.position.z, 0}, down{0, 1, 0, 0};
    if (hits->QueryGround(nullptr, 0x74F04C00, start, down, &hit)) a.position.y = hit.point[1];
  }
  a.brightness = a.shade ? 0.2f : 0.5f;
  r.flags &= ~AF_INIT_PENDING;
}

void Idle(CTValObj& a, ActorRecord& r) {
  if (a.idleFrames < 0xFFFF) ++a.idleFrames;
  // A result of 0 from Think ends the idle for this step and restarts the idle count, which
  // otherwise stops at 0xFFFF instead of wrapping.
  if (a.Think(r) == 0) {
    a.idleFrames = 0;
    return;
  }
  const bool alt = a.motionTable && a.motionTable == a.altMotionTable;
  if (r.flags & AF_SHEATHED) {
    const int32_t w = alt ? 13 : 28;
    // After 180 idle frames, status type 2 changes from the waiting slot to 29. On the alternate
    // table slot 13 simply goes on.
    if (a.idleFrames < 180 || alt) {
      if (!Playing(a, w) && a.IsMotionEnded()) a.PlaySlot(w, 1.0f, 0.03f, 0.0f, false);
    } else if ((a.statusType & 0x7FFFFFFF) == 2 && Playing(a, w)) {
      a.PlaySlot(29, 1.0f, 0.03f, 0.0f, false);
    }
  } else if (!alt) {
    const int32_t idle = a.GetIdleMotion();
    if (!Playing(a, idle) && a.IsMotionEnded()) a.PlaySlot(idle, 1.0f, 0.03f, 0.0f, false);
  }
  // A resting actor skips the collision move unless something pushes it, it has vertical speed or
  // the floor moves.
  if (a.push[0] != 0.0f || a.push[1] != 0.0f || r.velocity.y != 0.0f || FloorMoving()) a.MoveForward(r);
}

void Move(CTValObj& a, ActorRecord& r) {
  // Either call returning true has taken over the step, so nothing of the move may follow.
  if (a.TryDropDown(r) || a.FollowStance(r)) return;
  VtgVector d{0, 0, 0, 0};
  if (r.target) d = {r.target->x - a.position.x, 0, r.target->z - a.position.z, 0};
  const bool walking = Playing(a, a.GetWalkMotion());
  a.SetMotionSpeed(walking ? 1.0f : 2.0f * r.speed);
  const float dist = std::sqrt(d.x * d.x + d.z * d.z);
  // The touch flag is cleared so that each touch counts once. Only contacts of kind 4 raise the
  // counter, and six of them end the move as if the goal were reached.
  if ((a.SphereFlags() & 0x40) && a.stuckCounter != 255) {
    a.ChangeSphereFlags(0, 0x40);
    CMActorHits* hits = GetActorHits();
    if (hits && a.hitSphere && hits->GetTouchedBy(a.hitSphere) == 4) ++a.stuckCounter;
  }
  // The arrival distance grows with speed to leave room for stopping: a speed of 1.0 gives 1.2 *
  // 32 = 38.4.
  if (dist < (r.speed + 0.2f) * 32.0f || a.stuckCounter >= 6 || !r.target) {
    a.stuckCounter = 0;
    r.target = nullptr;
    if (r.speed > 0.8f && walking) {
      r.state = 3;
      a.SetMotionLoop(false);
    } else if (r.speed > 0.8f) {
      // The target is already null, so this branch returns on each step and slows the run until
      // the motion is within its first fifth. The stop motion then starts from a fitting point of
      // the stride.
      Decay(r, 0.088f);
      if (a.GetMotionPhase() <= 0.2f) {
        r.state = 3;
        a.PlaySlot(a.GetStopMotion(), 1.0f, 0.2f, 0.0f, true);
      }
    } else {
      r.state = 3;
      a.PlaySlot(a.GetIdleMotion(), 1.0f, 0.05f, 0.0f, false);
    }
  } else {
    r.moveYaw = std::atan2(d.z, d.x);
    r.speed += 0.04f;
    // A walker within 48 of the goal is held to a fifth of the top speed, which also keeps it from
    // breaking into a run.
    const float cap = dist < 48.0f && walking ? 0.2f * r.maxSpeed : r.maxSpeed;
    if (r.speed > cap) r.speed = cap;
    if (walking && r.speed > 0.7f * r.maxSpeed) {
      // The run starts at the walk's phase, so the feet keep their rhythm.
      a.PlaySlot(a.GetRunMotion(), 1.0f, 0.1f, a.GetMotionPhase(), false);
    } else if (!walking) {
      a.CatchUpWarp(r);
    }
  }
  a.MoveForward(r);
  Turn(a, Facing(r.moveYaw), 0.2f);
  a.UpdateFootsteps(r.speed > 0.5f);
  a.facingTarget = a.yaw;
}

void Stop(CTValObj& a, ActorRecord& r) {
  if (a.TryDropDown(r) || a.FollowStance(r)) return;
  Decay(r, 0.048f);
  if (r.speed > 0.3f && !(r.flags & AF_SHEATHED) && a.GetMotionBlend() > 0.7f) SkidDust(a, r);
  // The decay stops at 0, so reaching 0 is the end of the stop.
  if (r.speed <= 0.0f) {
    r.speed = 0.0f;
    r.state = 1;
  }
  a.MoveForward(r);
}

void DownSlide(CTValObj& a, ActorRecord& r) {
  a.attackWindowBits |= 0x0F00;
  CMActorHits* hits = GetActorHits();
  const uint8_t kind = hits && a.hitSphere ? hits->GetAttackKind(a.hitSphere) : 0;
  // Kinds 2 and 13 slide farther: from speed 1.4 they take about 14 steps to stop, the others
  // about 10.
  Decay(r, kind == 2 || kind == 13 ? 0.10f : 0.14f);
  if (r.speed > 0.3f) SkidDust(a, r);
  if (a.IsMotionEnded()) {
    if (a.IsAlive()) {
      r.state = 1;
    } else {
      // Sliding within a quarter turn of the facing counts as forward and selects slot 16,
      // otherwise 15.
      const bool forward = std::fabs(GetAngleDelta(Facing(a.yaw), r.moveYaw)) <= kHalfPi;
      Die(a, r, forward ? 16 : 15, true);
    }
  }
  if (a.markerEnemy && !a.IsAlive()) MarkerFade(a);
  a.MoveForward(r);
}

// Handles the body both in the air and on the ground. It leaves for getting up or lying once the
// motion has ended and the speed is exactly 0; some landings leave earlier.
void KnockedDown(CTValObj& a, ActorRecord& r) {
  if (a.IsMotionEnded() && r.speed == 0.0f) {
    if (a.IsAlive()) {
      if (r.stateCounter != 0) {
        --r.stateCounter;
      } else {
        const int32_t slot = a.PlayingSlot();
        // The get-up motion depends on the fall that played: 8, 11 and 18 lead to slot 12, and 9
        // and 10 to 13. After another slot no new motion starts here, but the state still changes.
        if (slot == 8 || slot == 11 || slot == 18)
          a.PlaySlot(12, 1.0f, 0.08f, 0.0f, true);
        else if (slot == 9 || slot == 10)
          a.PlaySlot(13, 1.0f, 0.08f, 0.0f, true);
        a.SetMotionLoop(false);
        r.state = 6;
        a.PinRootToIdle(r);
        a.PlayVoice(1, nullptr, 0);
        return;
      }
    } else {
      LieDown(a, r, 0.0f);
      return;
    }
  }
  if (a.markerEnemy && !a.IsAlive()) {
    a.CreateMarkerProp();
    MarkerFade(a);
  }
  if (!(r.flags & AF_AIRBORNE)) {
    r.hitFlag8Timer = 3;
    a.ChangeSphereFlags(0x2008, 0);
    // AF_LANDING_DONE makes the splash and sound happen once per fall; a new launch clears it.
    if ((r.flags & AF_LANDED) && !(r.flags & AF_LANDING_DONE)) {
      a.SpawnLandingSplash(r);
      if (!(r.flags & AF_IN_WATER) && TakeGuardSlot(9, 4)) PlaySe3D(36, r.rootPos);
      if ((r.flags & AF_ENEMY) && !a.IsAlive()) {
        // Starting at 29 shortens the wait: the fade of an ordinary enemy begins after 21 steps
        // instead of 50, that of a marker enemy's limit of 30 after one.
        LieDown(a, r, 29.0f);
        a.SetMotionSpeed(1.0f);
        return;
      }
      // A player who recovered in the air with slot 42 lands standing, so the speed is limited and
      // the state goes to the stop instead of the ground slide.
      if ((r.flags & AF_PLAYER) && a.IsAlive() && a.PlayingSlot() == 42 && a.IsCharCodeSin()) {
        a.ChangeSphereFlags(0, 0x2000);
        a.tiltWeight = 0.0f;
        if (r.speed > 1.0f) r.speed = 1.0f;
        if (a.TryRecover(r)) return;
        r.state = 3;
        a.PlaySlot(a.GetLandMotion(), 1.0f, 0.34f, 0.5f, true);
        a.SetDesiredYaw(a.yaw);
        a.PlayVoice(15, nullptr, 0);
        return;
      }
      r.flags |= AF_LANDING_DONE;
    }
    Decay(r, 0.06f);
    if (r.speed > 0.2f) {
      CTParticleRequest p;
      p.kind = 1;
      p.textureSet = 1;
      p.position = (r.frame & 1) ? a.position : r.headPos;
      p.colour = {0.7f, 0.6f, 0.5f, 0.0f};
      SpawnParticle(p);
    }
    a.SetMotionSpeed(1.0f);
    if (a.tiltWeight < 1.0f) a.tiltWeight += 0.1f;
    a.push[0] = a.push[1] = 0.0f;
  } else if ((r.flags & AF_PLAYER) && a.IsAlive() && a.HasGuardFlag() && a.PlayingSlot() != 42 &&
             r.velocity.y >= 0.5f && a.IsCharCodeSin()) {
    // The recovery in the air: the body, falling at 0.5 or more, gets a small lift and loses its
    // tilt. The slot test keeps it from being triggered again while 42 plays.
    a.PlaySlot(42, 1.0f, 0.2f, 0.0f, true);
    a.tiltWeight = 0.0f;
    a.ChangeSphereFlags(0, 0x2000);
    r.velocity.y = -0.3f;
    if (r.speed > 1.0f) r.speed = 1.0f;
  } else {
    const float phase = a.GetMotionPhase();
    float m = a.GetMotionSpeed() - 0.033f;
    // Past phase 0.46 the speed drops by 0.073 a step to 0.01, so the pose nearly freezes until
    // the landing. Before that the floor is 0.25, or 0.1 just short of 0.46.
    if (phase > 0.46f) {
      m -= 0.04f;
      if (m < 0.01f) m = 0.01f;
    } else if (m < (phase > 0.45f ? 0.1f : 0.25f)) {
      m = phase > 0.45f ? 0.1f : 0.25f;
    }
    a.SetMotionSpeed(m);
    if (a.tiltWeight < 1.0f) a.tiltWeight += 0.01f;
  }
  // Ground and wall tests return once the body is falling, so a launch can first leave the place
  // where it began.
  if (r.velocity.y > 0.2f) r.flags &= ~(AF_NO_GROUND | AF_NO_WALLS);
  a.MoveForward(r);
  CMActorHits* hits = GetActorHits();
  const float power = hits && a.hitSphere ? hits->GetAttackPower(a.hitSphere) : 0.0f;
  // A body flying fast strikes the breakables and the ground it passes.
  if (r.speed > 0.2f && hits && a.hitSphere) {
    const float radius = hits->GetRadius(a.hitSphere) * 1.5f;
    const CTActorAttack strike{{r.headPos.x, r.headPos.y, r.headPos.z, 0}, {0, 0, 0, radius}, -kHalfPi - power, 1, 0};
    // A hit on something breakable holds the body for a moment.
    if (hits->AttackSphere(a.hitSphere, 0x00100C00, strike)) r.hitStop = 3;
  }
  Turn(a, -kHalfPi - power, 0.3f);
}

void GetUp(CTValObj& a, ActorRecord& r) {
  r.hitFlag8Timer = 2;
  if (a.tiltWeight > 0.0f) a.tiltWeight -= 0.06f;
  if (a.IsMotionEnded()) {
    r.state = 1;
    a.PlaySlot(0, 1.0f, 0.1f, 0.0f, false);
    // 0x20000000 keeps the root pinned until the blend is complete, when StepMotion lifts it. The
    // rebase takes the new idle's root as anchor.
    r.flags = (r.flags & ~AF_ROOT_MODE) | 0x20000000 | AF_REBASE_ROOT;
    a.ChangeSphereFlags(0, 0x2000);
    a.tiltWeight = 0.0f;
  }
  MoveWithRoot(a, r);
}

void Lying(CTValObj& a, ActorRecord& r) {
  const bool alive = a.IsAlive();
  if (a.GetMotionPhase() > 0.5f) {
    if (!alive) {
      a.ChangeSphereFlags(0x10, 0);
      a.RemoveHpGauge();
    } else {
      a.ChangeSphereFlags(0x2008, 0);
      r.hitFlag8Timer = 4;
    }
  }
  if ((r.flags & AF_IN_WATER) && std::fabs(a.GetMotionPhase() - 0.62f) < 0.005f) {
    // The body meets the water: a splash at the spine, at the actor's height.
    CTParticleRequest p;
    p.position = a.position;
    if (a.spineNode >= 0 && a.motion.worldMatrices) {
      VtgMatrix m;
      VtgMath__MtxMul(&m, &a.world, &a.motion.worldMatrices[a.spineNode]);
      p.position = {m.col[3].x, a.position.y, m.col[3].z, 1.0f};
    }
    p.size = {0.6f, 0.6f, 0.6f, 0};
    p.owner = &a;
    p.kind = 39, p.textureSet = 36;
    SpawnParticle(p);
    p.kind = 22, p.textureSet = 22;
    SpawnParticle(p);
    PlaySe3D(38, r.rootPos);
  }
  if (a.tiltWeight < 1.0f) a.tiltWeight += 0.1f;
  a.lyingTime += 1.0f;
  // The living rise after 65 steps. The dead begin their last phase after 50, or 30 for a marker
  // enemy.
  const float limit = alive ? 65.0f : a.markerEnemy ? 30.0f : 50.0f;
  // A marker enemy fades from the start of lying. The test for alpha above 0 lets the drops happen
  // once, on the step that reaches 0.
  if (!alive && a.markerEnemy && a.alpha > 0.0f) {
    a.alpha -= 0.02f;
    if (a.alpha <= 0.0f) {
      a.DropItems();
      a.RemoveHpGauge();
    }
  }
  if (a.lyingTime >= limit) {
    if (alive) {
      a.PlaySlot(Playing(a, 15) ? 12 : 13, 1.0f, 0.08f, 0.0f, true);
      r.state = 6;
      a.PinRootToIdle(r);
      a.ChangeSphereFlags(8, 0);
      r.hitFlag8Timer = 2;
      return;
    }
    a.distanceFade = 0;
    // The equality holds because lyingTime starts at the whole numbers 0 or 29 and grows by 1.
    if (a.markerEnemy && a.lyingTime == 33.0f) {
      // The marker enemy bursts into a ring of ten sparks.
      CTParticleRequest p;
      p.kind = 52;
      p.textureSet = 1;
      p.position = {r.rootPos.x, r.rootPos.y + 0.6f, r.rootPos.z, 1.0f};
      p.size = {3.5f, 3.5f, 3.5f, 0};
      p.colour = {1.0f, 0.8f, 0.6f, 0.1f};
      p.owner = &a;
      for (int32_t i = 0; i < 10; ++i) {
        // The sparks are 36 degrees apart, from -180 degrees for i = 0 over 0 for i = 5.
        const float angle = float(i) * 2.0f * kPi * 0.1f - kPi;
        p.velocity = {std::cos(angle) * 0.5f, -0.05f - GetRandomFloat(0.05f), std::sin(angle) * 0.5f, 0};
        SpawnParticle(p);
      }
    }
    if ((r.flags & AF_ENEMY) && !a.markerEnemy) {
      if (a.alpha > 0.0f) {
        a.alpha -= 0.03f;
        if (a.alpha <= 0.0f) a.RemoveHpGauge();
      }
      // Items fall while the body is still visible, about ten steps into the fade from full alpha.
      if (a.dropsDone == 0 && a.alpha < 0.7f) {
        a.DropItems();
        a.dropsDone = 1;
      }
    }
    if (r.flags & AF_IN_WATER) a.position.y += 0.02f;
  }
  Decay(r, 0.06f);
  r.velocity.x = std::cos(r.moveYaw) * r.speed;
  r.velocity.z = std::sin(r.moveYaw) * r.speed;
  // The root moves the body only in the pinned mode that Die sets.
  if ((r.flags & AF_ROOT_MODE) == AF_ROOT_PINNED) a.AddRootMotionVelocity(r);
  a.push[0] = a.push[1] = 0.0f;
  const VtgVector& v = r.velocity;
  if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) a.MoveWithCollision(&r.velocity);
  if (a.alpha <= 0.0f) {
    a.alpha = 0.0f;
    if (a.markerEnemy) {
      if (a.fadeGlow >= 2.0f) {
        // The prop is released on one step and the actor removed on a later one, so the release
        // comes first.
        if (!a.markerReleased) {
          a.ReleaseMarkerProp();
          a.markerReleased = 1;
        } else {
          r.flags |= AF_REMOVE;
        }
      }
    } else {
      r.flags |= AF_REMOVE;
    }
  } else {
    a.fadeGlow = 1.3f - 1.3f * a.alpha;
  }
}

// The stagger over: the dead fall, the rest flinch or, with knockdowns on,
// are thrown. A blow's own stagger cries, rolls generator B and tests the
// ground; a held one is silent, rolls A and does not.
void EndStagger(CTValObj& a, ActorRecord& r, bool ownBlow) {
  if (!a.IsAlive()) {
    Die(a, r, 15, ownBlow);
  } else if (!a.knockdownEnabled) {
    a.PlaySlot(5, 1.0f, 0.3f, 0.0f, true);
    r.state = 4;
  } else {
    Launch(a, r, ownBlow ? GetRandomB(0) : GetRandom(0), ownBlow);
  }
}

void Stagger(CTValObj& a, ActorRecord& r) {
  Decay(r, 0.14f);
  StaggerMotion(a);
  // While AF_EVENT_SWORD is set the actor stays in the stagger; clearing it ends the state.
  if (!(r.flags & AF_EVENT_SWORD)) EndStagger(a, r, true);
  // This is tested after the end of the stagger, because a launch with a ground test clears the
  // bit and the body then moves in the same step.
  if (!(a.SphereFlags() & 0x00400000)) a.MoveForward(r);
}

// Sheathing and drawing share one course. The sword changes place partway through the motion, at
// phase 0.25 or 0.15, and the idle slot is excluded so that its phase is not mistaken for that of
// the sword motion.
void SwordState(CTValObj& a, ActorRecord& r, bool draw) {
  r.hitFlag8Timer = 8;
  a.ChangeSphereFlags(8, 0);
  Turn(a, a.facingTarget, 0.1f);
  const float phase = a.GetMotionPhase();
  if (!draw && !Playing(a, 28)) {
    if (phase > 0.25f) {
      a.SetSwordInHand(false);
      a.SetLeftHandShape(0);
      a.SetRightHandShape(0);
    }
    if (phase > 0.8f) r.state = 1;
  }
  if (draw && !Playing(a, 0)) {
    if (phase > 0.15f) {
      a.SetSwordInHand(true);
      a.SetLeftHandShape(1);
      a.SetRightHandShape(0);
    }
    if (a.IsMotionEnded()) {
      r.state = 1;
      a.PlaySlot(0, 1.0f, 0.05f, 0.0f, false);
      r.flags = (r.flags & ~AF_ROOT_MODE) | 0x20000000 | AF_REBASE_ROOT;
      return;
    }
  }
  // The counter passes 11 once, so the voice is heard a single time.
  if (draw && ++r.stateCounter == 11) a.PlayVoice(13, nullptr, 0);
  Decay(r, 0.04f);
  // Drawing steps with the motion's root, which SetAction pinned for it; sheathing just coasts on
  // the remaining speed.
  if (draw)
    MoveWithRoot(a, r);
  else
    a.MoveForward(r);
}

void Sheathe(CTValObj& a, ActorRecord& r) { SwordState(a, r, false); }
void Draw(CTValObj& a, ActorRecord& r) { SwordState(a, r, true); }

void ScriptedMotion(CTValObj& a, ActorRecord& r) {
  a.ChangeSphereFlags(8, 0);
  a.tiltWeight = 0.0f;
  // Numbers from motionCount on are the slots of named motions. Regular motions are left alone
  // here, and a looping one is not sent back to the idle.
  if (a.IsMotionEnded() && a.PlayingMotion() >= a.motionCount) {
    a.rootMoveActive = 0;
    if (!a.IsMotionLoop() && a.returnToIdle) a.PlaySlot(ScriptedIdle(a), 1.0f, kDefaultBlendRate, 0.0f, false);
  }
  a.UpdateFootsteps(RootMove(a, r));
}

void Talk(CTValObj& a, ActorRecord& r) {
  a.ChangeSphereFlags(8, 0);
  // Ten steps take the angle from 0 to pi, and the cosine turns that into a soft start and stop:
  // halfway the weight is 0.5. The yaw is worked out from the starting yaw each time, so no error
  // builds up.
  a.talkTurn += 0.1f * kPi;
  if (a.talkTurn > kPi) a.talkTurn = kPi;
  const float w = 0.5f - 0.5f * std::cos(a.talkTurn);
  a.yaw = WrapAngle(a.talkYaw + GetAngleDelta(a.talkYaw, a.facingTarget) * w);
  a.tiltWeight = 0.0f;
  if (a.GetMotionPhase() > 0.8f) {
    if (Playing(a, 13)) {
      // The surprise is over: a spawned actor stands idle again.
      if ((r.flags & AF_SPAWNED) && !PlayerInputLocked()) {
        r.speed = 0.0f;
        a.SetIdle();
        r.state = 1;
      }
    } else {
      if (a.rootMoveActive) {
        // The root goes back to the anchor of the coming idle through the blend, as after getting
        // up.
        r.flags = (r.flags & ~AF_ROOT_MODE) | 0x20000000 | AF_REBASE_ROOT;
        a.rootMoveActive = 0;
      }
      if (!a.IsMotionLoop() && a.returnToIdle) {
        a.PlaySlot(ScriptedIdle(a), 1.0f, kDefaultBlendRate, 0.0f, false);
        a.closeOnRest = 1;
      }
    }
  }
  RootMove(a, r);
}

void WalkTo(CTValObj& a, ActorRecord& r) {
  if (a.alpha == 0.0f || !r.target) return;
  // On a route the target is the first of several points; otherwise only that one is read.
  const VtgVector& goal = r.target[(r.flags & AF_ROUTE) ? a.routeIndex : 0];
  const VtgVector d{goal.x - a.position.x, 0, goal.z - a.position.z, 0};
  const bool running = Playing(a, a.GetRunMotion());
  float radius, cap, turn;
  if (!running) {
    const uint32_t t = a.statusType & 0x7FFFFFFF;
    a.SetMotionSpeed(r.speed * (t >= 295 && t <= 394 ? 8.0f : 4.0f));
    radius = 4.0f, cap = 0.3f * r.maxSpeed, turn = 0.5f;
  } else {
    a.SetMotionSpeed(2.0f * r.speed);
    // A runner at speed 1.0 arrives within 14.4 of the point, a walker within a fixed 4.
    radius = (r.speed + 0.2f) * 12.0f, cap = r.maxSpeed, turn = 0.8f;
  }
  a.MoveForward(r);
  const float dist = std::sqrt(d.x * d.x + d.z * d.z);
  // With moveArriveArg set, being pushed also counts as arriving, so a blocked actor does not
  // press on forever.
  if (dist < radius || (a.movePushed && a.moveArriveArg)) {
    bool end = true;
    if (r.flags & AF_ROUTE) {
      a.ChangeSphereFlags(0, 0x40);
      ++a.routeIndex;
      if (a.routeIndex < a.moveArrive) {
        end = false;
      } else {
        a.routeIndex = 0;
        // After the last point a route starts over when moveArriveArg is set and ends otherwise.
        // With three points the index runs 0, 1, 2 and back to 0.
        end = !a.moveArriveArg;
      }
    }
    if (end) {
      a.PlaySlot(a.GetIdleMotion(), 1.0f, 0.05f, 0.0f, false);
      a.SetAction(0, 0);
      // Set again because SetAction returns early under actionLock and would leave the walking
      // state running.
      r.state = 11;
      a.moveActive = 0;
    }
  } else {
    r.moveYaw = WrapAngle(r.moveYaw + GetAngleDelta(r.moveYaw, std::atan2(d.z, d.x)) * 0.4f * turn);
    r.speed += 0.04f;
    if (r.speed > cap) r.speed = cap;
  }
  a.UpdateFootsteps(cap == r.maxSpeed);
  a.yaw = a.facingTarget = Facing(r.moveYaw);
}

void Wander(CTValObj& a, ActorRecord& r) {
  if (a.alpha == 0.0f) return;
  const VtgVector d{a.wanderPoint.x - a.position.x, 0, a.wanderPoint.z - a.position.z, 0};
  const float dist = std::sqrt(d.x * d.x + d.z * d.z);
  if (dist > a.wanderRadius || r.stateCounter != 0) {
    // Outside the circle the actor turns towards its point for 16 steps in a row, even if it gets
    // back inside sooner, so it does not flicker at the edge.
    if (r.stateCounter == 0) r.stateCounter = 16;
    r.moveYaw = WrapAngle(r.moveYaw + GetAngleDelta(r.moveYaw, std::atan2(d.z, d.x)) * 0.1f);
    --r.stateCounter;
  } else {
    // A small random change of heading: a roll of 0 turns by -0.1 and one of 500 leaves it as it
    // is.
    r.moveYaw += static_cast<float>(GetRandomB(1000)) * 0.0002f - 0.1f;
    r.speed += 0.04f;
    if (r.speed > r.maxSpeed) r.speed = r.maxSpeed;
    if (r.speed > 0.1f) r.speed = 0.1f;
  }
  a.MoveForward(r);
  const uint32_t t = a.statusType & 0x7FFFFFFF;
  if (t >= 295 && t <= 344) a.SetMotionSpeed(r.speed * 15.0f);
  Turn(a, Facing(r.moveYaw), 0.1f);
}

void Held(CTValObj& a, ActorRecord& r) {
  Decay(r, 0.14f);
  StaggerMotion(a);
  // The value 255 is the signal to let go. The state itself writes 1 while the player struggles
  // and 0 otherwise.
  if (r.stateCounter == 255) {
    EndStagger(a, r, false);
  } else {
    float turn = 1.0f;
    bool cancel = false;
    const float m = a.GetMotionSpeed();
    if ((r.flags & AF_PLAYER) && a.ReadMoveInput(&turn, &cancel) == 1 && (turn < 0.6f || cancel)) {
      // Struggling pulls the motion speed 40 percent of the way to 15, so from 1 it goes to 6.6.
      // At rest it eases back to 1 by a fifth.
      a.SetMotionSpeed(m + (15.0f - m) * 0.4f);
      r.stateCounter = 1;
    } else {
      a.SetMotionSpeed(m + (1.0f - m) * 0.2f);
      r.stateCounter = 0;
    }
  }
  a.MoveForward(r);
}

using Handler = void (*)(CTValObj&, ActorRecord&);
// The position in this table is the state number, and these numbers are written out as literals
// throughout, so the order must not change.
constexpr Handler kStates[16] = {Spawn,   Idle,    Move, Stop,           DownSlide, KnockedDown, GetUp,  Lying,
                                 Stagger, Sheathe, Draw, ScriptedMotion, Talk,      WalkTo,      Wander, Held};

}  // namespace

bool CTValObj::RunCommonState(ActorRecord& r) {
  // Numbers such as 100 and 101 are messages for the class states and are reported as not handled.
  if (r.state < 0 || r.state >= 16) return false;
  kStates[r.state](*this, r);
  return true;
}

void CTValObj::SpawnLandingSplash(ActorRecord& r) {
  if (!(r.flags & AF_IN_WATER)) return;
  CTParticleRequest p;
  p.kind = 39;
  p.textureSet = 36;
  p.position = position;
  p.size = {0.8f, 1.2f, 0.8f, 0};
  SpawnParticle(p);
  // The same request is sent again with a size of zero, then changed to the second kind; fields
  // not rewritten carry over.
  p.size = {0, 0, 0, 0};
  SpawnParticle(p);
  p.kind = 22;
  p.textureSet = 22;
  p.size = {0.8f, 0.8f, 0.8f, 0};
  SpawnParticle(p);
  if (TakeGuardSlot(10, 4)) PlaySe3D(38, r.rootPos);
}

// An actor without a status record counts as alive.
bool CTValObj::IsAlive() const { return !status || status->IsAlive(); }

uint32_t CTValObj::SphereFlags() {
  CMActorHits* hits = GetActorHits();
  return hits && hitSphere ? hits->GetFlags(hitSphere) : 0;
}

void CTValObj::ChangeSphereFlags(uint32_t set, uint32_t clear) {
  CMActorHits* hits = GetActorHits();
  if (hits && hitSphere) hits->ChangeFlags(hitSphere, set, clear);
}

// A slot outside the table is ignored and the current motion goes on.
void CTValObj::PlaySlot(int32_t slot, float speed, float rate, float phase, bool once) {
  if (slot < 0 || slot >= motionSlotCount || !motionTable) return;
  PlayMotionNumber(motionTable[slot], speed, rate, phase, once);
}

void CTValObj::PlayMotionBelow(uint32_t count, int32_t m, float speed, float rate, float phase, bool once) {
  // The caller's count is the limit, so a number at or above it starts nothing.
  if (m < 0 || uint32_t(m) >= count) return;
  const uint32_t i = uint32_t(m);
  if (rate < 0.0f && once)
    motion.PlayFromOnce(i, speed, phase);
  else if (rate < 0.0f)
    motion.PlayFrom(i, speed, phase);
  else if (once)
    motion.PlayBlendFromOnce(i, speed, rate, phase);
  else
    motion.PlayBlendFrom(i, speed, rate, phase);
}

// Several slots of a table may name one motion, and the search finds only
// the first of them: a slot plays when its motion does.
bool CTValObj::IsPlayingSlot(int32_t slot) {
  const int32_t s = PlayingSlot();
  if (s == slot) return true;
  if (s < 0 || slot < 0 || !motionTable || s >= motionSlotCount || slot >= motionSlotCount) return false;
  // With a table of {3, 7, 3} and slot 2 started, PlayingSlot answers 0; both entries are 3, so
  // slot 2 still counts as playing.
  return motionTable[s] == motionTable[slot];
}

// Gives -1 when the playing motion is not in the table, so callers must allow for that.
int32_t CTValObj::PlayingSlot() {
  if (!motionTable) return -1;
  for (int32_t s = 0; s < motionSlotCount; ++s)
    if (motionTable[s] == motion.GetMotion()) return s;
  return -1;
}

}  // namespace actors
