// The actor's motion step, named motions and its held sound.
#include <cmath>

#include "actors/CTValObj.h"
#include "core/Random.h"
#include "iface/CMSoundMng.h"
#include "math/MathUtil.h"

namespace actors {

namespace {

ActivationQuery g_activation = nullptr;

// The root-motion bits of the record's flags.
constexpr uint32_t kRebaseRoot = 0x08000000, kRootMode = 0x30000000;
// Both modes lie inside kRootMode, so clearing that mask ends either one.
constexpr uint32_t kRootPinned = 0x10000000, kRootPinnedUntilBlended = 0x20000000;

}  // namespace

void SetActivationQuery(ActivationQuery query) { g_activation = query; }
bool ActivationMode() { return g_activation && g_activation(); }

// Runs a waiting spawn or class reset before a caller overwrites rec.state. Without this the state
// number would be replaced and the spawn's sphere, ground height and idle roots would not be set
// up.
void CTValObj::FlushSpawnState() {
  if (rec.state == 0 || rec.state == 100) RunState(rec);
}

// A culled actor only keeps its motion's time going. With the speed scale on
// the pose is stepped two or three times (three at exactly 1/3), so a slowed
// motion keeps its whole-frame pace; the head look and the class hook run on
// the last step.
void CTValObj::StepMotion(ActorRecord& r) {
  // Out of view the shadows are not laid onto the ground.
  const bool laid = !(r.flags & AF_CULLED) && !hidden;
  // The ground bit 0x4000 is rewritten on each step, ahead of the early returns, so shadows follow
  // the culling even for an actor without motions.
  for (uint32_t* s : shadows)
    if (s) *s = laid ? (*s | 0x4000u) : (*s & ~0x4000u);
  if (!model || !motion.motionCount) return;
  if (r.flags & AF_CULLED) {
    // The scale is switched off so that one advance counts as a whole step, then the old setting
    // is put back.
    const uint8_t old = motion.SetSpeedScaleFlag(0);
    motion.AdvanceTime();
    motion.SetSpeedScaleFlag(old);
    SampleTrail(bladeBase, bladeTip, 8);
    return;
  }
  StepFace();
  if (motion.GetSpeedScaleFlag()) {
    // The comparison is exact, so three steps need a speedScale stored as the same 1.0f / 3.0f; a
    // nearby value gets two.
    const int steps = motion.speedScale == 1.0f / 3.0f ? 3 : 2;
    for (int i = 0; i < steps; ++i) {
      motion.Update();
      // The rebase needs the root of the new motion, so it follows the first Update. It also
      // clears its own request.
      if (i == 0) RebaseRootMotion(r);
      motion.rootOffset[0] = rootAnchor.x, motion.rootOffset[1] = rootAnchor.y;
      // The look and the class hook change the pose, so they must come before the last ApplyPose.
      if (i == steps - 1) UpdateLookAt(r), AfterMotion(r);
      motion.ApplyPose();
      SampleTrail(bladeBase, bladeTip, 8);
    }
    return;
  }
  motion.Update();
  RebaseRootMotion(r);
  // The mode is read before the flags are cleared. On the step where the blend reaches 1, the
  // offset therefore stays on once more with the fresh root as its anchor, and goes off on the
  // next step.
  const uint32_t mode = r.flags & kRootMode;
  if (mode == kRootPinnedUntilBlended && motion.GetBlend() >= 1.0f) {
    r.flags &= ~kRootMode;
    rootAnchor = motion.rootPosition;
  }
  motion.rootOffsetOn = mode == kRootPinned || mode == kRootPinnedUntilBlended ? 1 : 0;
  if (motion.rootOffsetOn) motion.rootOffset[0] = rootAnchor.x, motion.rootOffset[1] = rootAnchor.y;
  SampleTrail(bladeBase, bladeTip, 8);
  // An actor that is spawning (0) or lying (7) does not turn its head.
  if (r.state != 0 && r.state != 7) UpdateLookAt(r);
  AfterMotion(r);
  ApplyFacePose();
  motion.ApplyPose();
}

namespace {

VtgVector Apply(const VtgMatrix& m, const VtgVector& v) {
  VtgVector out;
  VtgMath__MtxApplyVec4(&out, &m, &v);
  return out;
}

// The props' frame on a sword node, built once.
const VtgMatrix& AxisCorrection() {
  static const VtgMatrix m = [] {
    VtgMatrix a;
    VtgMath__MtxIdentity(&a);
    // The three quarter turns do not commute, so their order must be kept.
    VtgMath__MtxRotateY(&a, &a, 1.5707964f);
    VtgMath__MtxRotateX(&a, &a, -1.5707964f);
    VtgMath__MtxRotateZ(&a, &a, 1.5707964f);
    return a;
  }();
  return m;
}

// A sword node's world matrix in the props' frame; -1 without the node or a pose.
int32_t SwordFrame(const VtgMatrix& world, const VtgMatrix* worldMatrices, int32_t node, VtgMatrix* out) {
  if (node < 0 || !worldMatrices) return -1;
  VtgMatrix m;
  VtgMath__MtxMul(&m, &world, &worldMatrices[node]);
  VtgMath__MtxMul(out, &m, &AxisCorrection());
  return 0;
}

}  // namespace

// Writes one base and tip pair in world space into the trail ring and steps the index. Rings are
// limited to 8 entries, and after entry 7 of 8 the index returns to 0.
void CTValObj::SampleTrail(const VtgVector& p, const VtgVector& q, uint32_t ringSize) {
  if (swordNode < 0 || !sword.model || !motion.worldMatrices || ringSize == 0) return;
  if (ringSize > 8) ringSize = 8;
  VtgMatrix m;
  VtgMath__MtxMul(&m, &world, &motion.worldMatrices[swordNode]);
  const uint32_t i = trailIndex < ringSize ? trailIndex : 0;
  trailBase[i] = Apply(m, p);
  trailTip[i] = Apply(m, q);
  // A point half a blade beyond the tip, scaled in the node's space. The w of 1 lets the node's
  // translation apply.
  swordReach = Apply(m, {q.x * 1.5f, q.y * 1.5f, q.z * 1.5f, 1.0f});
  trailBase[i].w = trailTip[i].w = 1.0f;
  trailIndex = uint8_t(i + 1 == ringSize ? 0 : i + 1);
}

int32_t CTValObj::GetSwordNodeMatrix(VtgMatrix* out) { return SwordFrame(world, motion.worldMatrices, swordNode, out); }

int32_t CTValObj::GetSecondSwordNodeMatrix(VtgMatrix* out) {
  return SwordFrame(world, motion.worldMatrices, secondSwordNode, out);
}

// Uses the newest trail sample, the one before trailIndex: index 3 reads entry 2 and index 0 reads
// entry 7. This assumes the ring of 8 that StepMotion fills. The direction runs from tip to base
// with the origin at the tip.
void CTValObj::GetBladeMatrix(VtgMatrix* out) {
  const uint32_t i = (trailIndex + 7u) % 8u;
  const VtgVector& tip = trailTip[i];
  const VtgVector& base = trailBase[i];
  const VtgVector back{base.x - tip.x, base.y - tip.y, base.z - tip.z, 0};
  MakeMatrixFromDirection(out, &back);
  out->col[3] = {tip.x, tip.y, tip.z, 1.0f};
}

// Length 2 along the blade from base to tip, plus the actor's horizontal velocity. A blade of (0,
// 3, 4) has length 5, so k is 0.4 and gives (0, 1.2, 1.6). A blade of no length leaves just the
// velocity.
void CTValObj::GetBladeThrowVector(VtgVector* out) {
  const uint32_t i = (trailIndex + 7u) % 8u;
  VtgVector d{trailTip[i].x - trailBase[i].x, trailTip[i].y - trailBase[i].y, trailTip[i].z - trailBase[i].z, 0};
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float k = len > 0.0f ? 2.0f / len : 0.0f;
  *out = {d.x * k + rec.velocity.x, d.y * k, d.z * k + rec.velocity.z, 0};
}

// Acts once per request. rootPrev moves along with the anchor, so the jump between two motions'
// roots is not taken for a step by AddRootMotionVelocity.
void CTValObj::RebaseRootMotion(ActorRecord& r) {
  if (!(r.flags & kRebaseRoot)) return;
  r.flags &= ~kRebaseRoot;
  oldAnchor = rootAnchor;
  rootAnchor = rootPrev = motion.rootPosition;
}

// Drops a waiting rebase too, since it would replace the anchor on the next step. While the root
// moves the actor or a scripted motion plays, the old anchor is kept.
void CTValObj::PinRootMotion(ActorRecord& r) {
  r.flags = (r.flags & ~kRootMode & ~kRebaseRoot) | kRootPinned;
  const uint32_t playing = motion.GetMotion();
  if (!rootMoveActive && playing != motionCount && playing != motionCount + 1u)
    rootAnchor = rootPrev = motion.rootPosition;
}

// idleRoot is measured by the spawn state from slot 0, so this is meaningful only after the spawn
// has run. PinRootToAltIdle does the same with slot 28.
void CTValObj::PinRootToIdle(ActorRecord& r) {
  r.flags = (r.flags & ~kRootMode) | kRootPinned;
  rootAnchor = rootPrev = idleRoot;
}

void CTValObj::PinRootToAltIdle(ActorRecord& r) {
  r.flags = (r.flags & ~kRootMode) | kRootPinned;
  rootAnchor = rootPrev = altIdleRoot;
}

void CTValObj::ResetClassState() {
  FlushSpawnState();
  if (rec.flags & (AF_PLAYER | AF_SPAWNED | AF_ENEMY)) {
    // State 100 is just a message to the class here. The real state is put back, so callers still
    // decide what comes next.
    const int32_t kept = rec.state;
    rec.state = 100;
    RunClassState(rec);
    rec.state = kept;
  }
  attackWindowBits |= 0x0F00;
  if (classSoundHandle != -1) {
    if (CMSoundMng* sound = GetSoundMng()) sound->StopSe(classSoundHandle);
    classSoundHandle = -1;
  }
}

// An entry of 255 or more ends the table early. When several slots name the same motion, the first
// one is returned.
int32_t CTValObj::FindMotionSlot(int32_t m) {
  if (!motionTable) return -1;
  for (int32_t s = 0; s < motionSlotCount && motionTable[s] < 255; ++s)
    if (motionTable[s] == m) return s;
  return -1;
}

// The point lies on the circle around home, not inside it. Its w carries a separate random yaw,
// which a launch with no ground below uses as its direction.
void CTValObj::PickWanderPoint(ActorRecord& r) {
  const float a = GetRandomFloat(6.2831853f) - 3.1415927f;
  wanderPoint = {homePos.x + std::cos(a) * wanderRadius, homePos.y, homePos.z + std::sin(a) * wanderRadius,
                 GetRandomFloat(6.2831853f) - 3.1415927f};
  r.target = &wanderPoint;
}

// Enters the scripted state in any case. A mode other than loop or once leaves the current motion
// playing, and a negative blend means the default rate.
void CTValObj::PlayActionMotion(int32_t mode, int32_t slot, float blend) {
  FlushSpawnState();
  if (blend < 0.0f) blend = kDefaultBlendRate;
  if (mode == kMotionModeLoop || mode == kMotionModeOnce) PlaySlot(slot, 1.0f, blend, 0.0f, mode == kMotionModeOnce);
  rec.state = 11;
  ClearStateVars();
}

// While actionLock is set the request is dropped. Otherwise each case picks a state and a motion,
// and the state variables are cleared last so the new state starts fresh.
void CTValObj::SetAction(uint32_t action, const VtgVector* target) {
  if (actionLock) return;
  FlushSpawnState();
  ActorRecord& r = rec;
  switch (action) {
    case 1: {
      const uint32_t t = statusType & 0x7FFFFFFFu;
      const bool alt = t == 2 || t == 4 || t == 6 || t == 17 || (t >= 145 && t <= 658);
      PlaySlot(alt ? 16 : 13, 1.0f, 0.05f, 0.0f, true);
      talkTimer = 300;
      talkBytes[0] = 1, talkBytes[1] = talkBytes[2] = talkBytes[3] = 0;
      [[fallthrough]];
    }
    case 2: {
      ResetClassState();
      if (target) {
        // Turns a heading on the ground into a yaw. A target straight along +x has angle 0 and
        // gives -1.5708; one along +z gives -3.1416.
        facingTarget = -1.5707964f - std::atan2(target->z - position.z, target->x - position.x);
        SetTarget(target);
      } else {
        // The player stays the look target when it is one.
        CTPlayer* player = GetPlayer();
        if (!player || r.lookTarget != player->GetParamPosition()) SetTarget(nullptr);
      }
      r.state = 12;
      talkYaw = yaw;
      returnToIdle = 1;
      break;
    }
    case 3:
      PlaySlot(25, 1.0f, 0.2f, 0.0f, true);
      r.state = 9;
      r.flags |= AF_SHEATHED;
      break;
    case 4:
      // The draw state moves by the root's displacement, so anchor and previous root must match
      // the idle before the motion starts.
      PinRootToIdle(r);
      PlaySlot(24, 1.0f, 0.2f, 0.0f, true);
      r.state = 10;
      r.flags &= ~AF_SHEATHED;
      break;
    case 6:
      r.state = 14;
      PickWanderPoint(r);
      PlaySlot(0, 1.0f, 0.2f, 0.0f, false);
      break;
    case 9:
      ResetClassState();
      PlaySlot(13, 1.0f, 0.05f, 0.0f, false);
      r.state = 11;
      break;
    default:  // 0, 5, 7, 8 and 10 on: the current motion plays on
      ResetClassState();
      r.state = 11;
      break;
  }
  ClearStateVars();
}

void CTValObj::SetIdle() {
  FlushSpawnState();
  if (rec.flags & (AF_PLAYER | AF_SPAWNED | AF_ENEMY)) {
    rec.state = 101;
    RunClassState(rec);
  }
  rec.state = 1;
  rec.hitFlag8Timer = 0;
  ChangeSphereFlags(0, 0x8);
  rootAnchor = rootPrev = altIdleRoot;
}

// Only the pointer is stored, and the walking state reads it on each step, so the point must
// outlive the walk.
void CTValObj::StartMoveTo(const VtgVector* point, bool run) {
  FlushSpawnState();
  if (IsDown()) return;
  runFlag = run ? 1 : 0;
  rec.target = point;
  if (rec.flags & (AF_PLAYER | AF_SPAWNED | AF_ENEMY)) {
    rec.state = 101;
    RunClassState(rec);
  }
  const int32_t slot = run ? GetRunMotion() : GetWalkMotion();
  // A gait already playing is left alone, so repeated orders do not restart the step.
  if (!IsPlayingSlot(slot)) PlaySlot(slot, 1.0f, 0.07f, 0.0f, false);
  ChangeSphereFlags(0, 0x40);
  rec.state = 13;
  motion.SetSpeedScaleFlag(0);
  rec.flags &= ~AF_ROUTE;
  moveActive = 1;
  moveArrive = moveArriveArg = 0;
  // The walk starts along the current facing and bends towards the goal later. A yaw of 2 gives
  // -3.5708, which wraps to 2.7124.
  float m = -1.5707964f - yaw;
  if (m > 3.1415927f) m -= 6.2831853f;
  if (m <= -3.1415927f) m += 6.2831853f;
  rec.moveYaw = m;
  facingTarget = yaw;
}

void CTValObj::StartMoveToEx(const VtgVector* points, uint8_t arrive, uint8_t arriveArg, bool run) {
  StartMoveTo(points, run);
  if (IsDown()) return;
  // StartMoveTo clears the route flag and both arrival values, so they are set after it. Here
  // arrive is the number of points, and all of them must stay readable during the walk.
  rec.flags |= AF_ROUTE;
  moveArriveArg = arriveArg;
  moveArrive = arrive;
}

int32_t CTValObj::PlayNamedMotion(const char* name, int32_t mode, float blend) {
  // The toggle picks the slot not used last, so the new motion can blend from the old one. It
  // flips only after a successful load, while state 11 is entered even when the load fails.
  const uint32_t slot = uint32_t(motionCount) + namedMotionToggle;
  FlushSpawnState();
  if (name && packageChain && motion.ReplaceMotion(packageChain, name, slot)) {
    // Rates of 0.2 and more are replaced by 0.05, a slower blend; 0.1 passes unchanged.
    if (blend < 0.0f)
      blend = kDefaultBlendRate;
    else if (blend >= 0.2f)
      blend = 0.05f;
    if (mode == kMotionModeLoop || mode == kMotionModeOnce) {
      if (mode == kMotionModeLoop)
        motion.PlayBlend(slot, 1.0f, blend);
      else
        motion.PlayBlendOnce(slot, 1.0f, blend);
      motion.Update();  // the first frame is posed at once
    }
    namedMotionToggle ^= 1;
    returnToIdle = 1;
    // The next root step would span two different motions, so RootMove throws it away.
    skipRootMove = 1;
  }
  rec.state = 11;
  return 11;
}

// Callers repeat this as long as the sound should last. Each call sets the countdown back to 3,
// and ServiceHeldSe stops the sound on its third run without a new call. Another id replaces the
// sound at once.
int32_t CTValObj::HoldSe(int32_t id) {
  if (heldSeHandle != -1 && heldSeId != id) StopHeldSe();
  if (heldSeHandle == -1) {
    // Played without a place until the sound manager has 3D sounds.
    CMSoundMng* sound = GetSoundMng();
    heldSeId = id;
    heldSeHandle = sound ? sound->PlaySe(id) : -1;
  }
  heldSeKeepAlive = 3;
  return heldSeHandle;
}

void CTValObj::ServiceHeldSe() {
  if (heldSeHandle == -1 || heldSeKeepAlive == 0) return;
  if (--heldSeKeepAlive == 0) StopHeldSe();
}

void CTValObj::StopHeldSe() {
  if (heldSeHandle != -1)
    if (CMSoundMng* sound = GetSoundMng()) sound->StopSe(heldSeHandle);
  // Both are forgotten even without a sound manager, so the next HoldSe starts anew.
  heldSeHandle = heldSeId = -1;
}

}  // namespace actors
