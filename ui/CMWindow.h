// The window handle: a node of a window tree (next sibling, first child) that
// screens keep and call; what it draws lives in its representation. Handles
// come from the window manager's "Win4" pool.
//
// Both pools free like stacks (freeing rewinds to the freed block), so window
// trees are deleted whole, in the reverse order of their creation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/CMWindowRep.h"

struct VtgPacket;

class CMWindow {
 public:
  CMWindow() = default;
  virtual ~CMWindow();  // deletes the first child, the next sibling, then the representation
  CMWindow(const CMWindow&) = delete;
  CMWindow& operator=(const CMWindow&) = delete;
  // Null with a message when there is no window manager or its pool is full:
  // callers test the result.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  void AddChild(CMWindow* child);
  void AppendSibling(CMWindow* window);

  float GetX() const { return rep_ ? rep_->GetPosition().x : 0.0f; }
  float GetY() const { return rep_ ? rep_->GetPosition().y : 0.0f; }
  float GetZ() const { return rep_ ? rep_->GetPosition().z : 0.0f; }
  void SetX(float f);
  void SetY(float f);
  void SetZ(float f);
  void SetPosition(int32_t x, int32_t y) {
    if (rep_) rep_->SetPosition(x, y);
  }
  void SetPosition3(int32_t x, int32_t y, int32_t z);
  uint16_t GetWidth() const { return rep_ ? rep_->GetWidth() : 0; }
  void SetWidth(uint16_t w) {
    if (rep_) rep_->SetWidth(w);
  }
  uint16_t GetHeight() const { return rep_ ? rep_->GetHeight() : 0; }
  void SetHeight(uint16_t h) {
    if (rep_) rep_->SetHeight(h);
  }
  void SetColor(const uint8_t rgba[4]);
  void SetColorPacked(uint32_t value);  // bytes R, G, B, A from the lowest
  int32_t GetAlpha() const { return rep_ ? rep_->GetAlpha() : 0; }
  void SetAlpha(int32_t a) {
    if (rep_) rep_->SetAlpha(a);
  }
  bool IsVisible() const { return rep_ && rep_->IsVisible(); }
  void SetVisible(bool on) {
    if (rep_) rep_->SetVisible(on);
  }
  void ToggleVisible() { SetVisible(!IsVisible()); }
  void SetInheritColor(bool on) {
    if (rep_) rep_->SetInheritColor(on);
  }

  void Update() {
    if (rep_) rep_->Update();
  }
  // Later siblings first, so the first child added ends on top; a hidden
  // window hides its subtree.
  void Draw(VtgPacket* packet);

  void StopFade();
  void AddBlink(int32_t speed);
  void AddFadeIn();
  void AddFadeOut();
  void AddSlideTo(int32_t x, int32_t y, int32_t delay);
  void AddSlideToRate(int32_t x, int32_t y, float rate);
  void AddLinearMoveTo(int32_t x, int32_t y, int32_t frames);
  void AddMoveTo(int32_t x, int32_t y, int32_t frames, int32_t delay);
  void AddSpin(float step);

  // Left, top, right, bottom of a part of the part tables; zeros for none.
  static void GetPartRect(int32_t table, int32_t index, float rect[4]);

  CMWindowRep* GetRep() const { return rep_; }
  CMWindow* GetNextSibling() const { return sibling_; }
  CMWindow* GetFirstChild() const { return child_; }

  // Links of screens that keep windows in a list (not used by the tree).
  CMWindow* prev = nullptr;
  CMWindow* next = nullptr;

 protected:
  void Animate(CMWindowAnim* anim);

  CMWindowRep* rep_ = nullptr;
  CMWindow* sibling_ = nullptr;
  CMWindow* child_ = nullptr;

 private:
  // One coordinate of the position changed, the others kept.
  void SetPositionAxis(float VtgVector::*axis, float f);
};
