// The party character's fighting states: the technique chain, the cheer and
// the element beast's call and strike.
#include <cmath>

#include "actors/CTParticleSpawn.h"
#include "actors/CTPartyChar.h"
#include "actors/CTPlayerAttack.h"
#include "actors/CTPlayerField.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"

namespace actors {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr uint32_t kSphereBladeStruck = 0x1000, kSphereTargetGone = 0x2000, kSphereOutOfAttacks = 0x8;
constexpr uint32_t kSphereBeastStrike = 0x4;

// effectKind and releaseSound are the level 1 values; StateBeast adds level - 1 to both. Element 3
// at level 2 uses effect 35 and sound 89.
struct BeastElement {
  const char* activationModel;
  int32_t effectKind;
  int32_t releaseSound;
};
constexpr BeastElement kBeastElements[5] = {
    {"ryu_hatu.vtr", 40, 79}, {"gnb_hatu.vtr", 37, 82}, {"bya_hatu.vtr", 43, 85},
    {"suz_hatu.vtr", 34, 88}, {"kir_hatu.vtr", 46, 91},
};

float Distance(const VtgVector& a, const VtgVector& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

bool CTPartyChar::EffectsPaused() { return GetPlayerWorld().EffectsPaused(); }

void CTPartyChar::Glide(ActorRecord& r, float decay) {
  r.speed -= decay;
  if (r.speed < 0.0f) r.speed = 0.0f;
  MoveForward(r);
}

// Runs one frame of the attack: recoil or end first, then the next technique, the hit windows, the
// movement and the turn. stateStep indexes chain, and a value of chainLength means no further
// technique follows.
void CTPartyChar::StateChain(ActorRecord& r) {
  RebaseRootMotion(r);
  if (SphereFlags() & kSphereBladeStruck) {
    // The blade met something solid: the chain breaks into the recoil.
    PlaySlot(14, 1.0f, 0.1f, 0.0f, true);
    r.state = 4;
    r.flags = (r.flags & ~AF_ROOT_MODE) | 0x20000000;
    motion.SetSpeedScaleFlag(0);
    return;
  }
  // There is no return here: the frame still finishes its movement below, but state 1 keeps the
  // root motion of the new slot out of it.
  if (IsMotionEnded()) {
    r.state = 1;
    PlaySlot(0, 1.0f, 0.05f, 0.0f, false);
    r.flags = (r.flags & ~AF_ROOT_MODE) | 0x20000000;
    motion.SetSpeedScaleFlag(0);
  }
  CMActorHits* hits = GetActorHits();
  const int32_t t = CurrentMotion() - kPartyTechniqueBase;
  if (IsPastCancelTime(t)) {
    if (r.target && Distance(position, *r.target) < 20.0f) {
      ++stateStep;
      // The bound is tested before the read, as chain holds eleven entries; past the end or on -1
      // the chain counts as done.
      if (stateStep >= 11 || chain[stateStep] == -1) stateStep = uint8_t(chainLength);
      if (void* near = FindNearbyTarget(80.0f)) {
        r.target = &targetPoint;
        if (hits->GetFlags(near) & kSphereTargetGone) stateStep = uint8_t(chainLength);
      }
      if (stateStep < chainLength) {
        const int32_t u = chain[stateStep];
        const int32_t m = GetTechniqueMotion(u);
        attackFrameScale = MotionLength(m) * 60.0f;
        const float p = GetComboTime(u);
        PlayMotion(m, 1.0f, 0.2f, p, false);
        attackWindowBits = 0;
        motionEventsFired = 0;
        chainStep = int8_t(stateStep);
        SetMotionLoop(false);
        // Brings the motion to the combo phase before rootPrev is taken, so the jump between the
        // two motions does not count as movement below.
        motion.Update();
        motion.SetPhase(p);
        rootPrev = motion.rootPosition;
        PlayVoice(2, nullptr, 0);
      }
    }
    if (stateStep > chainLength) stateStep = uint8_t(chainLength);
    r.flags &= ~AF_ARMOUR;
  }
  UpdateAttackWindows(CurrentMotion() - kPartyTechniqueBase, AttackMask());
  r.speed -= 0.03f;
  if (r.speed < 0.0f) r.speed = 0.0f;
  r.velocity.x = std::cos(r.moveYaw) * r.speed;
  r.velocity.z = std::sin(r.moveYaw) * r.speed;
  if (r.state == 102) {
    // The root's displacement of the frame, turned into the world.
    VtgVector d{rootPrev.x - motion.rootPosition.x, rootPrev.y - motion.rootPosition.y, 0, 0};
    RotateXY(&d, -yaw);
    r.velocity.x += 0.5f * d.x;
    r.velocity.z += 0.5f * d.y;
  }
  MoveWithCollision(&r.velocity);
  rootPrev = motion.rootPosition;
  if (FindNearbyTarget(80.0f)) {
    r.target = &targetPoint;
    // Turns a direction in x and z into a yaw: a target straight along +x gives -pi/2. The yaw
    // then closes a tenth of the gap to a + 0.3 each frame, or 0.002 of it while an activation
    // scene or slow motion runs.
    const float a = WrapAngle(-kHalfPi - std::atan2(targetPoint.z - position.z, targetPoint.x - position.x));
    float k = 0.1f;
    if (ActivationScene() || motion.slow) k *= 0.02f;
    yaw = WrapAngle(yaw + GetAngleDelta(yaw, a + 0.3f) * k);
  } else {
    stateStep = uint8_t(chainLength);
  }
}

void CTPartyChar::StateCheer(ActorRecord& r) {
  ChangeSphereFlags(kSphereOutOfAttacks, 0);
  r.hitFlag8Timer = 2;
  if (IsMotionEnded()) {
    r.state = 1;
    PlaySlot(0, 1.0f, 0.05f, 0.0f, false);
    // Thinking at once lets a chain start in the same frame the cheer ends; such a chain gets
    // AF_ARMOUR, which StateChain removes after the cancel time.
    Think(r);
    if (r.state == 102) r.flags |= AF_ARMOUR;
    return;
  }
  Glide(r, 0.03f);
}

int32_t CTPartyChar::TryBeastActivation() {
  if (elementCount == 0) return 0;
  if (beastCooldown) {
    // Counts attempts rather than frames: Think gets here only when an attack is due, so five such
    // chances pass before a new roll.
    --beastCooldown;
    return 0;
  }
  // The chance falls with beasts already called and rises as health drops: the first call at full
  // health gives 40, at 20 percent 80, and after one beast at 20 percent 50. A negative result
  // becomes 0, which still wins on a draw of 0.
  int32_t c = 90 - 30 * beastCount - (status ? status->GetHpPercent() : 100) / 2;
  if (c < 0) c = 0;
  if (c < int32_t(Random(100))) return 0;
  int32_t sound = -1, level = 2;
  switch (CharType()) {
    case 7:
      sound = 662 + int32_t(Random(2)), level = 1 + int32_t(Random(3));
      break;
    case 8:
      sound = 693 + int32_t(Random(2)), level = 1 + int32_t(Random(3));
      break;
    case 9:
      sound = 628 + int32_t(Random(2));
      break;
    case 10:
      sound = 535 + int32_t(Random(2));
      break;
    default:
      break;
  }
  // Raised before use, so with two elements the first call takes elements[1]: type 7 calls 4 and
  // then 3.
  ++activationIndex;
  if (sound >= 0) PlaySe3D(sound, position);
  StartBeast(level, elements[activationIndex % elementCount]);
  return 1;
}

void CTPartyChar::StartBeast(int32_t level, int32_t element) {
  if (element < 0 || element > 4) return;
  beastLevel = uint8_t(level);
  beastElement = uint8_t(element);
  if (status) {
    status->SetCharge(level);
    status->ChangeElement(element, false);
  }
  stateStep = stateTimer = 0;
  StartActivation(kBeastElements[element].activationModel, 1);
  rec.state = 104;
  PlaySlot(46, 1.0f, 0.2f, 0.0f, true);
  if (const CTPartyLeader* l = GetPartyLeader(); l && l->partyBeastCaller) *l->partyBeastCaller = this;
  beastCooldown = 5;
  ++beastCount;
}

void CTPartyChar::PlayBeastVoice() {
  int32_t base = -1;
  switch (CharType()) {
    case 7:
      base = beastElement == 3 ? 664 : 667;
      break;
    case 8:
      base = beastElement == 1 ? 695 : 703;
      break;
    case 9:
      base = beastElement == 0 ? 630 : 633;
      break;
    case 10:
      base = 539 + 3 * beastElement;
      break;
    default:
      return;
  }
  // Each base covers three levels in a row: type 10 with element 2 at level 3 plays 539 + 6 + 2 =
  // 547.
  PlaySe3D(base + beastLevel - 1, position);
}

void CTPartyChar::EndBeastScene(ActorRecord& r) {
  r.state = 1;
  PlaySlot(GetIdleMotion(), 1.0f, 0.05f, 0.0f, false);
  ChangeSphereFlags(0, kSphereOutOfAttacks);
  CTPlayerField* field = GetPlayerField();
  field->SetActivationFade(0.0f, 0.02f);
  field->SetActivationMode(0);
  field->RestoreLights();
  r.flags &= ~AF_INIT_PENDING;
  SetActivationScene(false);
  motion.keepUpdating = 0;
}

// Two sequences run side by side. The motion goes from slot 46 to 47 to the element's own, while
// stateTimer triggers the effect, voice and release sound; stateStep lets each happen once per
// call.
void CTPartyChar::StateBeast(ActorRecord& r) {
  ChangeSphereFlags(kSphereOutOfAttacks, 0x80);
  r.hitFlag8Timer = 4;
  if (stateTimer < 255) ++stateTimer;
  const int32_t slot = FindMotionSlot(CurrentMotion());
  if (slot == 46) {
    if (IsMotionEnded()) PlaySlot(47, 1.0f, 0.2f, 0.0f, false);
  } else if (slot == 47) {
    // Slot 47 is not left until the effects run again; elements 0..4 then use slots 50..54, the
    // last of the table's 55.
    if (IsMotionEnded() && !EffectsPaused()) PlaySlot(50 + beastElement, 1.0f, 0.2f, 0.0f, true);
  } else if (GetMotionPhase() > 0.8f && !EffectsPaused()) {
    EndBeastScene(r);
  }
  const int32_t level = beastLevel > 0 ? beastLevel : 1;
  const BeastElement& e = kBeastElements[beastElement < 5 ? beastElement : 0];
  if (stateStep == 0 && stateTimer > 16) {
    stateStep = 1;
    const float a = WrapAngle(-kHalfPi - yaw);
    // The effect of element 1 stands at the caller's own spot at any level and that of element 2
    // always 9 away; the others stand 9 away below level 3 and at the spot on level 3.
    float reach = beastLevel < 3 || beastElement == 2 ? 9.0f : 0.0f;
    if (beastElement == 1) reach = 0.0f;
    VtgMatrix at;
    VtgMath__MtxIdentity(&at);
    at.col[3] = {position.x + std::cos(a) * reach, position.y - 12.0f, position.z + std::sin(a) * reach, 1.0f};
    GetPlayerWorld().CreateEffectAt(e.effectKind + level - 1, at);
  } else if (stateStep == 1 && stateTimer >= 26) {
    PlayBeastVoice();
    stateStep = 2;
  } else if (stateStep == 2 && stateTimer > 60) {
    stateStep = 3;
    PlaySe3D(e.releaseSound + level - 1, position);
  }
  Glide(r, 0.052f);
}

// The game struck with the player's side's mask here even for a companion;
// the side's own mask, as every other attack of the class takes.
void CTPartyChar::OnBeastHit(const VtgVector& at, float radius) {
  CMActorHits* hits = GetActorHits();
  static constexpr float kRadius[3] = {1.0f, 1.5f, 2.5f};
  const int32_t level = beastLevel >= 1 && beastLevel <= 3 ? beastLevel : 1;
  CTActorAttack attack{};
  attack.start[0] = at.x, attack.start[1] = at.y, attack.start[2] = at.z;
  attack.vector[3] = radius * kRadius[level - 1];
  attack.power = -kHalfPi - (hits && hitSphere ? hits->GetAttackPower(hitSphere) : 0.0f);
  attack.kind = uint32_t(17 + level);
  // The flag stands only around the AttackSphere call; the clear below has to follow it, or later
  // attacks would carry the mark too.
  ChangeSphereFlags(kSphereBeastStrike, 0);
  if (status) status->SetAttack(2, beastElement, 0, 0);
  if (hits && hitSphere) hits->AttackSphere(hitSphere, AttackMask(), attack);
  ChangeSphereFlags(0, kSphereBeastStrike);
}

}  // namespace actors
