// Window animations: fades, blink, spin and moves that a representation runs
// once per logic step. They come from the low end of the game heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vtg/VtgMath.h"

class CMWindowRep;

class CMWindowAnim {
 public:
  // Animations of one kind replace each other on a representation.
  enum Kind : uint8_t { kAlpha = 0, kRotation = 1, kPosition = 2, kSmoothPosition = 3 };

  CMWindowAnim(uint8_t kind, int32_t delay) : kind(kind), delay(delay) {}
  virtual ~CMWindowAnim() = default;
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  // Called once the target is known (it reads the target's position).
  virtual void Start() {}
  // One logic step; non-zero when finished.
  virtual int Step() = 0;
  // Writes the current value into the target at draw time.
  virtual void Apply() {}

  CMWindowAnim* prev = nullptr;
  CMWindowAnim* next = nullptr;
  uint8_t kind;
  CMWindowRep* target = nullptr;
  int32_t delay;
};

// The running animations of a representation, in the order they were added.
class CMWindowAnimList {
 public:
  void Append(CMWindowAnim* anim);
  // Unlinks and returns the animation; null when it is not in the list.
  CMWindowAnim* Remove(CMWindowAnim* anim);
  CMWindowAnim* First() const { return first_; }
  uint32_t GetCount() const { return count_; }

 private:
  uint32_t count_ = 0;
  CMWindowAnim* first_ = nullptr;
  CMWindowAnim* last_ = nullptr;
};

class CMWindowAnimBlink : public CMWindowAnim {
 public:
  explicit CMWindowAnimBlink(int32_t speed) : CMWindowAnim(kAlpha, 0), speed_(speed) {}
  int Step() override;
  void Apply() override;

 private:
  int32_t speed_;
  float phase_ = 0.0f;
};

// Alpha from 0 up to 255 or from 255 down to 0 by step a logic step; the
// last step writes the end value itself.
class CMWindowAnimFade : public CMWindowAnim {
 public:
  int Step() override;
  void Apply() override;

 protected:
  CMWindowAnimFade(bool in, int32_t step, int32_t delay)
      : CMWindowAnim(kAlpha, delay), step_(step), level_(in ? 0 : 255), in_(in) {}

 private:
  int32_t step_;
  int32_t level_;
  bool in_;
};

class CMWindowAnimFadeIn : public CMWindowAnimFade {
 public:
  explicit CMWindowAnimFadeIn(int32_t step, int32_t delay = 0) : CMWindowAnimFade(true, step, delay) {}
};

class CMWindowAnimFadeOut : public CMWindowAnimFade {
 public:
  explicit CMWindowAnimFadeOut(int32_t step, int32_t delay = 0) : CMWindowAnimFade(false, step, delay) {}
};

class CMWindowAnimSpin : public CMWindowAnim {
 public:
  explicit CMWindowAnimSpin(float step) : CMWindowAnim(kRotation, 0), step_(step) {}
  int Step() override;
  void Apply() override;

 private:
  float step_;
  float angle_ = 0.0f;
};

// Each step a fraction of the remaining distance; stops within one pixel.
class CMWindowAnimSlide : public CMWindowAnim {
 public:
  CMWindowAnimSlide(float x, float y, float rate, int32_t delay)
      : CMWindowAnim(kPosition, delay), point_{x, y, 0.0f, 1.0f}, rate_(rate) {}
  void Start() override;
  int Step() override;

 private:
  VtgVector point_;
  VtgVector current_ = {};
  float rate_;
};

class CMWindowAnimLinearMove : public CMWindowAnim {
 public:
  CMWindowAnimLinearMove(float x, float y, int32_t frames)
      : CMWindowAnim(kPosition, 0), point_{x, y, 0.0f, 1.0f}, frames_(frames < 1 ? 1 : frames) {}
  void Start() override;
  int Step() override;

 private:
  VtgVector point_;
  VtgVector velocity_ = {};
  int32_t frames_;
};

// Accelerates for the first half and decelerates for the second: for an even
// frame count it lands exactly on the target.
class CMWindowAnimSmoothMove : public CMWindowAnim {
 public:
  CMWindowAnimSmoothMove(float x, float y, int32_t frames, int32_t delay)
      : CMWindowAnim(kSmoothPosition, delay), total_(frames < 1 ? 1 : frames), left_(total_), point_{x, y, 0.0f, 1.0f} {}
  void Start() override;
  int Step() override;

 private:
  int32_t total_;
  int32_t left_;
  VtgVector velocity_ = {};
  VtgVector start_ = {};
  VtgVector point_;
  VtgVector accel_ = {};
};
