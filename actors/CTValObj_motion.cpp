// The actor's motion step, named motions and its held sound.
#include "actors/CTValObj.h"
#include "iface/CMSoundMng.h"

namespace actors {

namespace {

ActivationQuery g_activation = nullptr;

}  // namespace

void SetActivationQuery(ActivationQuery query) { g_activation = query; }
bool ActivationMode() { return g_activation && g_activation(); }

void CTValObj::FlushSpawnState() {
  if (rec.state == 0 || rec.state == 100) RunState(rec);
}

// A culled actor only keeps its motion's time going. With the speed scale on
// the pose is stepped two or three times (three at exactly 1/3), so a slowed
// motion keeps its whole-frame pace; the head look and the class hook run on
// the last step.
void CTValObj::StepMotion(ActorRecord& r) {
  if (!model || !motion.motionCount) return;
  if (r.flags & AF_CULLED) {
    const uint8_t old = motion.SetSpeedScaleFlag(0);
    motion.AdvanceTime();
    motion.SetSpeedScaleFlag(old);
    return;
  }
  if (motion.GetSpeedScaleFlag()) {
    const int steps = motion.speedScale == 1.0f / 3.0f ? 3 : 2;
    for (int i = 0; i < steps; ++i) {
      motion.Update();
      if (i == steps - 1) UpdateLookAt(r), AfterMotion(r);
      motion.ApplyPose();
    }
    return;
  }
  motion.Update();
  if (r.state != 0 && r.state != 7) UpdateLookAt(r);
  AfterMotion(r);
  motion.ApplyPose();
}

int32_t CTValObj::PlayNamedMotion(const char* name, int32_t mode, float blend) {
  const uint32_t slot = uint32_t(motionCount) + namedMotionToggle;
  FlushSpawnState();
  if (name && packageChain && motion.ReplaceMotion(packageChain, name, slot)) {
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
    skipRootMove = 1;
  }
  rec.state = 11;
  return 11;
}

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
  heldSeHandle = heldSeId = -1;
}

}  // namespace actors
