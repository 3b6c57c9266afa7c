// The screen fader: a black or white full-screen rectangle whose opacity
// rises (covering) or falls (uncovering) by 16 per logic step.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

// Runs a fade as a small state machine: the fade and hold calls pick a colour and a mode, Update
// moves the level, and Draw posts the rectangle unless the state is kOff. CMFaderImp is what
// Factory creates, and its level becomes the alpha of the colour.
struct VtgPacket;

class CMFader {
 public:
  // The values double as modes for SetMode, which also takes 5 and 6: these set a starting level
  // and become kUncovering and kCovering. A finished cover ends in kCovered whatever its colour,
  // so kHeldWhite comes only from mode 2.
  enum State : uint32_t { kOff = 0, kCovered = 1, kHeldWhite = 2, kCovering = 3, kUncovering = 4 };

  virtual ~CMFader() = default;
  virtual void Reset() = 0;
  virtual void SetMode(uint32_t mode) = 0;
  virtual uint32_t GetState() = 0;
  virtual void SetPause(uint8_t flag) = 0;
  virtual void Update() = 0;
  virtual void Draw(VtgPacket* packet) = 0;
  virtual void SetMaximum(int32_t value) = 0;
  virtual void SetColor(uint32_t value) = 0;
  virtual void FadeInFromBlack() = 0;
  virtual void FadeOutToBlack() = 0;
  virtual void HoldBlack() = 0;
  virtual void FadeInFromWhite() = 0;
  virtual void FadeOutToWhite() = 0;
  virtual void HoldWhite() = 0;

  // The caller owns the new object.
  static CMFader* Factory();
};

class CMFaderImp : public CMFader {
 public:
  static constexpr int32_t kStep = 16;

  CMFaderImp();
  // Leaves level_ and color_ as they are; the state alone stops Draw.
  void Reset() override { state_ = kOff; }
  void SetMode(uint32_t mode) override;
  uint32_t GetState() override { return state_; }
  void SetPause(uint8_t flag) override { paused_ = flag; }
  void Update() override;
  void Draw(VtgPacket* packet) override;
  void SetMaximum(int32_t value) override { maximum_ = value; }
  void SetColor(uint32_t value) override;
  void FadeInFromBlack() override;
  void FadeOutToBlack() override;
  void HoldBlack() override { SetMode(1); }
  void FadeInFromWhite() override;
  void FadeOutToWhite() override;
  void HoldWhite() override { SetMode(2); }

  int32_t GetLevel() const { return level_; }
  const VtgColor& GetColor() const { return color_; }

 private:
  uint32_t state_ = kOff;
  int32_t level_ = 0;
  int32_t maximum_ = 255;
  VtgVector corner1_ = {0.0f, 0.0f, -1.0f, 0.0f};
  VtgVector corner2_ = {481.0f, 273.0f, -1.0f, 0.0f};
  VtgColor color_ = {0.0f, 0.0f, 0.0f, 0.0f};
  uint8_t paused_ = 0;
};
