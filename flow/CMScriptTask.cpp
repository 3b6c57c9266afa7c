// Wait tasks and movement tasks.
#include "flow/CMScriptTask.h"

#include <cmath>
#include <new>
#include <numbers>

#include "core/CMHeapMng.h"
#include "core/CMPadMng.h"
#include "flow/CMScriptRunner.h"

// Holds the polled tasks and their storage: an Update call does one step and returns non-zero when
// the task is over. Waits only decide whether the script may go on, while moves shift an object by
// a share of its way. Tasks keep plain pointers to the script or object, which must outlive them;
// the eased and arc moves even use the object in their destructors.
void* AllocLowHeap(size_t size) {
  void* p = GetHeapMng()->Alloc(static_cast<uint32_t>(size), 16, 1);
  // The class's operator new may not return null, since a new expression would then construct the
  // task at a null address.
  if (!p) throw std::bad_alloc();
  return p;
}

void FreeLowHeap(void* p) { GetHeapMng()->Free(p); }

// The real pad, not slot 0: during a demo replay slot 0 holds the key
// player, and the player's START must still end the wait.
uint32_t CMWaitFramesOrStart::Update() {
  CMPadMng* padMng = GetPadMng();
  CMPadState* pad = padMng ? padMng->GetSource(0) : nullptr;
  // Tested before the count, so a press ends the wait whatever is left; without a pad only the
  // count runs.
  if (pad && (pad->buttons.pressed & kPadStart)) return 1;
  return --count_ < 0;
}

uint32_t CMWaitProcessExit::Update() {
  if (count_ != 0) {
    // The time-out is tested before the run value, so the last poll gives 4 even if a code arrives
    // with it. A count of 3 looks for a code on two polls and times out on the third.
    if (count_-- == 1) {
      script_->SetVariable("n0", 4);
      return 1;
    }
  }
  int32_t value = script_->GetRunValue();
  if (value == 0) return 0;
  script_->SetVariable("n0", value & 0xFFFF);
  return 1;
}

uint32_t CMWaitLoader::Update() {
  CMLoadMng* loader = GetLoadMng();
  // A missing loader counts as idle, so the script does not hang on it.
  return !loader || loader->IsIdle();
}

