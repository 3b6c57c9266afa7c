// Window handles: tree links, pool storage, drawing order and animation starters.
#include "ui/CMWindow.h"

#include <cstdio>

#include "ui/CMWindowMng.h"
#include "ui/CMWindowPools.h"
#include "ui/CMWindowPart.h"

// A window handle links a tree and forwards its calls to its representation; without one, setters
// do nothing. Draw recurses through siblings and children with a shared draw stack, and the Add
// methods build an animation that Animate hands to the representation. Storage comes from the
// manager's pool, and because this operator is noexcept, a null result makes the new expression
// skip the constructor and yield null.
void* CMWindow::operator new(size_t size) noexcept {
  return CMWindowPoolAlloc(&CMWindowMng::GetWindowPool, size, "CMWindow");
}

void CMWindow::operator delete(void* p) { CMWindowPoolFree(&CMWindowMng::GetWindowPool, p); }

CMWindow::~CMWindow() {
  // Deleting a window also takes the siblings after it, and the window before it is not unlinked.
  // Delete from the root of a tree, not from its middle.
  delete child_;
  delete sibling_;
  delete rep_;
}

void CMWindow::AddChild(CMWindow* child) {
  // A null child is ignored, so the result of a failed new can be passed straight in.
  if (!child) return;
  if (child_) child_->AppendSibling(child);
  else child_ = child;
}

void CMWindow::AppendSibling(CMWindow* window) {
  // Walks to the end of the chain; a window that already has siblings brings them along.
  CMWindow* last = this;
  while (last->sibling_) last = last->sibling_;
  last->sibling_ = window;
}

void CMWindow::SetPositionAxis(float VtgVector::*axis, float f) {
  if (!rep_) return;
  VtgVector p = rep_->GetPosition();
  p.*axis = f;
  rep_->SetPositionVector(p);
}

void CMWindow::SetX(float f) { SetPositionAxis(&VtgVector::x, f); }
void CMWindow::SetY(float f) { SetPositionAxis(&VtgVector::y, f); }
void CMWindow::SetZ(float f) { SetPositionAxis(&VtgVector::z, f); }

void CMWindow::SetPosition3(int32_t x, int32_t y, int32_t z) {
  // SetZ comes last and reads the position back, so it keeps the x and y just set.
  SetPosition(x, y);
  SetZ(static_cast<float>(z));
}

void CMWindow::SetColor(const uint8_t rgba[4]) {
  if (rep_) rep_->SetColor({rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f});
}

void CMWindow::SetColorPacked(uint32_t value) {
  // 0x80FF0000 gives red 0, green 0, blue 255 and alpha 128.
  const uint8_t rgba[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  SetColor(rgba);
}

void CMWindow::Draw(VtgPacket* packet) {
  // Siblings are drawn before this window's own visibility test, so hiding it does not hide them.
  if (sibling_) sibling_->Draw(packet);
  CMWindowMng* mng = GetWindowMng();
  if (!rep_ || !rep_->IsVisible() || !mng) return;
  CMDrawStack* stack = mng->GetDrawStack();
  if (!stack->Push()) return;
  rep_->Draw(packet);
  // The children get a stack level of their own. If this Push fails they are skipped, and the
  // outer Pop still matches the first Push.
  if (child_ && stack->Push()) {
    child_->Draw(packet);
    stack->Pop();
  }
  stack->Pop();
}

void CMWindow::Animate(CMWindowAnim* anim) {
  if (!anim) {
    std::printf("CMWindow: no heap for an animation\n");
    return;
  }
  // The representation takes the animation over; without one it is deleted here, so callers never
  // free it.
  if (rep_) rep_->AddAnimation(anim);
  else delete anim;
}

void CMWindow::StopFade() {
  if (!rep_) return;
  // Blinks are of the alpha kind too, so they stop along with fades, and the window is left
  // opaque.
  rep_->RemoveAnimations(CMWindowAnim::kAlpha);
  rep_->SetAlpha(255);
}

void CMWindow::AddBlink(int32_t speed) { Animate(new CMWindowAnimBlink(speed)); }
// At 16 a step the fade ends on its 16th step, in either direction.
void CMWindow::AddFadeIn() { Animate(new CMWindowAnimFadeIn(16)); }
void CMWindow::AddFadeOut() { Animate(new CMWindowAnimFadeOut(16)); }

void CMWindow::AddSlideTo(int32_t x, int32_t y, int32_t delay) {
  // The delay is halved: 20 becomes 10.
  Animate(new CMWindowAnimSlide(static_cast<float>(x), static_cast<float>(y), 0.1f, delay / 2));
}

void CMWindow::AddSlideToRate(int32_t x, int32_t y, float rate) {
  Animate(new CMWindowAnimSlide(static_cast<float>(x), static_cast<float>(y), rate, 0));
}

void CMWindow::AddLinearMoveTo(int32_t x, int32_t y, int32_t frames) {
  Animate(new CMWindowAnimLinearMove(static_cast<float>(x), static_cast<float>(y), frames));
}

void CMWindow::AddMoveTo(int32_t x, int32_t y, int32_t frames, int32_t delay) {
  Animate(new CMWindowAnimSmoothMove(static_cast<float>(x), static_cast<float>(y), frames, delay / 2));
}

void CMWindow::AddSpin(float step) { Animate(new CMWindowAnimSpin(step)); }

void CMWindow::GetPartRect(int32_t table, int32_t index, float rect[4]) {
  const CMUiPartRecord* r = GetPartRecord(table, index);
  rect[0] = r ? r->left : 0.0f;
  rect[1] = r ? r->top : 0.0f;
  rect[2] = r ? r->right : 0.0f;
  rect[3] = r ? r->bottom : 0.0f;
}
