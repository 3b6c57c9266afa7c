// The caption overlay as the process manager and the script commands drive it.
#pragma once

#include <cstdint>

struct VtgPacket;

class CMTelop {
 public:
  static CMTelop* Create(int32_t id);  // null when the caption cannot be shown
  virtual ~CMTelop() = default;
  virtual bool Update() { return true; }
  virtual void Draw(VtgPacket* packet) { (void)packet; }
  virtual void FadeIn(int32_t frames) { (void)frames; }
  virtual void FadeOut(int32_t frames) { (void)frames; }
};
