// The title plate that slides down into the top edge when a facility opens:
// a long bar with the facility's name picture and the button hints at its
// left. The kind (shop type 0..6) picks the name picture and the colours,
// the language the width of the name picture.
#pragma once

#include <cstdint>

#include "iface/CMSprite2D.h"

class CMFrameTimer;
class CMWindowButtonGuide;
struct VtgPacket;

class CMShopNamePlate {
 public:
  static constexpr int32_t kSprites = 7;

  explicit CMShopNamePlate(int32_t kind);
  virtual ~CMShopNamePlate();
  CMShopNamePlate(const CMShopNamePlate&) = delete;
  CMShopNamePlate& operator=(const CMShopNamePlate&) = delete;

  virtual void Update();
  virtual void Draw(VtgPacket* packet);  // the button guide; the sprites draw themselves
  virtual void Show(bool on);
  virtual void SlideIn(int32_t flag);  // ignored while a slide runs
  virtual bool IsDone() const { return done_; }

  int32_t GetY() const { return y_; }
  int32_t GetNameWidth() const { return nameWidth_; }
  const CMSprite2D* Sprite(int32_t i) const { return sprites_[i]; }
  const CMWindowButtonGuide* Guide() const { return guide_; }

 private:
  void Layout();

  CMSprite2D* sprites_[kSprites] = {};
  CMWindowButtonGuide* guide_ = nullptr;
  int32_t slide_ = 0;  // the caller's flag; the timer says whether it runs
  CMFrameTimer* timer_;
  int16_t x_ = 0, y_ = 0;
  bool done_ = false;
  int32_t nameWidth_ = 0;
};
