// The facilities' "how many" box beside a window: a number between 1 and a
// maximum in a two-part box with an up and a down arrow on a dark square,
// changed with up and down.
#pragma once

#include <cstdint>

#include "iface/CMSprite2D.h"

// Splits a number picker into a control and its picture. The control holds the value, its limit
// and the active and visible flags, and owns the part; the part holds the sprites and texts and
// points back to the control to ask for value, digits and visibility. The control in turn takes
// its place from a window it does not own.
class CMFrameTimer;
class CMShopSpinner;
class CMShopWindow;
class CMWindowText;
struct VtgPacket;

class CMShopSpinnerPart {
 public:
  explicit CMShopSpinnerPart(CMShopSpinner* owner);
  virtual ~CMShopSpinnerPart();
  CMShopSpinnerPart(const CMShopSpinnerPart&) = delete;
  CMShopSpinnerPart& operator=(const CMShopSpinnerPart&) = delete;

  virtual void Update();
  virtual void Draw(VtgPacket* packet);
  virtual void Layout();
  virtual void SetPosition(int32_t x, int32_t y);
  virtual void SetVisible(bool on);
  virtual void Flash(int32_t direction);  // 1 down, 2 up, for one frame

  int32_t GetX() const { return x_; }
  int32_t GetY() const { return y_; }
  int32_t FlashDirection() const { return flash_; }
  CMWindowText* NumberText() const { return number_; }
  CMWindowText* FillerText() const { return filler_; }
  const CMSprite2D* Piece(int32_t i) const { return pieces_[i]; }

 private:
  void PlaceTexts(int32_t lift);

  CMShopSpinner* owner_;
  CMWindowText* number_ = nullptr;
  CMWindowText* filler_ = nullptr;
  // 0 to 7 are the box pieces and arrows, 8 the backing square.
  CMSprite2D* pieces_[9] = {};
  CMFrameTimer* flashTimer_;
  int16_t x_ = 0, y_ = 0;
  // 0 at rest, otherwise the direction given to Flash until the timer fires.
  int32_t flash_ = 0;
};

class CMShopSpinner {
 public:
  explicit CMShopSpinner(CMShopWindow* owner);
  virtual ~CMShopSpinner();
  CMShopSpinner(const CMShopSpinner&) = delete;
  CMShopSpinner& operator=(const CMShopSpinner&) = delete;

  virtual void Update();
  virtual void Draw(VtgPacket* packet);
  virtual void Layout();
  virtual int32_t GetValue() const { return value_; }
  virtual int32_t GetDigits() const { return digits_; }
  // Stores the number unchecked and lays nothing out; the digits change with the next Layout.
  virtual void SetValue(int32_t v) { value_ = v; }
  virtual bool IsActive() const { return active_; }
  virtual void SetActive(bool on) { active_ = on; }
  virtual bool IsVisible() const { return visible_; }
  virtual void SetVisible(bool on);
  virtual void SetPartPosition(int32_t x, int32_t y);
  virtual void SetDigits(int32_t n) { digits_ = static_cast<uint8_t>(n); }
  virtual void SetMax(int32_t n) { max_ = n; }
  // Does not move the part; the next Layout places it by the new window, or leaves it where it is
  // when null.
  virtual void SetOwner(CMShopWindow* window) { owner_ = window; }

  int32_t GetMax() const { return max_; }
  const CMShopSpinnerPart* Part() const { return part_; }

 private:
  CMShopSpinnerPart* part_;
  CMShopWindow* owner_;
  int32_t value_ = 1;
  int32_t max_ = 1;
  uint8_t digits_ = 2;
  bool active_ = false;
  bool visible_ = false;
};
