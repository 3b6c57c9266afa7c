// The real-time clock: local date and time, which tests may fix.
#pragma once

#include <cstdint>

namespace rtc {

struct DateTime {
  uint16_t year;
  uint16_t month;   // 1..12
  uint16_t day;     // 1..31
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint32_t microsecond;
};

int GetCurrentClockLocalTime(DateTime* out);  // 0
// A fixed time for every later read; null goes back to the host clock.
void SetFixedTime(const DateTime* time);

}  // namespace rtc
