// The base window representation: draw state, animations, pool storage.
#include "ui/CMWindowRep.h"

#include "ui/CMWindowMng.h"
#include "ui/CMWindowPools.h"

void* CMWindowRep::operator new(size_t size) noexcept {
  return CMWindowPoolAlloc(&CMWindowMng::GetWindowRepPool, size, "CMWindowRep");
}

void CMWindowRep::operator delete(void* p) { CMWindowPoolFree(&CMWindowMng::GetWindowRepPool, p); }

CMWindowRep::~CMWindowRep() {
  while (CMWindowAnim* a = anims_.First()) delete anims_.Remove(a);
}

CMDrawState& CMWindowRep::TopState() {
  static CMDrawState spare;
  CMWindowMng* mng = GetWindowMng();
  return mng ? mng->GetDrawStack()->Top() : spare;
}

void CMWindowRep::Update() {
  for (CMWindowAnim* a = anims_.First(); a;) {
    // Read before Step, because a finished animation is unlinked and deleted below.
    CMWindowAnim* next = a->next;
    // A delay of 2 uses up two updates; the first Step runs in the third.
    if (a->delay > 0) {
      --a->delay;
    } else if (a->Step()) {
      delete anims_.Remove(a);
    }
    a = next;
  }
}

void CMWindowRep::Draw(VtgPacket* packet) {
  (void)packet;
  CMDrawState& top = TopState();
  // Changes the top state in place, so a caller that still needs the parent's state must push or
  // copy it first.
  top.offset = {top.offset.x + position_.x, top.offset.y + position_.y, top.offset.z + position_.z,
                top.offset.w + position_.w};
  // Inherited colours multiply: a parent alpha of 0.5 and an own alpha of 0.5 draw at 0.25.
  if (flags_ & kInheritColor) {
    top.color = {top.color.r * color_.r, top.color.g * color_.g, top.color.b * color_.b, top.color.a * color_.a};
  } else {
    top.color = color_;
  }
  // The mark passes to the draw state once; a mark already there is left standing.
  if (flags_ & kChanged) {
    flags_ &= ~kChanged;
    top.changed = 1;
  }
  for (CMWindowAnim* a = anims_.First(); a; a = a->next) {
    if (a->delay <= 0) a->Apply();
  }
}

void CMWindowRep::SetPosition(int32_t x, int32_t y) {
  position_.x = static_cast<float>(x);
  position_.y = static_cast<float>(y);
  flags_ |= kChanged;
}

void CMWindowRep::MoveBy(const VtgVector& d) {
  position_ = {position_.x + d.x, position_.y + d.y, position_.z + d.z, position_.w + d.w};
  flags_ |= kChanged;
}

void CMWindowRep::AddAnimation(CMWindowAnim* anim) {
  if (!anim) return;
  // One animation of a kind runs at a time: the older is deleted first. The list owns the new one
  // and deletes it when Step reports its end.
  RemoveAnimations(anim->kind);
  anim->target = this;
  anim->Start();
  anims_.Append(anim);
}

void CMWindowRep::RemoveAnimations(uint8_t kind) {
  for (CMWindowAnim* a = anims_.First(); a;) {
    CMWindowAnim* next = a->next;
    if (a->kind == kind) delete anims_.Remove(a);
    a = next;
  }
}
