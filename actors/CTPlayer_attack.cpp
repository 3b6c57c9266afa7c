// The player's action dispatcher, the front probe, the technique chain with
// its link windows and finisher, and the context technique.
#include <cmath>

#include "actors/CTParticleSpawn.h"
#include "actors/CTPlayer.h"
#include "actors/CTPlayerAttack.h"
#include "core/CMPadMng.h"
#include "core/Random.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"

namespace actors {

namespace {

// Runs the player's melee: it starts a technique chain or a context technique from the pad, then
// advances it once per call of the matching state method. TryActions picks the first action that
// accepts the input. TryChainAttack enters state 108, where StateChain latches button presses as
// wish flags and spends them inside the link window on a beast, a sword throw, the next link or
// the finisher. State 127 plays the finisher's three motions, and state 120 the technique chosen
// by the front probe. All of them share stateStep, whose meaning changes with the state, so each
// entry resets it.
constexpr float kHalfPi = 1.5707964f;

}  // namespace

void CTPlayer::PlayMotion(int32_t m, float speed, float rate, float phase, bool once) {
  PlayMotionNumber(m, speed, rate, phase, once);
}

// rootPrev is taken after the pose is evaluated, so the root's jump from one motion to another is
// not left as a difference to the old pose. Call it after switching motion or phase in mid-action.
void CTPlayer::RefreshPose() {
  if (model && motion.poses) motion.EvaluatePose(-1);
  rootPrev = motion.rootPosition;
}

void CTPlayer::AddRootMotion(ActorRecord& r) { AddRootMotionVelocity(r); }

// Returns false without touching out when the hand has no node or no matrices exist. Callers rely
// on that: ThrowItems presets its position, and StateChain simply keeps the last one. The result
// is the translation column of world times node matrix.
bool CTPlayer::HandPosition(int32_t hand, VtgVector* out) {
  const int32_t node = hand == 0 || hand == 1 ? handNodes[hand] : -1;
  if (node < 0 || !motion.worldMatrices || node >= motion.nodeCount) return false;
  VtgMatrix m;
  VtgMath__MtxMul(&m, &world, &motion.worldMatrices[node]);
  *out = m.col[3];
  return true;
}

// Replaces the root mode bits as a group. Passing false for rebase leaves a rebase request that is
// already set in place.
void CTPlayer::SetRootMode(ActorRecord& r, uint32_t mode, bool rebase) {
  r.flags = (r.flags & ~AF_ROOT_MODE) | mode;
  if (rebase) r.flags |= AF_REBASE_ROOT;
}

// Technique numbers sit 90 below motion numbers, so technique 4 plays motion 94. With setUp the
// window bits and fired events are cleared, so marks left by the previous technique do not carry
// over to this one.
void CTPlayer::PlayTechnique(int32_t technique, float speed, float rate, float phase, bool setUp) {
  const int32_t m = technique + 90;
  if (setUp) {
    attackFrameScale = MotionLength(m) * 60.0f;
    attackWindowBits = 0;
    motionEventsFired = 0;
  }
  PlayMotion(m, speed, rate, phase, true);
}

// Leftover speed fades by 0.052 per call and stops at zero: 0.1 becomes 0.048, then 0. Only x and
// z are overwritten, so vertical velocity survives, and root motion has to be added after that
// overwrite or it would be lost.
void CTPlayer::ActionMotion(ActorRecord& r, bool root) {
  r.speed = r.speed - 0.052f < 0.0f ? 0.0f : r.speed - 0.052f;
  TurnToward(desiredYaw, 0.3f);
  r.velocity.x = moveDir.x * 1.2f * r.speed;
  r.velocity.z = moveDir.z * 1.2f * r.speed;
  if (root) AddRootMotion(r);
  MoveWithCollision(&r.velocity);
}

// Inverse of the heading -pi/2 - yaw used by the probes. Direction (0, -1) gives atan2 = -pi/2 and
// so yaw 0, which means yaw 0 faces negative z.
float CTPlayer::YawOfDirection(float x, float z) { return WrapAngle(-kHalfPi - std::atan2(z, x)); }

// Order is priority: once one attempt succeeds, the later ones never see the same button press.
int32_t CTPlayer::TryActions(ActorRecord& r) {
  if (TryLedgeJump(r)) return 1;
  if (TryTalk(r)) return 1;
  if (TryFall(r)) return 1;
  if (TryChainAttack(r)) return 1;
  if (TrySwordThrow(r)) return 1;
  if (TryCharge(r)) return 1;
  return TryItem(r);
}

// Probes from the highest sphere down, and the first one struck decides the technique. Heights are
// subtracted because y grows downward. The probe is not a pure query: a kind-12 record runs its
// handler during the call.
int32_t CTPlayer::ProbeFront(ActorRecord&) {
  const float ahead = -kHalfPi - yaw;
  CTPlayerWorld& w = GetPlayerWorld();
  for (int32_t i = 0; i < 4; ++i) {
    const VtgVector centre{position.x + std::cos(ahead) * 3.0f, position.y - kProbeHeights[i],
                           position.z + std::sin(ahead) * 3.0f, 0.0f};
    const int32_t kind = w.ProbeSphere(hitSphere, centre, 6.0f, kProbeMask);
    if (kind >= 0) return ContextTechnique(kind, i);
  }
  return kProbeNothing;
}

int32_t CTPlayer::TryChainAttack(ActorRecord& r) {
  // With the sword away, confirm only gives the record ahead a chance to act. Once it has, 0 is
  // returned because no player state was entered.
  if ((pressed & kPadConfirm) && !SwordShown() && ProbeFront(r) == kProbeHandled) return 0;
  if (!(pressed & kPadCancel) || chainLocked) return 0;
  if (!SwordShown()) {
    const int32_t t = ProbeFront(r);
    // Covers both negative answers, nothing struck and already handled.
    if (t < 0) return 0;
    stateStep = 0;
    r.state = 120;
    PlayTechnique(t, 1.0f, 0.2f, 0.0f, true);
    motion.SetSpeedScaleFlag(1);
    SetMotionLoop(false);
    PinRootMotion(r);
    return 1;
  }
  // The published chains hold ten entries; the eleventh is always empty.
  int32_t copy[kChainEntries];
  // Without a chain list every entry is -1, and the start is refused below.
  for (int32_t i = 0; i < kChainEntries - 1; ++i) copy[i] = chainList ? chainList[i] : -1;
  copy[kChainEntries - 1] = -1;
  int32_t first = 0;
  // Scripted input skips empty leading entries: {-1, -1, 7} starts at index 2. Otherwise entry 0
  // itself must be filled.
  if (scriptedInput) {
    while (first < kChainEntries - 1 && copy[first] == -1) ++first;
  }
  stateStep = 0;
  if (copy[first] == -1) return 0;
  stateStep = static_cast<int8_t>(first);
  // Links read this copy, so a change to chainList during the attack does not alter the running
  // chain.
  for (int32_t i = 0; i < kChainEntries; ++i) chainCopy[i] = copy[i];
  r.flags &= ~(AF_WISH_NEXT | AF_WISH_SPECIAL | AF_SHEATHED | AF_WISH_RELEASE);
  r.state = 108;
  PlayTechnique(chainCopy[stateStep], 1.0f, 0.2f, 0.0f, true);
  chainStep = static_cast<int8_t>(0);
  motion.SetSpeedScaleFlag(1);
  SetMotionLoop(false);
  r.flags = (r.flags & ~AF_ROOT_MODE & ~AF_REBASE_ROOT) | 0x10000000u;
  rootAnchor = rootPrev = oldAnchor = idleRoot;
  PlayVoice(2, &position, 0);
  // StateChain drops into state 4 as soon as it sees sphere bit 0x1000, so a leftover one must be
  // gone before the first chain frame.
  ChangeSphereFlags(0, 0x1000);
  chainCategory = static_cast<int8_t>(status ? status->GetCurrentChainCategory() : 0);
  chainFinisherStep = 0;
  r.flags |= AF_INIT_PENDING;
  if (IsElementChain(chainCategory)) {
    if (CMEffectMng* fx = CMEffectMng::Get()) {
      // The hand entries point at members that StateChain refreshes on each frame it stays in an
      // element chain.
      const VtgVector* at[5] = {&r.rootPos, &r.leftFootPos, &r.rightFootPos, &leftHandPos, &rightHandPos};
      for (int32_t i = 0; i < 5; ++i) {
        CTEffect* e = fx->CreateEffect(i == 0 ? 2 : 3, at[i], 0);
        bladeEffects[i] = e ? CMEffectHandle{e, e->GetSerial()} : CMEffectHandle{};
      }
    }
  }
  return 1;
}

// Shared exit of a chain. It requests the root rebase itself, which is why StateChain passes false
// to SetRootMode beforehand.
void CTPlayer::FinishChain(ActorRecord& r) {
  motion.SetSpeedScaleFlag(0);
  r.flags |= AF_REBASE_ROOT;
  if (status) status->ResetChainState();
  EndEffects();
}

// Without a status this falls back to element 0 and level 1. Both callers return right afterwards,
// so the interrupted state adds no further movement.
void CTPlayer::ReleaseBeastFromCharge() {
  rec.flags &= ~(AF_WISH_NEXT | AF_WISH_SPECIAL | AF_WISH_RELEASE);
  beastElement = static_cast<int8_t>(RemapElementForward(status ? status->GetElement() : 0));
  const int32_t level = status ? status->ReleaseCharge() : 1;
  SummonBeast(level, beastElement);
  PlaySe3D(421 + static_cast<int32_t>(GetRandom(2)), position);
}

// Sets only the wanted yaw; the body turns over the following frames through ActionMotion.
// ThrowSword searches again at release, so this target is not carried over.
void CTPlayer::AimThrow() {
  VtgVector at;
  if (GetPlayerWorld().FindInCone(hitSphere, position, WrapAngle(-kHalfPi - yaw), TargetMask(*this), &at)) {
    desiredYaw = YawOfDirection(at.x - position.x, at.z - position.z);
    PlaySe3D(417, position);
  } else {
    PlaySe3D(418, position);
  }
}

void CTPlayer::StateChain(ActorRecord& r) {
  TurnDesiredYaw();
  if (SphereFlags() & 0x1000) {
    PlaySlot(14, 1.0f, -1.0f, 0.0f, true);
    r.state = 4;
    SetRootMode(r, 0x20000000u, false);
    r.flags &= ~(AF_WISH_NEXT | AF_WISH_SPECIAL);
    FinishChain(r);
    return;
  }
  if (IsMotionEnded()) {
    r.state = 103;
    PlaySlot(0, 1.0f, 0.05f, 0.0f, false);
    SetRootMode(r, 0x20000000u, false);
    r.flags &= ~(AF_WISH_NEXT | AF_WISH_SPECIAL);
    FinishChain(r);
    return;
  }
  const float phase = GetMotionPhase();
  // Presses in the first fifth of the motion are ignored. Later ones are latched, so a press at
  // phase 0.3 still counts when the cancel time comes.
  if (phase > 0.2f) {
    if (pressed & kPadConfirm) r.flags |= AF_WISH_SPECIAL;
    if (pressed & kPadCancel) r.flags |= AF_WISH_NEXT;
    if ((released & kPadSquare) && status && status->GetChargeLevel()) r.flags |= AF_WISH_RELEASE;
  }
  // Wishes are spent only between the cancel time and phase 0.9, in the order beast, sword throw,
  // next link.
  if (IsPastCancelTime(CurrentMotion() - 90) && phase < 0.9f) {
    if (r.flags & AF_WISH_RELEASE) {
      ReleaseBeastFromCharge();
      EndEffects();
      return;
    }
    if ((r.flags & AF_WISH_SPECIAL) && !IsVersusPlay() && IsCharCodeSin() && status && status->HasAbility0()) {
      r.flags &= ~(AF_WISH_NEXT | AF_WISH_SPECIAL | AF_WISH_RELEASE);
      status->ResetChainState();
      r.state = 112;
      attackFrameScale = MotionLength(94) * 60.0f;
      attackWindowBits = 0;
      PlayMotion(94, 1.0f, 0.2f, 0.0f, true);
      SetRootMode(r, 0x20000000u, true);
      stateStep = 0;
      stateTimer = 0;
      AimThrow();
      EndEffects();
      return;
    }
    if (r.flags & AF_WISH_NEXT) {
      r.flags &= ~(AF_WISH_NEXT | AF_WISH_SPECIAL | AF_WISH_RELEASE);
      const int32_t before = stateStep;
      int32_t step = before + 1;
      // Scripted input jumps over gaps: from index 0 of {5, -1, -1, 8} the next link is index 3.
      if (scriptedInput) {
        while (step < kChainEntries - 1 && chainCopy[step] == -1) ++step;
      }
      if (step > kChainEntries) step = kChainEntries;
      stateStep = static_cast<int8_t>(step);
      // The bound is tested first, because step may equal kChainEntries, one past the array.
      const bool valid = step < kChainEntries && chainCopy[step] != -1;
      if (valid) {
        const int32_t t = chainCopy[step];
        attackFrameScale = MotionLength(t + 90) * 60.0f;
        const float from = GetComboTime(t);
        PlayTechnique(t, 1.0f, 0.2f, from, true);
        chainStep = static_cast<int8_t>(step);
        RefreshPose();
        SetMotionPhase(from);
        const bool last = step == chainLength - 1;
        // The finisher needs a filled previous link at or beyond the chain's end. With three
        // links, a press during index 2 finds index 3 empty and qualifies. stateStep has already
        // moved on, so a refused press cannot be retried from that link.
        PlayVoice(2, &position, last && GetRandom(3) == 0 ? 1 : 0);
      } else if (step < kChainEntries && before >= 0 && before < kChainEntries && chainCopy[before] != -1 &&
                 finisherAllowed && before >= chainLength - 1 && IsCharCodeSin() && FinisherMotions(chainCategory)) {
        EnterFinisher(r);
        return;
      }
    }
  }
  if (IsElementChain(chainCategory)) {
    HandPosition(0, &leftHandPos);
    HandPosition(1, &rightHandPos);
    brightness = (r.frame & 1) == 0 ? 1.0f : shade ? 0.2f : 0.5f;
  }
  // A technique whose motion is missing from the packs leaves another motion
  // playing; it strikes with no technique's windows.
  const int32_t technique = CurrentMotion() - kTechniqueMotionBase;
  if (stateStep < kChainEntries && technique >= 0) {
    attackEventArg = uint8_t(technique);
    attackEventParam = isSecondPlayer ? 0x100C8Bu : 0x100C78u;
    attackEventPending = 1;
  }
  // Counts links with a result in unbroken order from 0. Results on links 0 and 1 give 2; if link
  // 1 has none, the count stays at 1 because stateStep moves past it.
  if (attackEventResult && stateStep == chainFinisherStep) ++chainFinisherStep;
  ActionMotion(r, true);
  UpdateFootsteps(true);
}

// Requires a category with finisher motions, as m is used unchecked; StateChain tests this before
// calling.
void CTPlayer::EnterFinisher(ActorRecord& r) {
  const int32_t* m = FinisherMotions(chainCategory);
  r.state = 127;
  stateStep = 0;
  PlayMotion(m[0], 4.0f, 0.1f, 0.0f, true);
  RefreshPose();
  attackWindowBits = 0;
  motionEventsFired = 0;
  r.flags &= ~(AF_WISH_NEXT | AF_WISH_SPECIAL);
  motion.SetSpeedScaleFlag(0);
  if (status) status->ResetChainState();
  ChangeSphereFlags(0x8, 0);
  r.hitFlag8Timer = 16;
  EndEffects();
  PlaySe3D(FinisherSound(chainCategory), position);
}

// stateStep is the phase: 0 opening, 1 waiting for its end, 2 to 119 a counted hold, 120 closing.
// Vertical velocity is set aside and added back after root motion, while the horizontal part comes
// from the motion alone.
void CTPlayer::StateFinisher(ActorRecord& r) {
  const int32_t* m = FinisherMotions(chainCategory);
  const float keptY = r.velocity.y;
  r.velocity = {0, 0, 0, 0};
  bool started = false;
  if (!m) {
    // A category changed under a running finisher: end it like a chain.
    r.state = 103;
    PlaySlot(0, 1.0f, 0.05f, 0.0f, false);
    SetRootMode(r, 0x20000000u, false);
    return;
  }
  const int32_t step = static_cast<uint8_t>(stateStep);
  if (step == 0) {
    if (GetMotionPhase() > 0.8f) {
      CTParticleRequest p;
      p.kind = 59;
      p.textureSet = 1;
      p.position = position;
      p.colour = {0.4f, 0.4f, 1.0f, 1.0f};
      // Attack kind 0 and record value 7: one blow at once.
      p.words[0] = 0, p.words[2] = 7;
      // Bits 0 and 2 mark the two words filled in above.
      p.wordsSet = 0x5;
      p.owner = this;
      SpawnParticle(p);
      if (chainCategory < 5) PlaySe3D(46 + chainCategory, position);
      stateStep = 1;
    }
  } else if (step == 1) {
    if (IsMotionEnded()) {
      PlayMotion(m[1], 1.0f, 0.1f, 0.0f, false);
      RefreshPose();
      stateStep = 2;
      started = true;
    }
  } else if (step < 120) {
    stateStep = static_cast<int8_t>(step + 1);
    const int32_t count = step + 1;
    // Movement input can end the hold from count 21 on, and count 120 ends it regardless, so the
    // counter never runs into the value reserved for closing.
    if (count > 20 && (ReadMoveInput() || count >= 120)) {
      PlayMotion(m[2], 1.0f, 0.1f, 0.0f, true);
      RefreshPose();
      stateStep = static_cast<int8_t>(120);
      started = true;
    }
  } else if (GetMotionPhase() > 0.8f) {
    if (!ReadMoveInput()) {
      r.state = 103;
      PlaySlot(0, 1.0f, 0.05f, 0.0f, false);
      SetRootMode(r, 0x20000000u, false);
      return;
    }
    StartMove();
    SetRootMode(r, 0x20000000u, true);
  }
  // Root motion is skipped on a frame that has just switched motion.
  if (!started) AddRootMotion(r);
  r.velocity.y += keptY;
  MoveWithCollision(&r.velocity);
}

// Movement input cuts the technique short once its cancel time has passed; without input it plays
// to the end and goes idle.
void CTPlayer::StateContext(ActorRecord& r) {
  TurnDesiredYaw();
  const int32_t t = CurrentMotion() - 90;
  const bool input = moveInput > 0.0f;
  if (IsMotionEnded() || (input && IsPastCancelTime(t))) {
    if (input) {
      StartMove();
    } else {
      r.state = 103;
      PlaySlot(GetIdleMotion(), 1.0f, -1.0f, 0.0f, false);
    }
    SetRootMode(r, 0x20000000u, true);
    motion.SetSpeedScaleFlag(0);
    return;
  }
  // A motion below 90 is no technique and has no windows to update.
  if (t >= 0) UpdateAttackWindows(t, 0x100C78u);
  ActionMotion(r, true);
}

}  // namespace actors
