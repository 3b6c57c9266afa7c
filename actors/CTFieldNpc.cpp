/*
 * Runs a character that stands in a field, turns toward a target and picks up its walk or
 * wandering again after a talk. The constructor leaves it hidden in the spawn state, whose handler
 * adds the hit sphere, evaluates a first pose and shows it. From there it goes to the stand state
 * when fixedUpright is set, otherwise on to the common states. Think and PreUpdate then steer it
 * through the yaw, state and motion held in the base class.
 */
#include "actors/CTFieldNpc.h"

#include "actors/CTNpcTables.h"
#include "actors/CTPlayer.h"
#include "iface/CMActorHits.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"

namespace actors {

namespace {

constexpr uint32_t kSphereOutOfAttacks = 0x8;
constexpr uint32_t kSphereStuck = 0x40;

bool InputLocked() {
  const CTPlayer* p = GetPlayer1();
  return (p && p->inputLock != 0) || PlayerInputLocked();
}

}  // namespace

bool WandersAfterTalk(uint32_t type) { return (type >= 145 && type <= 194) || (type >= 245 && type <= 294); }

bool WandersFromSpawn(uint32_t type) {
  return type == 145 || type == 150 || type == 155 || type == 160 || type == 245 || type == 250 || type == 255 ||
         type == 260;
}

// Two spare motion slots after the bound ones take the named motions.
CTFieldNpc::CTFieldNpc(VtgModelFile* m, CMPictureList* pictures, CMPackage* chain, const char* prefix, uint32_t count,
                       const uint8_t* table)
    : CTValObj(m, chain, prefix, count), pictureChain(pictures) {
  swordNo = -1;
  status = new ::CTCharStatus(2, 0);
  statusType = 2;
  motionCount = uint16_t(count);
  distanceFade = 1;
  rec.state = kNpcSpawn;
  hidden = 1;  // until the spawn state runs
  alpha = 0.0f;
  sweepEnabled = 0;
  // PreUpdate isn't virtual; the base class reaches it through this pointer, and the cast holds
  // because the object is a CTFieldNpc.
  preUpdate = static_cast<void (CTValObj::*)(ActorRecord&)>(&CTFieldNpc::PreUpdate);
  if (table) {
    baseMotionTable = table;
    motionTable = altMotionTable = table;
    motionSlotCount = kNpcMotionSlots;
  }
}

CTFieldNpc::~CTFieldNpc() {
  delete status;
  status = nullptr;
}

void CTFieldNpc::RunClassState(ActorRecord& r) {
  if (r.state == kNpcSpawn)
    StateNpcSpawn(r);
  else if (r.state == kNpcStand)
    StateNpcStand(r);
}

void CTFieldNpc::StateNpcSpawn(ActorRecord& r) {
  // The talk search looks for kind 8 first; nothing strikes back through it.
  if (CMActorHits* hits = GetActorHits()) {
    // Removing the old sphere first keeps a second spawn from leaving two registered.
    if (hitSphere) hits->RemoveSphere(hitSphere);
    hitSphere = hits->AddSphere(&worldCopy, kNpcSphereKind, this, kNpcSphereRadius);
  }
  r.velocity.y = 0.01f;
  PlaySlot(13, 1.0f, -1.0f, 0.0f, false);
  motion.Update();
  // The update above must come first, so that all root references start from the new motion's root
  // and no jump is seen as movement.
  rootAnchor = rootPrev = idleRoot = altIdleRoot = motion.rootPosition;
  r.state = 1;
  hidden = 0;
  ChangeSphereFlags(kSphereNoPush, 0);
  if (fixedUpright) {
    SetAction(0u, nullptr);
    SetMotionLoop(true);
    r.state = kNpcStand;
  } else {
    r.flags &= ~AF_INIT_PENDING;
  }
  if (WandersFromSpawn(statusType)) SetAction(6u, nullptr);
  UpdateShade();
  brightness = shade ? 0.2f : 0.5f;
}

void CTFieldNpc::StateNpcStand(ActorRecord&) { ChangeSphereFlags(kSphereOutOfAttacks, 0); }

int32_t CTFieldNpc::Think(ActorRecord&) {
  ChangeSphereFlags(kSphereOutOfAttacks, 0);
  const float rate = ActivationScene() || motion.slow ? 0.02f : 1.0f;
  // Covers a tenth of the remaining angle per call: 1.0 off turns by 0.1, then by 0.09. At the
  // slow rate the first step is only 0.002.
  yaw = WrapAngle(yaw + GetAngleDelta(yaw, facingTarget) * 0.1f * rate);
  return 0;
}

void CTFieldNpc::PreUpdate(ActorRecord& r) {
  // Waits for the talk motion to be blended in and past 70 percent, and for input to be free, so
  // the character doesn't leave in mid-talk.
  if (r.state == 12 && motion.IsBlendDone() && !InputLocked() && GetMotionPhase() > 0.7f) {
    if (moveActive) {
      // A talk interrupted the walk of a route: it goes on.
      const int32_t slot = runFlag ? GetRunMotion() : GetWalkMotion();
      if (!IsPlayingSlot(slot)) PlaySlot(slot, 1.0f, 0.07f, 0.0f, false);
      ChangeSphereFlags(0, kSphereStuck);
      r.state = 13;
    } else if (WandersAfterTalk(statusType)) {
      SetAction(6u, nullptr);
    }
  }
  if (statusType >= 3 && statusType <= 21 && IsPlayingSlot(16)) {
    const float phase = GetMotionPhase();
    // Shape 0 in the middle of the motion, shape 2 at both ends: phase 0.5 gives 0 and phase 0.9
    // gives 2.
    SetLeftHandShape(phase > 0.13f && phase < 0.8f ? 0 : 2);
  }
}

}  // namespace actors