namespace {

VtgVector Sub3(const VtgVector& a, const VtgVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
VtgVector Scale3(const VtgVector& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
VtgVector Add3(const VtgVector& a, const VtgVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }

VtgVector Unit(const VtgVector& v) {
  float len = VtgMath__Vec3Length(&v);
  // A zero vector comes back unchanged instead of being divided by zero; the arc move relies on
  // this to detect a missing axis.
  return len > 0.0f ? Scale3(v, 1.0f / len) : v;
}

// (v^2 - (v-1)^2) / N^2: the share of an eased move taken with v frames left.
float EasedShare(int32_t v, float framesSquared) {
  // For 4 frames the shares are 7/16, 5/16, 3/16 and 1/16, which add up to 1. The 64-bit product
  // keeps 2 * v from overflowing.
  return static_cast<float>(2 * static_cast<int64_t>(v) - 1) / framesSquared;
}

// The target's x, y, z with the object's own w.
void Snap(CMTaskObject* object, const VtgVector& target) {
  VtgVector p = target;
  p.w = object->GetPosition()->w;
  object->SetPosition(p);
}

}  // namespace

CMMoveLinear::CMMoveLinear(CMTaskObject* object, const VtgVector& target, int32_t frames)
    : frames_(frames), object_(object), target_(target) {}

uint32_t CMMoveLinear::Update() {
  if (!started_) {
    started_ = true;
    // Measured at the first Update, not at construction, so the move starts from wherever the
    // object is by then. A distance of 8 over 4 frames gives four steps of 2, and the fifth call
    // reports the end.
    step_ = Sub3(target_, *object_->GetPosition());
    if (frames_ > 0) {
      float n = static_cast<float>(frames_);
      if (step_.x != 0.0f) step_.x /= n;
      if (step_.y != 0.0f) step_.y /= n;
      if (step_.z != 0.0f) step_.z /= n;
    }
  }
  if (frames_ <= 0) return 1;
  --frames_;
  object_->Translate(step_);
  return 0;
}

CMMoveEased::CMMoveEased(CMTaskObject* object, const VtgVector& target, int32_t frames)
    : framesLeft_(frames),
      framesSquared_(static_cast<float>(frames) * static_cast<float>(frames)),
      object_(object),
      delta_(Sub3(target, *object->GetPosition())),
      target_(target) {}

// Removes the rounding left by the summed steps, and completes the move if the task is deleted
// early.
CMMoveEased::~CMMoveEased() { Snap(object_, target_); }

uint32_t CMMoveEased::Update() {
  int32_t v = framesLeft_--;
  // Leaves before the share is computed, so a frame count of 0 never divides by its zero square.
  if (v - 1 < 0) return 1;
  object_->Translate(Scale3(delta_, EasedShare(v, framesSquared_)));
  return 0;
}

CMMoveArc::CMMoveArc(CMTaskObject* object, const VtgVector& centre, const VtgVector& target, bool otherWay,
                     int32_t frames)
    : otherWay_(otherWay),
      framesLeft_(frames),
      framesSquared_(static_cast<float>(frames) * static_cast<float>(frames)),
      object_(object),
      centre_(centre),
      target_(target) {}

CMMoveArc::~CMMoveArc() { Snap(object_, target_); }

uint32_t CMMoveArc::Update() {
  const VtgVector& pos = *object_->GetPosition();
  if (!started_) {
    started_ = true;
    VtgVector a = Sub3(pos, centre_), b = Sub3(target_, centre_);
    if (framesLeft_ > 0)
      radiusStep_ = (VtgMath__Vec3Length(&b) - VtgMath__Vec3Length(&a)) / static_cast<float>(framesLeft_);
    VtgVector ua = Unit(a), ub = Unit(b);
    VtgMath__Vec3Cross(&axis_, &ua, &ub);
    float dot = VtgMath__Vec3Dot(&ua, &ub);
    // Rounding can push the dot product just past 1 or -1, where acos would return NaN.
    angle_ = std::acos(dot > 1.0f ? 1.0f : dot < -1.0f ? -1.0f : dot);
    // A 90 degree turn becomes -270 degrees about the same axis, ending at the same place.
    if (otherWay_) angle_ -= 2.0f * std::numbers::pi_v<float>;
  }
  int32_t v = framesLeft_--;
  if (v - 1 < 0) return 1;
  // A quaternion takes half the angle: for 90 degrees over 4 frames the first step turns 39.375
  // degrees, so half is 19.6875.
  float half = angle_ * EasedShare(v, framesSquared_) * 0.5f;
  VtgVector axis = Unit(axis_);
  float s = std::sin(half);
  VtgQuat q = {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
  // With start and target in line with the centre the cross product can be zero, leaving no axis.
  // The identity then replaces a quaternion that is not of unit length, and only the radius
  // changes until the final snap.
  if (VtgMath__Vec3Length(&axis) == 0.0f) q = {0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector origin = {0.0f, 0.0f, 0.0f, 1.0f};
  VtgMatrix rotation;
  VtgQuat__ToMatrix(&rotation, &q, &origin);
  VtgVector d = Sub3(pos, centre_);
  // Works from the current offset, lengthened along itself before it is turned; an object exactly
  // on the centre has no direction and stays there.
  VtgVector grown = Add3(d, Scale3(Unit(d), radiusStep_));
  VtgVector turned;
  VtgMath__MtxApplyVec4(&turned, &rotation, &grown);
  turned.w = 0.0f;
  object_->Translate(Sub3(Add3(centre_, turned), pos));
  return 0;
}
