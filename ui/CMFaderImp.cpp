// The screen fader's states and its full-screen rectangle.
#include "ui/CMFader.h"

#include "ui/UiPrim.h"
#include "vtg/VtgPrim.h"

// Turns fade requests into a level that Update steps towards 0 or maximum_, and into a grey whose
// alpha follows that level. The black fades restart the level, while the white ones go on from
// where it stands.
CMFader* CMFader::Factory() { return new CMFaderImp; }

CMFaderImp::CMFaderImp() { SetColor(0); }

void CMFaderImp::SetMode(uint32_t mode) {
  switch (mode) {
    case 5:
      level_ = maximum_ - 1;
      state_ = kUncovering;
      break;
    case 6:
      level_ = 0;
      state_ = kCovering;
      break;
    case 1:
    case 2:
      // The level is set before SetColor, which derives the alpha from it, so a hold shows without
      // waiting for Update.
      level_ = maximum_ - 1;
      SetColor(mode == 1 ? 0 : 255);
      state_ = mode;
      break;
    default:
      state_ = mode;
  }
}

void CMFaderImp::Update() {
  // With the default maximum of 255 a cover takes 16 steps: 15 reach 240, and the 16th passes 255
  // and is clamped. A pause keeps the state and only makes the step 0.
  const int32_t step = paused_ ? 0 : kStep;
  if (state_ == kCovering) {
    level_ += step;
    if (level_ >= maximum_) {
      level_ = maximum_;
      state_ = kCovered;
    }
  } else if (state_ == kUncovering) {
    level_ -= step;
    if (level_ < 1) {
      level_ = 0;
      state_ = kOff;
    }
  }
  color_.a = static_cast<float>(level_) / 255.0f;
}

void CMFaderImp::Draw(VtgPacket* packet) {
  if (state_ == kOff || !packet) return;
  uint32_t* w = UiPrim__BeginPost(packet);
  if (!w) return;
  w = VtgPrim__DrawRect(w, &corner1_, &corner2_, &color_);
  UiPrim__EndPost(packet, w);
}

void CMFaderImp::SetColor(uint32_t value) {
  const float c = static_cast<float>(value) / 255.0f;
  color_ = {c, c, c, static_cast<float>(level_ % 256) / 255.0f};
}

void CMFaderImp::FadeInFromBlack() {
  SetColor(0);
  SetMode(5);
}

void CMFaderImp::FadeOutToBlack() {
  SetColor(0);
  SetMode(6);
}

void CMFaderImp::FadeInFromWhite() {
  SetColor(255);
  SetMode(4);
}

void CMFaderImp::FadeOutToWhite() {
  SetColor(255);
  SetMode(3);
}
