// The save block's event flags (0..511) and world map points as the event
// system tests and sets them. The
// rules subsystem binds its save block here; without one every flag is off.
#pragma once

#include <cstdint>

class CMEventFlags {
 public:
  virtual ~CMEventFlags() = default;
  virtual bool Test(int32_t n) = 0;
  // Events change the flags and the world map points (numbered from 1).
  virtual void Set(int32_t n, bool on) = 0;
  virtual void MarkMapPointKnown(int32_t point) = 0;
  virtual void SetMapPointValue(int32_t point, int32_t value) = 0;
};
void BindEventFlags(CMEventFlags* flags);
// False outside 0..511 or while nothing is bound.
bool IsEventFlagSet(int32_t n);
// Nothing outside 0..511, outside points 1..32, or while nothing is bound.
void SetEventFlagTo(int32_t n, bool on);
void EventMarkMapPointKnown(int32_t point);
void EventSetMapPointValue(int32_t point, int32_t value);
