// What a window draws: position relative to its parent, size, colour,
// visibility and the running animations. Representations come from the window
// manager's "Win16" pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/CMWindowAnim.h"
#include "vtg/VtgMath.h"

struct VtgPacket;
struct CMDrawState;

class CMWindowRep {
 public:
  enum Flags : uint8_t { kChanged = 1, kVisible = 2, kInheritColor = 4 };

  CMWindowRep() = default;
  virtual ~CMWindowRep();
  CMWindowRep(const CMWindowRep&) = delete;
  CMWindowRep& operator=(const CMWindowRep&) = delete;
  // Null with a message when there is no window manager or its pool is full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  // Runs the animations: a delayed one counts its delay down first.
  virtual void Update();
  // Adds the position and colour to the top draw state and applies the
  // animations; derived representations then draw with that state.
  virtual void Draw(VtgPacket* packet);
  virtual void SetPosition(int32_t x, int32_t y);
  virtual void SetAngle(float angle) { (void)angle; }
  virtual void SetText(const uint16_t* text) { (void)text; }

  void AddAnimation(CMWindowAnim* anim);
  void RemoveAnimations(uint8_t kind);
  const CMWindowAnimList& GetAnimations() const { return anims_; }

  const VtgVector& GetPosition() const { return position_; }
  void SetPositionVector(const VtgVector& p) { position_ = p, flags_ |= kChanged; }
  void MoveBy(const VtgVector& d);
  uint16_t GetWidth() const { return width_; }
  uint16_t GetHeight() const { return height_; }
  void SetWidth(uint16_t w) { width_ = w, flags_ |= kChanged; }
  void SetHeight(uint16_t h) { height_ = h, flags_ |= kChanged; }
  const VtgColor& GetColor() const { return color_; }
  void SetColor(const VtgColor& c) { color_ = c, flags_ |= kChanged; }
  int32_t GetAlpha() const { return static_cast<int32_t>(color_.a * 255.0f); }
  void SetAlpha(int32_t a) { color_.a = static_cast<float>(a) / 255.0f, flags_ |= kChanged; }
  bool IsVisible() const { return flags_ & kVisible; }
  void SetVisible(bool on) { flags_ = on ? flags_ | kVisible : flags_ & ~kVisible; }
  void SetInheritColor(bool on) { flags_ = on ? flags_ | kInheritColor : flags_ & ~kInheritColor; }
  uint8_t GetFlags() const { return flags_; }

 protected:
  // The top of the window manager's draw stack (a harmless spare without one).
  static CMDrawState& TopState();

  uint8_t flags_ = kChanged | kVisible | kInheritColor;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  CMWindowAnimList anims_;
  VtgVector position_ = {0.0f, 0.0f, -1.0f, 1.0f};
  VtgColor color_ = {1.0f, 1.0f, 1.0f, 1.0f};
};
