// The caption overlay as the process manager, the script commands and the
// menu pages drive it: one picture that fades in over the scene, stays and
// fades out.
#pragma once

#include <cstdint>

struct VtgPacket;

class CMTelop {
 public:
  enum State : uint32_t { kHidden = 0, kFadingOut = 1, kFadingIn = 2 };

  // A caption of that id with its picture loaded; null for an id outside the
  // caption table.
  static CMTelop* Create(int32_t id);

  virtual ~CMTelop() = default;
  virtual void Load(int32_t id) = 0;
  virtual void FadeIn(int32_t frames) = 0;
  virtual void FadeOut(int32_t frames) = 0;
  // Negative: steps of 16 after a delay of half the frames; 0 or more: eased.
  virtual void SetMode(int32_t mode) = 0;
  virtual bool IsFadeDone() = 0;
  virtual uint32_t GetState() = 0;
  // One logic step; true in the step where a fade-out ends (the owner then
  // deletes the caption).
  virtual bool Update() = 0;
  virtual void Draw(VtgPacket* packet) = 0;
};
