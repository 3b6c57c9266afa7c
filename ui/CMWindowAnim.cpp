// Window animations and their list.
#include "ui/CMWindowAnim.h"

#include <cmath>

#include "core/CMHeapMng.h"
#include "ui/CMWindowRep.h"

namespace {
// An animation's Step advances its own values once per logic step and reports the end; fades,
// blink and spin write their value to the target in Apply, while moves shift the target from Step
// itself. The target must be set and Start called before the first Step, because moves take their
// starting point or speed from the target's position. The list links animations through their own
// prev and next, so one can be in a single list at a time.
constexpr float kPi = 3.14159265358979f;
}  // namespace

void* CMWindowAnim::operator new(size_t size) noexcept {
  return GetHeapMng()->Alloc(static_cast<uint32_t>(size), 16, /*direction=*/1);
}

void CMWindowAnim::operator delete(void* p) {
  if (p) GetHeapMng()->Free(p);
}

void CMWindowAnimList::Append(CMWindowAnim* anim) {
  anim->prev = last_;
  anim->next = nullptr;
  if (last_) last_->next = anim;
  else first_ = anim;
  last_ = anim;
  ++count_;
}

CMWindowAnim* CMWindowAnimList::Remove(CMWindowAnim* anim) {
  CMWindowAnim* a = first_;
  while (a && a != anim) a = a->next;
  if (!a) return nullptr;
  if (a->prev) a->prev->next = a->next;
  else first_ = a->next;
  if (a->next) a->next->prev = a->prev;
  else last_ = a->prev;
  // The links are cleared, so a loop that removes animations must read next beforehand.
  a->prev = a->next = nullptr;
  --count_;
  return a;
}

int CMWindowAnimBlink::Step() {
  // This is 4 degrees per unit of speed: at speed 1 a full blink takes 90 steps.
  phase_ += static_cast<float>(speed_) * 8.0f * kPi / 360.0f;
  if (phase_ > kPi) phase_ -= 2.0f * kPi;
  return 0;
}

void CMWindowAnimBlink::Apply() {
  // Alpha swings between 48 and 144, so a blinking window is never fully clear or fully opaque.
  const int32_t alpha = static_cast<int32_t>(std::sin(phase_) * 48.0f + 96.0f);
  target->SetAlpha(alpha < 255 ? alpha : 255);
}

int CMWindowAnimFade::Step() {
  if (in_) {
    level_ += step_;
    if (level_ < 255) return 0;
  } else {
    level_ -= step_;
    if (level_ >= 0) return 0;
  }
  // The level may have passed the end, to 256 or -1 with a step of 16, so the exact end value is
  // written.
  target->SetAlpha(in_ ? 255 : 0);
  return 1;
}

void CMWindowAnimFade::Apply() { target->SetAlpha(level_); }

int CMWindowAnimSpin::Step() {
  angle_ += step_;
  if (angle_ > kPi) angle_ -= 2.0f * kPi;
  else if (angle_ < -kPi) angle_ += 2.0f * kPi;
  return 0;
}

void CMWindowAnimSpin::Apply() { target->SetAngle(angle_); }

void CMWindowAnimSlide::Start() { current_ = target->GetPosition(); }

int CMWindowAnimSlide::Step() {
  const float dx = point_.x - current_.x, dy = point_.y - current_.y, dz = point_.z - current_.z;
  // The slide ends without snapping to the point. At rate 0.1 and a distance of 100 it moves 10,
  // then 9. The point's z is 0, so depth slides towards 0 as well.
  if (std::sqrt(dx * dx + dy * dy + dz * dz) < 1.0f) return 1;
  const VtgVector d = {dx * rate_, dy * rate_, dz * rate_, 0.0f};
  current_ = {current_.x + d.x, current_.y + d.y, current_.z + d.z, current_.w};
  target->MoveBy(d);
  return 0;
}

// Only x and y move: the target keeps the window's own depth.
void CMWindowAnimLinearMove::Start() {
  const VtgVector p = target->GetPosition();
  const float n = static_cast<float>(frames_);
  // The constructor keeps frames_ at 1 or more, so the division is valid. The speed is fixed here
  // and not corrected later.
  velocity_ = {(point_.x - p.x) / n, (point_.y - p.y) / n, 0.0f, 0.0f};
}

int CMWindowAnimLinearMove::Step() {
  target->MoveBy(velocity_);
  return --frames_ <= 0;
}

void CMWindowAnimSmoothMove::Start() {
  start_ = target->GetPosition();
  // With 10 frames and a distance of 25 the acceleration is 1: the speeds run 1, 2, 3, 4, 5, 4, 3,
  // 2, 1, 0 and add up to 25.
  const float quarter = static_cast<float>(total_) * static_cast<float>(total_) / 4.0f;
  accel_ = {(point_.x - start_.x) / quarter, (point_.y - start_.y) / quarter, 0.0f, 0.0f};
}

int CMWindowAnimSmoothMove::Step() {
  --left_;
  const float sign = left_ < total_ / 2 ? -1.0f : 1.0f;
  velocity_ = {velocity_.x + sign * accel_.x, velocity_.y + sign * accel_.y, 0.0f, 0.0f};
  target->MoveBy(velocity_);
  return left_ <= 0;
}
