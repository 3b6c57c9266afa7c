// The save block's event flags (0..511) as the event system tests them. The
// rules subsystem binds its save block here; without one every flag is off.
#pragma once

#include <cstdint>

class CMEventFlags {
 public:
  virtual ~CMEventFlags() = default;
  virtual bool Test(int32_t n) = 0;
};
void BindEventFlags(CMEventFlags* flags);
// False outside 0..511 or while nothing is bound.
bool IsEventFlagSet(int32_t n);
