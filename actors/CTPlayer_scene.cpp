// The player's spawn, scene, level-up and death states: the states no
// button drives, the status events that start the flinches and the
// celebrations, death and revival by the game mode, the versus start and the
// sword-draw scene of a boss fight.
#include <cmath>

#include "actors/CTHitReaction.h"
#include "actors/CTParticleSpawn.h"
#include "actors/CTPlayer.h"
#include "actors/CTPlayerField.h"
#include "core/CMPadMng.h"
#include "core/Random.h"
#include "math/MathUtil.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"

namespace actors {

namespace {

// These states take the player through what happens to it rather than what it does: spawning,
// scenes, poison, freezing, death and the sword scene. UpdateStatusEvents takes pending events
// from the status and starts a celebration or a flinch state, which later returns to standing, to
// the saved state or to the fall of a dead player. Death is driven by the game mode instead of by
// its own state, so its steps advance as that mode changes. The spawn has to run first, since it
// makes the hit sphere and records the root positions that later states anchor to.
constexpr float kHalfPi = 1.5707964f;
constexpr uint32_t kRootModeFollow = 0x10000000, kRootModeBlend = 0x20000000;
constexpr uint32_t kSphereDown = 0x2000;
constexpr uint8_t kCelebrationFrames = 120;

// A particle on the player; a following one keeps to its position.
void Particle(CTPlayer& p, int32_t kind, int32_t textureSet, bool follow) {
  CTParticleRequest q;
  q.kind = kind, q.textureSet = textureSet;
  q.position = p.position;
  q.owner = &p;
  // The address is handed over, so the particle reads the position as it changes.
  if (follow) q.follow = &p.position;
  SpawnParticle(q);
}

// Forward along moveYaw at the record's speed, with the root's own motion.
void SlideForward(CTPlayer& p, ActorRecord& r) {
  // moveYaw is a plain angle in the x-z plane, unlike the model's yaw, so it goes into cos and sin
  // directly.
  r.velocity.x = std::cos(r.moveYaw) * r.speed;
  r.velocity.z = std::sin(r.moveYaw) * r.speed;
  // The height is cleared before the root's motion is added, so what the motion adds is not lost.
  r.velocity.y = 0.0f;
  p.AddRootMotionVelocity(r);
}

// The speed stops at 0, so a step larger than what is left cannot turn the slide backwards.
void Decay(ActorRecord& r, float d) { r.speed = r.speed - d > 0.0f ? r.speed - d : 0.0f; }

}  // namespace

void CTPlayer::StateSpawn(ActorRecord& r) {
  CMActorHits* hits = GetActorHits();
  // Player 1's attacks aim at kind 3, player 2's at kind 0.
  const uint8_t kind = isSecondPlayer ? 3 : 0;
  // A second player's existing sphere is dropped so that the next step adds it again under kind 3;
  // an existing sphere of player 1 stays.
  if (hits && hitSphere && isSecondPlayer) {
    hits->RemoveSphere(hitSphere);
    hitSphere = nullptr;
  }
  if (hits && !hitSphere) {
    hitSphere = hits->AddSphere(&worldCopy, kind, this, 4.5f);
    if (hitSphere) hits->SetHitHandler(hitSphere, ::actors::CTValObj::OnHit);
  }
  if (isSecondPlayer) CreateHpGauge();
  r.flags |= AF_NO_CULL | AF_PLAYER;
  r.state = kPlayerStand;
  // The root references of the stand and of the sheathed stand.
  PlaySlot(0, 0.001f, -1.0f, 0.0f, false);
  // The update poses the motion at once, because the root position read next would otherwise
  // belong to the motion before. Slot 28 comes second and so stays as the playing motion.
  motion.Update();
  idleRoot = motion.rootPosition;
  PlaySlot(28, 0.001f, -1.0f, 0.0f, false);
  motion.Update();
  altIdleRoot = rootAnchor = rootPrev = motion.rootPosition;
  SetMotionSpeed(1.0f);
  for (VtgVector& b : breadcrumbs) b = position;
  desiredYaw = yaw;
  stateTimer = 0;
  // This comes after the normal standing state was set and replaces it in a match.
  if (IsVersusPlay()) r.state = kPlayerVersusStart;
  SetSword(swordNo);
  r.flags |= AF_SHEATHED;
  ShowSword(false);
  SetLeftHandShape(0);
  SetRightHandShape(0);
  brightness = shade ? 0.2f : 0.5f;
  if (chainList)
    for (int32_t i = 0; i < kChainEntries; ++i) chainCopy[i] = chainList[i];
}

void CTPlayer::StateSceneStart(ActorRecord&) {
  // The scene plays from the second motion table if there is one; StateSceneEnd puts the base
  // table back.
  if (altMotionTable) motionTable = altMotionTable;
  StopHeldSe();
  EndEffects();
  CTPlayerField* field = GetPlayerField();
  field->SetActivationFade(0.0f, 0.02f);
  field->SetActivationMode(0);
  field->RestoreLights();
  SetActivationScene(false);
  motion.keepUpdating = 0;
}

void CTPlayer::StateSceneEnd(ActorRecord& r) {
  talkPartner = nullptr;
  if (baseMotionTable) motionTable = baseMotionTable;
  desiredYaw = yaw;
  talkCandidate = nullptr;
  r.speed = 0.0f;
}

void CTPlayer::UpdateStatusEvents(ActorRecord& r) {
  if (!status || IsVersusPlay() || TestHitFlag10() || r.state == kPlayerSpawn) return;
  CTPlayerField* field = GetPlayerField();
  if (celebrateFrames) {
    const uint8_t kind = celebrateKind;
    if (kind == 1 || kind == 2 || (kind >= 4 && kind <= 13)) {
      Particle(*this, 7, 2, true);
      if (celebrateFrames % 8 == 0) Particle(*this, 20, 21, true);
      // The count runs down through 75, 71 and so on to 23, and the texture set changes with its
      // sixteenths: 75 / 16 = 4 and 4 % 3 = 1 give set 29.
      if (celebrateFrames > 21 && celebrateFrames < 79 && (celebrateFrames + 1) % 4 == 0)
        Particle(*this, 28, 28 + (celebrateFrames / 16) % 3, true);
    }
    // The count starts at 120, so this comes after twenty steps down, once in each celebration.
    if (celebrateFrames == 100) {
      if (kind == 2) Particle(*this, 27, 63, true);
      if (kind == 3) Particle(*this, 27, 62, true);
      if (kind >= 4 && kind <= 13) Particle(*this, 27, 60 + kind, true);
    }
    // The lights dimmed at the start come back when the count runs out.
    if (--celebrateFrames == 0) field->RestoreLights();
  }
  // While this timer runs no event is taken, so it stays with the status for a later frame.
  if (r.hitFlag8Timer) return;
  if (!celebrateFrames) {
    bool started = false;
    // One event is taken per celebration, and the chain comes before the level; the rest wait
    // until the count is back at 0.
    if (status->TakeSpecialChainAdvanced()) {
      celebrateKind = 3;
      PlaySe3D(71, position);
      started = true;
    } else if (const int32_t v = status->TakeLevelUpEvent()) {
      celebrateKind = uint8_t(v / 2 + 1);
      Particle(*this, 27, 34, true);
      PlaySe3D(382, position);
      started = true;
    } else if (field->GetActivationMode() == 0) {
      // The element level-up waits for the beast's activation to end.
      if (const int32_t v = status->TakeElementLevelUp()) {
        const uint8_t e = status->element;
        // A value of 1 with the element at level 2 gives kind 2 + 2 = 4, which shows texture set
        // 64 later on.
        celebrateKind = uint8_t(2 * v + (e < 5 ? status->elementLevel[e] : 0));
        Particle(*this, 27, 61, true);
        PlaySe3D(383, position);
        started = true;
      }
    }
    if (started) {
      celebrateFrames = kCelebrationFrames;
      field->ScaleLights(0.3f);
    }
  }
  const int32_t s = r.state;
  if (s == kPlayerBeast || s == kPlayerBeast2 || inputLock || scriptedInput) return;
  if (!(r.frame & 1) && status->HasItem17Timer()) Particle(*this, 7, 2, true);
  if (s == kPlayerPoison || s == kPlayerShiver) return;
  // A poison tick waits for the end of a chain; an ailment tick freezes it.
  if (s != kPlayerChain && status->TakeEventBit15()) {
    PlayMotion(20, 1.0f, -1.0f, 0.0f, true);
    idleFrames = 0;
    // The sum is held at 65535: 65533 + 2 just fits, and anything above is set to the top instead
    // of wrapping to a small value.
    damageValue = uint16_t(damageValue > 65533 ? 65535 : damageValue + 2);
    damageDelay = 60;
    r.state = kPlayerPoison;
  } else if (status->TakeEventBit14()) {
    // The state to return to is saved before it is overwritten; the freeze lasts 64 frames with
    // the motion stopped.
    savedState = s;
    SetMotionSpeed(0.0f);
    freezeFrames = 64;
    r.state = kPlayerShiver;
  }
}

void CTPlayer::StatePoison(ActorRecord& r) {
  if (!IsMotionEnded()) {
    CTParticleRequest q;
    q.kind = 1, q.textureSet = 1;
    q.position = position;
    if (model && motion.worldMatrices && r.headNode >= 0 && r.headNode < motion.nodeCount) {
      VtgMatrix head;
      // The node's matrix is relative to the model, so the player's world matrix goes on the left
      // to bring the bubble to the head in the world.
      VtgMath__MtxMul(&head, &world, &motion.worldMatrices[r.headNode]);
      const VtgVector above{0.0f, 2.0f, 0.0f, 1.0f};
      VtgMath__MtxApplyVec4(&q.position, &head, &above);
    }
    q.colour = {0.2f, 0.7f, 0.2f, 0.0f};
    q.size = {2.0f, 2.0f, 2.0f, 0.0f};
    q.flags = 0x4000;
    q.owner = this;
    SpawnParticle(q);
    Decay(r, 0.052f);
    TurnToward(desiredYaw, 0.3f);
  } else if (status && !status->IsAlive()) {
    PlaySlot(16, 0.8f, 0.1f, 0.0f, true);
    r.state = 7;
    lyingTime = 0.0f;
    SetTarget(nullptr);
    r.flags |= AF_INIT_PENDING;
    PinRootMotion(r);
  } else {
    r.state = kPlayerStand;
  }
  r.velocity.x = moveDir.x * 1.2f * r.speed;
  r.velocity.z = moveDir.z * 1.2f * r.speed;
  MoveWithCollision(&r.velocity);
}

void CTPlayer::StateShiver(ActorRecord& r) {
  if (freezeFrames) --freezeFrames;
  if (freezeFrames == 0) {
    SetMotionSpeed(1.0f);
    SetScale(0.1f, 0.1f, 0.1f);
    // The charge does not resume; the player stands instead.
    r.state = savedState == kPlayerCharge ? kPlayerStand : savedState;
  } else {
    // The shake fades with the count, from at most 0.0064 at 64 frames towards 0. Width and depth
    // take the opposite sign from height, so the body squashes and stretches around its scale of
    // 0.1.
    const float d = (GetRandomFloat(2.0f) - 1.0f) * float(freezeFrames) * 0.0001f;
    SetScale(0.1f + d, 0.1f - d, 0.1f + d);
    TurnToward(desiredYaw, 0.3f);
  }
  r.speed = 0.0f;
  r.velocity.x = r.velocity.z = 0.0f;
  MoveWithCollision(&r.velocity);
}

void CTPlayer::StateDeath(ActorRecord& r) {
  r.hitFlag8Timer = 15;
  ChangeSphereFlags(kSphereNoHits, 0);
  // The splash belongs to the middle of the fall, and the narrow window keeps it from appearing
  // through the whole motion.
  if ((r.flags & AF_IN_WATER) && std::fabs(GetMotionPhase() - 0.5f) <= 0.005f) {
    CTParticleRequest q;
    q.position = {r.rootPos.x, r.waterLevel, r.rootPos.z, 1.0f};
    q.size = {0.6f, 0.6f, 0.6f, 0.0f};
    q.owner = this;
    q.kind = 39, q.textureSet = 36;
    SpawnParticle(q);
    q.kind = 22, q.textureSet = 22;
    SpawnParticle(q);
  }
  Decay(r, 0.14f);
  SlideForward(*this, r);
  push[0] = push[1] = 0.0f;
  if (r.velocity.x != 0.0f || r.velocity.y != 0.0f || r.velocity.z != 0.0f) MoveWithCollision(&r.velocity);
  // Mode 1 lasts until the fall has ended and then becomes 2, in which the body just lies there;
  // mode 3 starts the revival, which ends by setting 0.
  switch (GetGameMode()) {
    case 1:
      if (IsMotionEnded()) {
        SetGameMode(2);
        ChangeSphereFlags(kSphereDown, 0);
        stateTimer = 0;
        if (HasDeathLock() && !IsVersusPlay()) ReleaseDeathLock();
      }
      // The body leans onto the ground.
      if (tiltWeight < 1.0f) tiltWeight += 0.1f;
      break;
    case 3:
      if (r.state == kPlayerDeath) {
        // The timer was zeroed when the fall ended, so the body lies for 91 more frames before it
        // gets up.
        if (stateTimer < 91) {
          ++stateTimer;
        } else {
          r.state = kPlayerRevive;
          // The way up has to match the way the player fell: slot 12 follows slot 15, and slot 13
          // any other.
          PlaySlot(PlayingMotionOfSlot(15) ? 12 : 13, 1.0f, 0.08f, 0.0f, true);
          PinRootToAltIdle(r);
        }
      } else {
        if (tiltWeight > 0.0f) tiltWeight -= 0.06f;
        if (IsMotionEnded()) {
          r.state = kPlayerStand;
          PlaySlot(0, 1.0f, 0.1f, 0.0f, false);
          SetRootMode(r, kRootModeBlend, false);
          // Steps of 0.06 can end slightly below 0, so the lean is set to exactly 0 here.
          tiltWeight = 0.0f;
          ChangeSphereFlags(0, kSphereDown);
          SetGameMode(0);
        }
      }
      break;
    default:
      break;
  }
}

void CTPlayer::StateVersusStart(ActorRecord& r) {
  if (PlayingMotion(28)) {
    // The old value is tested, so motion 43 starts on the call that finds 31 already counted.
    const uint8_t before = stateTimer;
    if (stateTimer < 255) ++stateTimer;
    if (before > 30) PlayMotion(43, 1.0f, kDefaultBlendRate, 0.0f, true);
  }
  // The match starts (game mode 9): the fighters draw.
  if (PlayingMotion(43) && IsMotionEnded() && GetGameMode() == 9) {
    facingTarget = yaw;
    SetAction(4u, nullptr);
    PlaySe3D(0, r.rootPos);
    r.flags &= ~AF_SHEATHED;
  }
}

int32_t CTPlayer::StartSwordScene(const VtgVector& at) {
  ActorRecord& r = rec;
  if (r.state < kPlayerStand || r.state > kPlayerStop || !(pressed & kPadCancel)) return 0;
  SetRootMode(r, kRootModeFollow, false);
  rootAnchor = rootPrev = idleRoot;
  PlaySe3D(0, r.rootPos);
  PlaySlot(24, 1.0f, 0.2f, 0.0f, true);
  r.state = kPlayerSwordDraw;
  stateTimer = 0;
  r.flags &= ~AF_SHEATHED;
  stateStep = 0;
  const float dx = at.x - position.x, dz = at.z - position.z;
  // Both angles describe one direction, in two conventions: for a point straight along negative z
  // the travel angle is -pi/2 and the facing yaw is 0.
  r.moveYaw = WrapAngle(std::atan2(dz, dx));
  desiredYaw = WrapAngle(-kHalfPi - std::atan2(dz, dx));
  eventPoint = at;
  // The speed grows with the distance, 0.4 for 10 units, and reaches its limit of 1 at 25.
  const float reach = std::sqrt(dx * dx + dz * dz) * 0.04f;
  r.speed = reach < 1.0f ? reach : 1.0f;
  r.hitFlag8Timer = 3;
  ChangeSphereFlags(kSphereNoHits, 0);
  return 1;
}

void CTPlayer::HoldOffHits(uint8_t frames) {
  rec.hitFlag8Timer = frames;
  ChangeSphereFlags(kSphereNoHits, 0);
}

void CTPlayer::StateSwordDraw(ActorRecord& r) {
  // Set again each frame, so the timer cannot run out during the scene.
  r.hitFlag8Timer = 3;
  ChangeSphereFlags(kSphereNoHits, 0);
  // This is read before the switch, so the frame that starts the second motion does not also test
  // it for its end.
  bool drawTest = stateStep == 1;
  switch (stateStep) {
    case 0:
      if (!PlayingMotionOfSlot(0)) {
        if (GetMotionPhase() > 0.15f) SetLeftHandShape(1), SetRightHandShape(0);
        if (IsMotionEnded()) {
          PlayMotionByName("s00_sin_sasi.vtm", 8, 0.1f);
          r.state = kPlayerSwordDraw;
          SetRootMode(r, kRootModeBlend, false);
          r.flags |= AF_REBASE_ROOT;
          stateStep = 1;
          break;
        }
      }
      // Still closing in on the point.
      Decay(r, 0.04f);
      SlideForward(*this, r);
      MoveWithCollision(&r.velocity);
      drawTest = true;
      break;
    // Steps 2 and 3 take a frame each, so the player stands two calls after the sword was set.
    case 2:
      stateStep = 3;
      break;
    case 3:
      r.state = kPlayerStand;
      break;
    default:
      break;
  }
  if (drawTest && IsMotionEnded()) {
    const int32_t form = status ? status->GetWeaponForm() : 0;
    // A form outside the table leaves the sword as it is, and the scene still goes on.
    if (form >= 0 && form < kWeaponForms) SetSword(kWeaponFormSword[form]);
    stateStep = 2;
  }
  TurnToward(desiredYaw, 0.2f);
}

}  // namespace actors
