// The player's element gauge: the charge, the element beast's summon and
// strike, and the end of the blade effects.
#include <cmath>
#include <cstring>

#include "actors/CTParticleSpawn.h"
#include "actors/CTPartyChar.h"
#include "actors/CTPlayer.h"
#include "actors/CTPlayerAttack.h"
#include "actors/CTPlayerField.h"
#include "core/CMPadMng.h"
#include "core/Random.h"
#include "iface/CMSoundMng.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgTexCache.h"

namespace actors {

namespace {

// Holding square fills the gauge in state 113, and a short press with charge stored spends it on a
// summon in state 114. The summon state follows two clocks at once: the motion slots decide when
// it ends, while a step counter driven by the frame timer places the effect and plays its sounds.
// Hits come back through the port into OnBeastHit, which reads the target, element and level
// fields that the summon left on the player. EndBeast then undoes the field's lights and fade and
// drops the target.
constexpr float kPi = 3.1415927f, kHalfPi = 1.5707964f;

void StopClassSound(CTValObj& a) {
  // -1 means no sound is held; resetting it after the stop makes a second call do nothing.
  if (a.classSoundHandle == -1) return;
  if (CMSoundMng* sound = GetSoundMng()) sound->StopSe(a.classSoundHandle);
  a.classSoundHandle = -1;
}

void Particle(int32_t kind, int32_t textureSet, const VtgVector& at, void* owner, const VtgVector* follow = nullptr) {
  CTParticleRequest p;
  p.kind = kind;
  p.textureSet = textureSet;
  p.position = at;
  p.owner = owner;
  p.follow = follow;
  SpawnParticle(p);
}

}  // namespace

int32_t CTPlayer::TryCharge(ActorRecord& r) {
  if (r.state < 103 || r.state > 106 || !IsCharCodeSin() || inputLock || IsVersusPlay() || !status) return 0;
  const int32_t element = status->GetElement();
  if (element >= 5 || element < 0 || status->elementLevel[element] == 0) return 0;
  // Below 15 frames the press is still a tap: letting go with a stored charge and the sword drawn
  // summons, and anything else returns 0, so charging can start at frame 15 at the earliest.
  if (squareFrames < 15) {
    if ((released & kPadSquare) && status->GetChargeLevel() && !(r.flags & AF_SHEATHED)) {
      beastElement = static_cast<int8_t>(RemapElementForward(element));
      SummonBeast(status->ReleaseCharge(), beastElement);
      PlaySe3D(421 + static_cast<int32_t>(GetRandom(2)), position);
      return 1;
    }
    return 0;
  }
  if (!(held & kPadSquare) || !status->IsGaugeEnabled()) return 0;
  r.state = 113;
  PlayMotion(38, 1.0f, 0.2f, 0.0f, true);
  CTAuraDiscs a;
  a.yaw = yaw;
  a.side = isSecondPlayer;
  // The request carries the addresses of the hand position and of the state word, not their
  // values, so its reader can follow the hand and notice when the charge is left.
  a.target = &rightHandPos;
  a.stateWord = &r.state;
  CTPlayerWorld& w = GetPlayerWorld();
  w.CreateAuras(*this, a);
  GetPlayerField()->ScaleLights(0.35f);
  r.flags |= AF_INIT_PENDING;
  HoldSe(52);
  const int32_t handle = PlaySe3D(420, position);
  if (handle) {
    classSoundHandle = handle;
    chargeSoundFrames = 32;
  }
  return 1;
}

void CTPlayer::StateCharge(ActorRecord& r) {
  if (!(held & kPadSquare)) {
    r.state = 103;
    PlaySlot(GetIdleMotion(), 1.0f, 0.1f, 0.0f, false);
    StopClassSound(*this);
    StopHeldSe();
    return;
  }
  heldSeKeepAlive = 3;
  // After 32 frames the handle is forgotten without a stop, so letting go later does not stop a
  // sound by an old handle.
  if (chargeSoundFrames && --chargeSoundFrames == 0) classSoundHandle = -1;
  if (CurrentMotion() == 38 && GetMotionPhase() > 0.8f) PlayMotion(37, 1.0f, 0.2f, 0.0f, false);
  HandPosition(0, &leftHandPos);
  // Angle a goes round the vertical and b runs from -pi/2 to pi/2, which puts the spark on a
  // sphere of radius 15 about the left hand; with both at 0 it lies 15 along x.
  const float a = GetRandomFloat(2.0f * kPi), b = GetRandomFloat(kPi) - kHalfPi;
  const VtgVector spark{leftHandPos.x + 15.0f * std::cos(b) * std::cos(a), leftHandPos.y + 15.0f * std::sin(b),
                        leftHandPos.z + 15.0f * std::cos(b) * std::sin(a), 1.0f};
  Particle(17, 2, spark, this);
  GetPlayerWorld().SetChargeByte(1);
  if (r.frame % 5 == 0) Particle(84, 30, position, this);
  // The full test comes first, so a full gauge is not ticked again; the burst below appears just
  // on the frames where the tick returns true.
  if (status && !status->IsGaugeFull() && status->ChargeGaugeTick()) {
    Particle(18, 19, leftHandPos, this, &leftHandPos);
    CTParticleRequest p;
    p.kind = 25;
    p.textureSet = 28;
    p.position = {position.x, position.y - 10.0f, position.z, 1.0f};
    p.size = {0.3f, 0.3f, 0.3f, 0.3f};
    p.velocity = {13.0f, 17.0f, 1.6f, 0.0f};  // duration, radius, the glows' rate
    p.owner = this;
    SpawnParticle(p);
  }
  rightHandPos = {r.rootPos.x, position.y, r.rootPos.z, 1.0f};
  r.velocity.y = 0.0f;
  ActionMotion(r, false);
}

// The element passed in picks the model alone. The beastElement field, which the effect, the
// sounds and the last motion use, is not written here, so the caller has to set it, as TryCharge
// does.
void CTPlayer::SummonBeast(int32_t level, int32_t element) {
  beastLevel = static_cast<int8_t>(level < 1 ? 1 : level > 3 ? 3 : level);
  StartActivation(kBeastModels[element >= 0 && element < 5 ? element : 0], beastLevel);
  rec.state = 114;
  stateStep = 0;
  stateTimer = 0;
  PlayMotion(75, 1.0f, 0.2f, 0.0f, true);
  // This arms a single targeted hit, which OnBeastHit uses up.
  beastHitPending = 1;
  // Both fields go back to a plain summon by the player, so a caller that wants a party or an item
  // beast must set them after this call.
  partyBeastCaller = nullptr;
  itemBeast = 0;
}

void CTPlayer::EndBeast(ActorRecord& r) {
  CTPlayerField* field = GetPlayerField();
  field->SetActivationFade(0.0f, 0.02f);
  field->SetActivationMode(0);
  field->RestoreLights();
  r.state = 103;
  PlaySlot(GetIdleMotion(), 1.0f, 0.05f, 0.0f, false);
  ChangeSphereFlags(0, 0x8);
  r.flags &= ~AF_INIT_PENDING;
  SetActivationScene(false);
  motion.keepUpdating = 0;
  // Without a new target the next summon places its effect ahead of the player again.
  beastTargetSet = 0;
}

void CTPlayer::StateBeast(ActorRecord& r) {
  ChangeSphereFlags(0x8, 0x80);
  r.hitFlag8Timer = 4;
  r.flags |= AF_INIT_PENDING;
  // The timer stops at 255, because wrapping to 0 would make the step thresholds below fail again.
  if (stateTimer < 255) ++stateTimer;
  CTPlayerWorld& w = GetPlayerWorld();
  // The motions run from slot 46 to 47 and then to 50 plus the element, so element 2 ends on slot
  // 52. Any other slot counts as the last one and ends the summon once past 0.8, unless effects
  // are paused.
  const int32_t slot = FindMotionSlot(CurrentMotion());
  if (slot == 46) {
    if (GetMotionPhase() > 0.8f && beastTargetSet && beastTargetPos)
      desiredYaw = YawOfDirection(beastTargetPos->x - position.x, beastTargetPos->z - position.z);
    if (IsMotionEnded()) PlaySlot(47, 1.0f, 0.2f, 0.0f, true);
  } else if (slot == 47) {
    if (IsMotionEnded() && !w.EffectsPaused()) PlaySlot(50 + beastElement, 1.0f, 0.2f, 0.0f, true);
  } else if (GetMotionPhase() > 0.8f && !w.EffectsPaused()) {
    EndBeast(r);
    return;
  }
  // At most one step is taken in a frame: the effect at timer 17, the call at 26 and the strike at
  // 61.
  const int32_t step = static_cast<uint8_t>(stateStep);
  if (step == 0 && stateTimer > 16) {
    stateStep = 1;
    VtgMatrix m;
    VtgMath__MtxIdentity(&m);
    if (beastTargetSet && beastTargetPos) {
      m.col[3] = {beastTargetPos->x, beastTargetPos->y, beastTargetPos->z, 1.0f};
    } else {
      // This turns the yaw back into an angle in the x-z plane: yaw 0 gives -pi/2, so the effect
      // appears d units along negative z.
      const float d = BeastEffectDistance(beastElement, beastLevel), ahead = -kHalfPi - yaw;
      m.col[3] = {position.x + std::cos(ahead) * d, position.y - 12.0f, position.z + std::sin(ahead) * d, 1.0f};
    }
    w.CreateEffectAt(BeastEffectKind(beastElement, beastLevel), m);
  } else if (step == 1 && stateTimer >= 26) {
    if (!itemBeast) PlaySe3D(BeastCallSound(beastElement, beastLevel), r.rootPos);
    stateStep = 2;
  } else if (step == 2 && stateTimer > 60) {
    const bool target = beastTargetSet && beastTargetPos;
    if (target) {
      CTParticleRequest p;
      p.kind = 25;
      p.textureSet = 30;
      p.position = *beastTargetPos;
      p.velocity = {60.0f, 10.0f, 1.0f, 0.0f};  // duration, radius, rate
      p.owner = this;
      SpawnParticle(p);
    }
    stateStep = 3;
    PlaySe3D(BeastStrikeSound(beastElement, beastLevel), target ? *beastTargetPos : position);
  }
  r.velocity.y = 0.0f;
  ActionMotion(r, false);
}

void CTPlayer::OnBeastHit(const VtgVector& where, float radius) {
  if (partyBeastCaller) {
    // The party member that called the beast strikes with it.
    if (auto* caller = dynamic_cast<CTPartyChar*>(AsActor(partyBeastCaller))) caller->OnBeastHit(where, radius);
    return;
  }
  ChangeSphereFlags(0x4, 0);
  CMActorHits* hits = GetActorHits();
  CTPlayerWorld& w = GetPlayerWorld();
  // Without a target the hit is an attack sphere around the reported point; with one, the damage
  // goes straight to the target and the radius is not used.
  if (!beastTargetSet) {
    const float own = hits && hitSphere ? hits->GetAttackPower(hitSphere) : 0.0f;
    const CTActorAttack attack = BuildBeastAttack(where, radius, beastLevel, own);
    if (!itemBeast && status) status->SetAttack(2, 0, 0, 0);
    if (hits && hitSphere) hits->AttackSphere(hitSphere, 0x100C78u, attack);
  } else if (beastHitPending) {
    if (status) status->SetAttack(3, 0, 0, 0);
    // Clearing this first lets an effect that reports several hits strike the target once.
    beastHitPending = 0;
    if (CTValObj* actor = beastTarget ? w.TargetActor(beastTarget) : nullptr) {
      // The attack kind is written to the target's sphere before the hit is delivered, so it is
      // already in place when OnHit runs.
      if (actor->hitSphere) w.SetAttackKind(actor->hitSphere, 21);
      CTValObj::OnHit(hitSphere, actor);
    } else if (beastTarget) {
      const int32_t id = w.TargetStatusId(beastTarget);
      // Ids 697 to 701, both ends included, receive the element; other targets without an actor
      // get a plain strike.
      if (id >= 697 && id <= 701)
        w.ElementOnSeal(beastTarget, beastElement);
      else
        w.StrikeRecord(beastTarget, hitSphere);
    }
    if (beastTargetAux) w.ClearTargetCounter(beastTargetAux);
  }
  // The flag raised above is up just for the length of this call.
  ChangeSphereFlags(0, 0x4);
}

void CTPlayer::EndEffects() {
  CMEffectMng* fx = CMEffectMng::Get();
  for (CMEffectHandle& h : bladeEffects) {
    // The effect may have ended by itself, so the handle is checked before the stop and emptied in
    // either case.
    if (h.effect && fx && fx->IsAlive(h)) fx->StopEffect(h.effect);
    h = {};
  }
  // A registry without the glow textures leaves nothing to clear.
  for (VtgTextureEntry* e : glowTextures) {
    if (e && e->texture) e->texture->doubleColor = 0;
  }
  brightness = shade ? 0.2f : 0.5f;
}

int8_t CTPlayerPort::GetActionStep() { return static_cast<actors::CTPlayer&>(actor).stateStep; }

void CTPlayerPort::ReactToEffect(const VtgVector* at, float radius, int32_t) {
  actors::CTPlayer& player = static_cast<actors::CTPlayer&>(actor);
  // A null point means the hit happens where the player stands.
  player.OnBeastHit(at ? *at : player.position, radius);
}

}  // namespace actors
