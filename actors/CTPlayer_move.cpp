// The player's control and movement states: stand, walk, run, stop, fall,
// the stop before a talk and the map-24 ledge jump, and what they share:
// the pad as a camera-relative direction, turning, the automatic sword draw
// and sheathe, talking and the look target.
#include <cmath>

#include "actors/CTParticleSpawn.h"
#include "actors/CTPlayer.h"
#include "actors/CTPlayerField.h"
#include "core/CMPadMng.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"

namespace actors {

namespace {

// Each state function runs for one frame: it reads the pad, eases the speed, moves through the
// collision, and then may hand over to another state by writing the record's state. ReadMoveInput
// feeds them all through shared fields, so StartMove and the speed steps rely on it having run
// first. The direction of travel outlives the stick, which lets stops and falls slide on along the
// last heading. Drawing the sword, talking and the fall test sit in helpers that report whether
// they acted.
constexpr float kHalfPi = 1.5707964f;

// A direction (x, z) faces this yaw.
float FacingOf(float x, float z) { return WrapAngle(-kHalfPi - std::atan2(z, x)); }

// The count sticks at 255, since wrapping to 0 would restart the waits that are measured with it.
uint8_t CountUp(uint8_t n) { return uint8_t(n < 255 ? n + 1 : 255); }

}  // namespace

// ---- motions ----

void CTPlayer::PlayMotion(uint32_t m, float speed, float rate, float phase, bool once) {
  // A number beyond the model's motions is ignored and the current motion plays on.
  if (m < motion.motionCount) PlayMotionNumber(int32_t(m), speed, rate, phase, once);
}

// The walk's exception reads the player's own two input bytes, not the
// field's lock, so player 2 of a match answers for itself.
int32_t CTPlayer::GetWalkMotion() {
  if (!sword.model) return 0;
  const int32_t map = GetPlayerField()->MapNumber();
  if ((inputLock || scriptedInput) && (map == 26 || map == 33)) return 0;
  return CTValObj::GetWalkMotion();
}

// ---- the pad ----

int32_t CTPlayer::ReadMoveInput() {
  // The negative input fails every test for a pushed stick, and a turn of 1 reads as no change of
  // direction, so a locked player comes to a stop instead of turning.
  if (inputLock) {
    inputTurn = 1.0f;
    moveInput = -0.5f;
    return 0;
  }
  VtgVector out;
  // The dead zone is already taken off, so 0 or less means the stick is at rest. In that case the
  // direction and the turn value keep what the last push gave them.
  moveInput = GetPadMoveVector(&out, padSlot) - kMoveDeadZone;
  if (moveInput <= 0.0f) return 0;
  inputAngle = std::atan2(out.z, out.x);
  prevMoveDir = moveDir;
  const float c = GetPlayerField()->ListenerYaw();
  moveDir = {std::cos(inputAngle + c), 0.0f, std::sin(inputAngle + c), 0.0f};
  // Both directions have length 1, so this is the cosine of the angle turned since the last
  // reading: 1 is straight on, 0 a right angle and -1 a reversal.
  inputTurn = moveDir.x * prevMoveDir.x + moveDir.z * prevMoveDir.z;
  return 1;
}

// The wanted yaw closes a tenth of its gap to the stick in each call. The strength is returned
// even at rest, when it is 0 or negative.
float CTPlayer::TurnDesiredYaw() {
  if (ReadMoveInput() == 1)
    desiredYaw = WrapAngle(desiredYaw + 0.1f * GetAngleDelta(desiredYaw, FacingOf(moveDir.x, moveDir.z)));
  return moveInput;
}

void CTPlayer::StartMove() {
  if (moveInput < 0.5f) {
    PlaySlot(GetWalkMotion(), 1.0f, 0.1f, 0.0f, false);
    rec.state = kPlayerWalk;
  } else {
    // The run takes over the current phase so the legs do not jump; the walk starts from 0.
    PlaySlot(GetRunMotion(), 1.0f, 0.1f, GetMotionPhase(), false);
    rec.state = kPlayerRun;
  }
}

// A share k of the remaining gap is closed, so with 0.2 a gap of 1 radian becomes 0.8 and then
// 0.64; the turn slows as it nears its goal.
void CTPlayer::TurnToward(float a, float k) { yaw = WrapAngle(yaw + k * GetAngleDelta(yaw, a)); }

bool CTPlayer::IsHealthy() {
  // An actor without a status counts as healthy.
  return !status ||
         !(status->HasAilmentA() || status->HasAilmentB() || status->HasAilmentC() || status->HasStatDown());
}

void CTPlayer::AddBreadcrumbs(uint8_t steps) {
  // Walking adds 1 a frame and running 5, so a position is stored after 60 frames of walking or 12
  // of running.
  breadcrumbDistance = uint8_t(breadcrumbDistance + steps);
  if (breadcrumbDistance <= 59) return;
  breadcrumbDistance = 0;
  // The four entries form a ring in which the newest overwrites the oldest.
  breadcrumbs[breadcrumbSlot % 4] = position;
  ++breadcrumbSlot;
}

void CTPlayer::SplashOnLanding(ActorRecord& r) {
  // At least four frames in the air are needed, so a small step down in water makes no splash.
  if (r.airFrames > 3 && (r.flags & AF_LANDED) && (r.flags & AF_IN_WATER)) {
    footStep[0] = footStep[1] = 1;
    UpdateFootsteps(true);
  }
}

// ---- stand ----

// The long-idle pose of a sheathed hero with a sword: the sword comes out
// and is looked at, until the stick or a face button puts it back.
bool CTPlayer::UpdateLongIdle(ActorRecord&) {
  VtgVector v;
  const bool input = (!inputLock && GetPadMoveVector(&v, padSlot) - kMoveDeadZone > 0.0f) || (pressed & 0xF0);
  const float phase = GetMotionPhase();
  if (PlayingMotion(32)) {
    if (phase > 0.9f) {
      // Going back to 0 ends the long idle, because StateStand enters it from 1800 frames on.
      idleFrames = 0;
      const int32_t form = status ? status->GetWeaponForm() : 0;
      if (form >= 0 && form < kWeaponForms) SetSword(kWeaponFormSword[form]);
    }
    ShowSword(phase < 0.5f);
  } else if (PlayingMotion(40)) {
    if (!input) {
      if (IsMotionEnded()) PlayMotion(41, 1.0f, 0.1f, 0.0f, false);
    } else {
      // The put-away motion starts at the mirrored phase: a draw broken off at 0.3 goes in at 0.7,
      // close to the pose it left.
      PlayMotion(32, 1.5f, 0.1f, 1.0f - phase, true);
    }
    if (idleFrames >= 1810) {
      ShowSword(true);
      keepSwordOut = 1;
      if (idleFrames == 1810) SetSword(0);
    }
  } else if (PlayingMotion(41)) {
    ShowSword(true);
    keepSwordOut = 1;
    if (input) PlayMotion(32, 1.5f, 0.07f, 0.3f, true);
  } else {
    PlayMotion(40, 1.5f, 0.05f, 0.0f, true);
  }
  // The caller takes this as a block on walking and actions, so the sword is put back before the
  // player can move.
  return true;
}

void CTPlayer::StateStand(ActorRecord& r) {
  r.flags &= ~AF_INIT_PENDING;
  if (!inputLock && idleFrames < 65535) ++idleFrames;
  tiltWeight = 0.0f;
  const bool healthy = IsHealthy();
  if (healthy && PlayingMotion(27)) PlaySlot(GetIdleMotion(), 1.0f, 0.04f, 0.0f, false);

  bool blocked = false;
  // A locked player skips the idle choice, except while motion 32 plays, so that a sword being put
  // away still gets there.
  if (!inputLock || PlayingMotion(32)) {
    // The end is read once before the lambdas can start a new motion, so they all judge the motion
    // that was playing when the frame began.
    const bool ended = IsMotionEnded();
    auto idleRefresh = [&] {
      if (!PlayingMotionOfSlot(GetIdleMotion()) && ended) PlaySlot(GetIdleMotion(), 1.0f, 0.04f, 0.0f, false);
    };
    auto unwellLoop = [&] {
      idleFrames = 0;
      if (!PlayingMotion(27) && ended) PlayMotion(27, 1.0f, 0.04f, 0.0f, false);
    };
    auto stanceRefresh = [&] {
      if (!PlayingMotionOfSlot(28) && ended) PlaySlot(28, 1.0f, IsCharCodeSin() ? 0.03f : 0.1f, 0.0f, false);
    };
    if (IsCharCodeSin() && !(r.flags & AF_SHEATHED)) {
      if (!healthy && !inputLock)
        unwellLoop();
      else
        idleRefresh();
    } else if (IsCharCodeSin()) {
      if (!healthy) {
        if (inputLock)
          idleRefresh();
        else
          unwellLoop();
      } else {
        ShowSword(false);
        if (idleFrames < 1800 || !status || !status->CheckHasSword())
          stanceRefresh();
        else
          blocked = UpdateLongIdle(r);
      }
    } else if (r.flags & AF_SHEATHED) {
      stanceRefresh();
    } else {
      idleRefresh();
    }
  }

  if (!blocked && ReadMoveInput() == 1) StartMove();
  TurnToward(desiredYaw, 0.2f);
  r.velocity.x = r.velocity.z = 0.0f;
  MoveWithCollision(&r.velocity);
  // A draw or sheathe that started in this frame takes it, and no other action is tried.
  if (!UpdateStance(r) && !blocked) TryActions(r);
  if (r.state != kPlayerStand) idleFrames = 0;
  UpdateTalkMarker(r);
  UpdateLookTarget(r);
  SplashOnLanding(r);
}

// ---- walk and run ----

void CTPlayer::StateWalkRun(ActorRecord& r) {
  // The state may change below, but footsteps and breadcrumbs go by the one the frame began in.
  const int32_t entered = r.state;
  r.flags &= ~AF_INIT_PENDING;
  ReadMoveInput();
  walkFrames = CountUp(walkFrames);
  // 0.8 is a turn of about 37 degrees. A stick pushed to 0.5 or more zeroes the frame count, so a
  // sharp turn at full push curves on, and letting go is answered on the fourth frame.
  if (!(moveInput > 0.0f && inputTurn > 0.8f) && walkFrames > 3) {
    walkFrames = 0;
    // The slide keeps the old direction.
    if (moveInput > 0.0f) moveDir = prevMoveDir;
    if (PlayingMotionOfSlot(GetRunMotion()) && r.speed > 0.6f) {
      PlaySlot(GetStopMotion(), 1.0f, 0.1f, 0.0f, true);
    } else {
      PlaySlot(GetIdleMotion(), 1.0f, 0.1f, 0.0f, false);
    }
    r.state = kPlayerStop;
    // The stop runs at once, so the player still moves in the frame of the change.
    StateStop(r);
    return;
  }

  float t = moveInput > 0.5f ? 1.0f : 0.2f;
  const bool ailmentC = status && status->HasAilmentC();
  if (ailmentC) t *= 0.666f;
  // The speed closes 8 percent of the gap each frame: from rest towards 1 it goes 0.08, then
  // 0.154.
  r.speed += (t - r.speed) * 0.08f;
  const bool item17 = status && status->HasItem17Timer();
  const float boost = item17 ? 1.4f : 1.0f;
  r.velocity.x = moveDir.x * 1.2f * r.speed * boost;
  r.velocity.z = moveDir.z * 1.2f * r.speed * boost;
  MoveWithCollision(&r.velocity);
  // The velocity went to the collision by pointer and is read again here, so the facing follows
  // the movement that came back. A zero velocity has no direction and leaves the yaw alone.
  if (r.velocity.x != 0.0f || r.velocity.z != 0.0f) desiredYaw = FacingOf(r.velocity.x, r.velocity.z);

  // After a full push the count goes 1, 2, 3 and still passes, so easing the stick for three
  // frames does not break the run. With the slowing ailment t is 0.666 and still counts as
  // running.
  if (t >= 0.5f || walkFrames < 4) {
    if (moveInput >= 0.5f) walkFrames = 0;
    if (r.state != kPlayerRoll) {
      if (PlayingMotionOfSlot(GetRunMotion())) {
        SetMotionSpeed((ailmentC ? 1.3f : 2.0f) * r.speed);
      } else if (t >= 0.5f) {
        PlaySlot(GetRunMotion(), 1.0f, 0.1f, GetMotionPhase(), false);
        r.state = kPlayerRun;
      }
      if (item17) SetMotionSpeed(GetMotionSpeed() * 1.5f);
    }
  } else {
    SetMotionSpeed(r.speed + 0.8f);
    if (PlayingMotionOfSlot(GetRunMotion())) {
      // Still fading into the run: cut to the stop at once.
      PlaySlot(GetStopMotion(), 1.0f, GetMotionBlend() < 1.0f ? -1.0f : 0.1f, 0.0f, true);
      r.state = kPlayerRunStop;
    } else if (!PlayingMotionOfSlot(GetWalkMotion())) {
      PlaySlot(GetWalkMotion(), 1.0f, 0.1f, 0.0f, false);
      r.state = kPlayerWalk;
    }
  }

  // A harder push turns faster: 0.175 of the gap at an input of 0.5, and 0.05 at 0.
  TurnToward(desiredYaw, (moveInput * 0.5f + 0.1f) * 0.5f);
  r.moveYaw = WrapAngle(-kHalfPi - desiredYaw);
  UpdateTalkMarker(r);
  UpdateLookTarget(r);
  if (!UpdateStance(r)) TryActions(r);
  if (entered == kPlayerWalk) {
    UpdateFootsteps(false);
    AddBreadcrumbs(1);
  } else {
    UpdateFootsteps(true);
    AddBreadcrumbs(5);
  }
  SplashOnLanding(r);
}

// ---- stopping, falling, the ledge jump ----

// The stop ends once the stop motion is far enough, the idle plays or the
// landing has ended.
static bool StopDone(CTPlayer& p) {
  const bool landing = p.PlayingMotionOfSlot(p.GetLandMotion());
  return (p.GetMotionPhase() > 0.4f && !landing) || p.PlayingMotionOfSlot(p.GetIdleMotion()) ||
         (landing && p.IsMotionEnded());
}

void CTPlayer::StateStop(ActorRecord& r) {
  const int32_t entered = r.state;
  // From full speed the slide lasts 19 frames, and the twentieth brings the speed below zero.
  r.speed -= 0.052f;
  r.flags |= AF_INIT_PENDING;
  if (r.speed >= 0.0f) {
    VtgVector v;
    // Just the plain stop can turn back into a walk or run, and not while the body still has to
    // turn by more than 2.8 radians, nearly a half turn.
    if (entered == kPlayerStop && GetPadMoveVector(&v, padSlot) > kMoveDeadZone &&
        std::fabs(GetAngleDelta(yaw, desiredYaw)) <= 2.8f) {
      ReadMoveInput();
      StartMove();
    }
    if (!(r.flags & AF_SHEATHED) && r.speed > 0.2f && GetMotionBlend() > 0.7f) {
      SpawnFootDust(r.surfaceType, r.leftFootPos);
      SpawnFootDust(r.surfaceType, r.rightFootPos);
    }
    TurnToward(desiredYaw, 0.3f);
  } else {
    r.speed = 0.0f;
    // Speed 0 is not enough to stand: the stop or landing motion must be far enough along too, or
    // it would be cut off.
    if (StopDone(*this)) {
      r.flags &= ~AF_INIT_PENDING;
      r.state = kPlayerStand;
    }
  }
  r.velocity.x = moveDir.x * 1.2f * r.speed;
  r.velocity.z = moveDir.z * 1.2f * r.speed;
  MoveWithCollision(&r.velocity);
  SplashOnLanding(r);
  TryActions(r);
}

void CTPlayer::StateFall(ActorRecord& r) {
  r.velocity.x = moveDir.x * 1.2f * r.speed;
  r.velocity.z = moveDir.z * 1.2f * r.speed;
  MoveWithCollision(&r.velocity);
  if (motion.IsLoop() && GetMotionSpeed() > 0.2f) SetMotionSpeed(GetMotionSpeed() - 0.05f);
  if ((r.flags & AF_LANDED) || !(r.flags & AF_AIRBORNE)) {
    r.state = kPlayerStop;
    // The landing starts halfway through without a blend, and StateStop then waits for its end
    // before the player stands.
    PlaySlot(GetLandMotion(), 1.0f, -1.0f, 0.5f, true);
    SpawnLandingSplash(r);
  }
}

void CTPlayer::StateLedgeJump(ActorRecord& r) {
  TurnDesiredYaw();
  // Input below 0.2, including the negative value of a stick at rest, brakes the jump towards 0.
  const float input = moveInput < 0.2f ? 0.0f : moveInput;
  r.speed += (input - r.speed) * 0.2f;
  // Height grows downwards, so while the scene flag is set this lifts the player a little more
  // each frame.
  if (GetPlayerField()->SceneFlagSet()) r.velocity.y -= 0.509116f;
  r.velocity.x = moveDir.x * 1.2f * r.speed;
  r.velocity.z = moveDir.z * 1.2f * r.speed;
  MoveWithCollision(&r.velocity);
  if ((r.flags & AF_LANDED) || !(r.flags & AF_AIRBORNE)) {
    r.state = kPlayerStop;
    PlaySlot(GetLandMotion(), 1.0f, -1.0f, 0.5f, true);
  }
}

void CTPlayer::StateTalkStop(ActorRecord& r) {
  r.speed -= 0.16f;
  if (r.speed >= 0.0f && talkPartner) {
    TurnToward(FacingOf(talkPartner->position.x - position.x, talkPartner->position.z - position.z), 0.3f);
  } else {
    r.speed = 0.0f;
    if (StopDone(*this)) {
      r.state = kPlayerStand;
      // Without this the stand would turn the player back to the yaw wanted before the talk.
      desiredYaw = yaw;
    }
  }
  r.velocity.x = moveDir.x * 1.2f * r.speed;
  r.velocity.z = moveDir.z * 1.2f * r.speed;
  MoveWithCollision(&r.velocity);
}

int32_t CTPlayer::TryLedgeJump(ActorRecord& r) {
  CTPlayerField* field = GetPlayerField();
  if (field->MapNumber() != 24 || !field->SceneFlagSet()) return 0;
  const float dx = position.x - 644.12f, dy = position.y + 53.22f, dz = position.z - 365.04f;
  // The jump starts within 8 units of the point (644.12, -53.22, 365.04).
  if (std::sqrt(dx * dx + dy * dy + dz * dz) >= 8.0f) return 0;
  r.moveYaw = 2.7f;
  TurnDesiredYaw();
  r.velocity.y = -0.707105f;
  r.state = kPlayerLedgeJump;
  PlaySlot(26, 1.0f, 0.1f, 0.0f, false);
  return 1;
}

int32_t CTPlayer::TryFall(ActorRecord& r) {
  if (r.airFrames <= 4) return 0;
  float ground = 0.0f;
  // Ground lies at larger y, so the difference is the drop: from y 0 to ground at 20 the player
  // falls, and at 15 or with no ground found this returns 0.
  if (!GetPlayerField()->GroundBelow(0x74F04C00u, position, &ground) || ground - position.y <= 15.0f) return 0;
  r.state = kPlayerFall;
  PlaySlot(26, 1.0f, 0.08f, 0.3334f, true);
  PlaySe3D(392, r.rootPos);
  return 1;
}

// ---- the sword, talking, the look target ----

int32_t CTPlayer::UpdateStance(ActorRecord& r) {
  if (r.frame < 30) return 0;
  CTPlayerField* field = GetPlayerField();
  VtgVector at;
  // Standing still, enemies are looked for within 150 units; at speed 1 within 100.
  const bool enemy = field->FindNearby(hitSphere, EnemyMask(*this), 150.0f - 50.0f * r.speed, &at) != nullptr;
  // Mode 1 draws without an enemy, mode 2 sheathes in spite of one, and mode 0 leaves it to the
  // search.
  if ((enemy || stanceMode == 1) && stanceMode != 2) {
    stanceCounter = CountUp(stanceCounter);
    if (stanceCounter < 5 || !(r.flags & AF_SHEATHED) || inputLock) return 0;
    r.hitFlag8Timer = 8;
    ChangeSphereFlags(0x8, 0);
    facingTarget = yaw;
    SetAction(4u, nullptr);
    PlaySe3D(0, r.rootPos);
    stanceCounter = 0;
    return 1;
  }
  if (!SwordShown() || stanceMode == 1) return 0;
  if (stanceMode == 0 && (inputLock || (r.flags & AF_SHEATHED))) return 0;
  // The reach of 170 is wider than the one for drawing, so an enemy near the edge does not make
  // the sword go in and out.
  if (field->FindNearby(hitSphere, EnemyMask(*this), 170.0f, &at) && stanceMode != 2) return 0;
  stanceCounter = CountUp(stanceCounter);
  // The sword goes in when the count reaches 121; drawing takes just 5.
  if (stanceCounter < 121) return 0;
  facingTarget = yaw;
  SetAction(3u, nullptr);
  stanceCounter = 0;
  PlaySe3D(2, r.rootPos);
  r.flags |= AF_SHEATHED;
  return 1;
}

namespace {

// The talkable character in front within reach: kind 0x100 first, then
// 0x80; its actor, and whether it is a 0x80 one.
CTValObj* FindTalkable(CTPlayer& p, float reach, bool* second) {
  CTPlayerField* field = GetPlayerField();
  CMActorHits* hits = GetActorHits();
  *second = false;
  void* sphere = field->FindNearbyInCone(p.hitSphere, 0x100, reach, p.yaw);
  if (!sphere) {
    sphere = field->FindNearbyInCone(p.hitSphere, 0x80, reach, p.yaw);
    *second = sphere != nullptr;
  }
  // The owner is looked up through the hit manager, so without one nobody can be talked to.
  if (!sphere || !hits) return nullptr;
  return CTValObj::AsActor(hits->GetOwner(sphere));
}

}  // namespace

int32_t CTPlayer::TryTalk(ActorRecord& r) {
  if (!(pressed & kPadConfirm) || talkCooldown || !(r.flags & AF_SHEATHED)) return 0;
  bool second = false;
  CTValObj* partner = FindTalkable(*this, 20.0f, &second);
  if (!partner) return 0;
  // The table is changed before SetAction, so the action starts with the other motions in place.
  if (second) partner->motionTable = partner->altMotionTable;
  partner->SetAction(1u, &r.headPos);
  GetPlayerField()->StartTalk(partner->status ? uint32_t(partner->status->Type()) : 0u);
  StopHeldSe();
  desiredYaw = FacingOf(partner->position.x - position.x, partner->position.z - position.z);
  talkPartner = partner;
  // A faster player gets the talk stop to brake in; a slower one keeps the present state.
  if (r.speed > 0.55f) {
    PlaySlot(GetStopMotion(), 1.0f, -1.0f, 0.0f, true);
    r.state = kPlayerTalkStop;
  }
  talkCooldown = 16;
  return 1;
}

void CTPlayer::UpdateTalkMarker(ActorRecord& r) {
  if (talkCooldown || !(r.flags & AF_SHEATHED)) return;
  auto killMarker = [&] {
    // The pointer leads to the live marker's own word; 0 is written there before the pointer is
    // dropped, as it could not be reached afterwards.
    if (markerParticle) *markerParticle = 0;
    markerParticle = nullptr;
  };
  bool second = false;
  CTValObj* actor = FindTalkable(*this, 16.0f, &second);
  if (!actor) {
    if (talkCandidate) killMarker(), talkCandidate = nullptr;
    return;
  }
  markerCounter = uint8_t(markerCounter + 1);
  // The same character gets a fresh marker every 64 calls, and a new one gets it at once.
  if ((markerCounter & 0x3F) != 0 && actor == talkCandidate) return;
  markerCounter = 0;
  talkCandidate = actor;
  killMarker();
  CTParticleRequest marker;
  marker.kind = 63;
  marker.textureSet = 31;
  marker.position = actor->rec.headPos;
  marker.follow = &actor->rec.headPos;
  marker.owner = this;
  marker.flagWord = &markerParticle;
  SpawnParticle(marker);
}

void CTPlayer::UpdateLookTarget(ActorRecord& r) {
  const VtgVector* head =
      talkCandidate ? &talkCandidate->rec.headPos : GetPlayerField()->NearestTargetHead(r.headPos, 60.0f);
  SetTarget(head);
}

}  // namespace actors
