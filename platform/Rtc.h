// The real-time clock: local date and time from the host, a virtual clock
// that follows the vertical blank, or a time fixed by tests.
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
// The virtual clock of counted and recorded runs: 2000-01-01 00:00:00 when the
// vertical-blank clock starts, moving on 1001/60000 s with each vblank, so a
// replay reads the same times as its recording. A fixed time still wins.
void SetVirtualClock(bool on);

}  // namespace rtc
